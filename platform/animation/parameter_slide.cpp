/*
 * Eases an object towards its starting place plus one step for each parameter that is on. The
 * target is worked out afresh every frame, so turning a parameter off slides it back.
 */
#include "platform/animation/parameter_slide.h"

namespace furrow {

FURROW_COMPONENT(AnimatorSlide);

void AnimatorSlide::declare(Declaration& d) {
    d.field("animator", animator)
        .field("parameters", parameters)
        .field("step", step)
        .field("ease", ease);
}

void AnimatorSlide::Start() {
    if (!animator) animator = get_component<Animator>();
    // The origin must be taken before target() is used, which builds on it.
    origin_ = game_object().local_position();
    game_object().set_local_position(target());
}

Vec3 AnimatorSlide::target() const {
    Vec3 at = origin_;
    if (const Animator* a = animator.get())
        for (const std::string& p : parameters)
            if (a->has_parameter(p) && a->get_bool(p)) at += step;
    return at;
}

void AnimatorSlide::LateUpdate() {
    GameObject& self = game_object();
    // At ease 2.5 and a 0.02 second frame, it covers 0.05 of the remaining way.
    const float t = ease > 0 ? clamp01(ease * engine().time().delta_time()) : 1.0f;
    self.set_local_position(lerp(self.local_position(), target(), t));
}

} // namespace furrow
