/*
 * Reacts to objects tagged Player: entering sets the animator's Down flag and activates the dust,
 * while leaving clears only the flag.
 */
#include "level/animation_zone.h"

#include "core/keys.h"
#include "level/level_rules.h"
#include "platform/animation/animation.h"
#include "platform/physics/collider.h"
#include "platform/store/store.h"

namespace furrow {
namespace {

// Story levels whose prop carries a second animator, three levels down its first child.
bool has_extra_animator(int level) {
    return level == 7 || level == 10 || level == 13;
}

} // namespace

FURROW_COMPONENT(AnimationChanger);

void AnimationChanger::declare(Declaration& d) {
    d.field("Anim", Anim).field("Dust", Dust);
}

void AnimationChanger::OnTriggerEnter(Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    if (Anim) Anim->set_bool("Down", true);
    level_rules::set_active(Dust, true);
    // The dust is already on, so only the extra animator is skipped here. It is looked up at index
    // 2 under the prop's child 0, with a null check at each step; on story level 7, for instance,
    // it is enabled, and leaving the zone does not disable it.
    if (!Anim || !has_extra_animator(engine().store().get(keys::story_level))) return;
    GameObject* first = Anim->game_object().child(0);
    GameObject* third = first ? first->child(2) : nullptr;
    if (auto* extra = third ? third->get_component<Animator>() : nullptr) extra->set_enabled(true);
}

void AnimationChanger::OnTriggerExit(Collider& other) {
    if (other.game_object().compare_tag("Player") && Anim) Anim->set_bool("Down", false);
}

} // namespace furrow
