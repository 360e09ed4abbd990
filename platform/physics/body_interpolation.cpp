#include "platform/physics/body_interpolation.h"

#include "platform/core/game_object.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>

namespace furrow {

BodyInterpolation::BodyInterpolation(Engine& engine) : engine_(engine) {}

void BodyInterpolation::track(Rigidbody& body) {
    for (const Tracked& t : tracked_)
        if (t.body.get() == &body) return;
    Tracked& t = tracked_.emplace_back();
    t.body = Ref<Rigidbody>(&body);
}

void BodyInterpolation::untrack(const Rigidbody& body) {
    std::erase_if(tracked_, [&](const Tracked& t) { return t.body.get() == &body; });
}

std::span<const PhaseSlot> BodyInterpolation::phases() const {
    // Back to the step pose before the frame's steps; the new step poses once
    // the physics step has written them; the in-between pose before Update,
    // so the cameras that follow a body in LateUpdate follow what is drawn.
    static constexpr PhaseSlot slots[] = {{FramePhase::begin_frame, 1000},
                                          {FramePhase::fixed_step, 1000},
                                          {FramePhase::update, -1000}};
    return slots;
}

void BodyInterpolation::run(FramePhase phase) {
    if (phase == FramePhase::begin_frame)
        restore();
    else if (phase == FramePhase::fixed_step)
        record();
    else if (phase == FramePhase::update)
        place();
}

void BodyInterpolation::restore() {
    for (Tracked& t : tracked_) {
        if (!t.placed) continue;
        t.placed = false;
        Rigidbody* body = t.body.get();
        if (!body) continue;
        GameObject& o = body->game_object();
        // Moved by code during the frame: that move stands, and the body
        // starts again from there.
        if (!(o.position() == t.drawn_position) || !(o.rotation() == t.drawn_rotation)) {
            t.stepped = false;
            continue;
        }
        o.set_local_position(t.local_position);
        o.set_local_rotation(t.local_rotation);
    }
}

void BodyInterpolation::record() {
    std::erase_if(tracked_, [](const Tracked& t) { return !t.body; });
    for (Tracked& t : tracked_) {
        const Rigidbody& body = *t.body.get();
        const GameObject& o = body.game_object();
        if (body.is_kinematic || !body.is_active_and_enabled()) {
            t.stepped = false;
            continue;
        }
        const Vec3 p = o.position();
        const Quat q = o.rotation();
        t.before = t.stepped ? t.now : p;
        t.turned = t.stepped ? t.turning : q;
        t.now = p;
        t.turning = q;
        t.stepped = true;
    }
}

void BodyInterpolation::place() {
    const float along = std::clamp(static_cast<float>(engine_.fixed_step_fraction()), 0.0f, 1.0f);
    for (Tracked& t : tracked_) {
        Rigidbody* body = t.body.get();
        if (!body || !t.stepped || !body->is_active_and_enabled()) continue;
        GameObject& o = body->game_object();
        // Put somewhere by code since the last step (a start point): it stands there.
        if (!(o.position() == t.now) || !(o.rotation() == t.turning)) {
            t.stepped = false;
            continue;
        }
        t.local_position = o.local_position();
        t.local_rotation = o.local_rotation();
        o.set_position_and_rotation(lerp(t.before, t.now, along),
                                    slerp(t.turned, t.turning, along));
        t.drawn_position = o.position();
        t.drawn_rotation = o.rotation();
        t.placed = true;
    }
}

} // namespace furrow
