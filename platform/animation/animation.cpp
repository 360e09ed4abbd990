/*
 * Holds the bool parameters and goals of each animator and runs the pass in which scripts set
 * those goals. OnEnable gives every declared parameter a value slot and enters the animator in the
 * engine's AnimationSystem list. Disabling does not take it out again: run_ik_pass skips a
 * disabled animator and drops an entry once its handle is empty. The list of names decides what
 * may be set or read, while the map only holds the values.
 */
#include "platform/animation/animation.h"

#include "platform/core/log.h"

#include <algorithm>

namespace furrow {

FURROW_COMPONENT(Animator);

bool Animator::has_parameter(std::string_view name) const {
    return std::find(parameters.begin(), parameters.end(), name) != parameters.end();
}

void Animator::add_parameter(std::string_view name) {
    if (!has_parameter(name)) parameters.emplace_back(name);
}

void Animator::set_bool(std::string_view name, bool value) {
    if (!has_parameter(name)) {
        log_error("Animator on " + game_object().path() + " has no parameter \"" +
                  std::string(name) + "\"");
        return;
    }
    // Each parameter has its slot from the start (see OnEnable), so setting one allocates nothing.
    if (auto it = values_.find(name); it != values_.end())
        it->second = value;
    else
        values_.emplace(std::string(name), value);
}

bool Animator::get_bool(std::string_view name) const {
    if (!has_parameter(name)) {
        log_error("Animator on " + game_object().path() + " has no parameter \"" +
                  std::string(name) + "\"");
        return false;
    }
    // A name added by add_parameter after OnEnable has no slot until it is first set, so a missing
    // entry reads as false.
    auto it = values_.find(name);
    return it != values_.end() && it->second;
}

void Animator::set_ik_position_weight(AvatarIKGoal goal, float weight) {
    goal_(goal).position_weight = clamp01(weight);
}
void Animator::set_ik_rotation_weight(AvatarIKGoal goal, float weight) {
    goal_(goal).rotation_weight = clamp01(weight);
}
void Animator::set_look_at_weight(float weight) {
    look_at_weight_ = clamp01(weight);
}

void Animator::OnEnable() {
    // try_emplace leaves an existing value alone, so a parameter that was true stays true when the
    // animator is disabled and enabled again.
    for (const std::string& name : parameters)
        values_.try_emplace(name, false);
    // OnEnable can run many times in an animator's life; a second entry would call its scripts
    // twice a frame.
    auto& list = AnimationSystem::of(engine()).animators_;
    if (std::find(list.begin(), list.end(), Ref<Animator>(this)) == list.end())
        list.emplace_back(this);
}

void Animator::declare(Declaration& d) {
    d.field("parameters", parameters).field("speed", speed).field("ikPass", ik_pass);
    d.field("layerCount", layer_count);
    // What the last IK pass left, so play scripts and the inspector can see a character's goals.
    d.field("lookAtWeight", look_at_weight_).field("lookAtPosition", look_at_position_);
    d.field("leftHandWeight", goal_(AvatarIKGoal::left_hand).position_weight)
        .field("leftHandPosition", goal_(AvatarIKGoal::left_hand).position);
    d.field("rightHandWeight", goal_(AvatarIKGoal::right_hand).position_weight)
        .field("rightHandPosition", goal_(AvatarIKGoal::right_hand).position);
}

void AnimationSystem::run_ik_pass() {
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    // Handles taken before any callback: one may remove or add animators and
    // components.
    order_ = animators_;
    for (const Ref<Animator>& animator : order_) {
        if (!animator || !animator->is_active_and_enabled() || !animator->ik_pass) continue;
        targets_.clear();
        // The targets are fixed before the first layer, so a component added by a callback waits
        // for the next frame's pass. Each is tested again before its call, as an earlier callback
        // may have disabled or removed it.
        for (const auto& c : animator->game_object().components())
            if (c->is_active_and_enabled()) targets_.emplace_back(c.get());
        for (int layer = 0; layer < std::max(1, animator->layer_count); ++layer) {
            for (const Ref<Component>& c : targets_)
                if (c && c->is_active_and_enabled()) c->OnAnimatorIK(layer);
            if (animator) ++animator->ik_passes_;
        }
    }
}

} // namespace furrow
