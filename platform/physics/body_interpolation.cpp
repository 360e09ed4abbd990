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
    // Moves by code seen as a frame starts; step poses after the physics step
    // has written them back; drawn poses before the first camera; back to step
    // poses as the lists go to the back-end.
    static constexpr PhaseSlot slots[] = {{FramePhase::begin_frame, 1000},
                                          {FramePhase::fixed_step, 1000},
                                          {FramePhase::render, -1000},
                                          {FramePhase::present, -1000}};
    return slots;
}

void BodyInterpolation::run(FramePhase phase) {
    if (phase == FramePhase::begin_frame)
        check_moved();
    else if (phase == FramePhase::fixed_step)
        record();
    else if (phase == FramePhase::render)
        place();
    else if (phase == FramePhase::present)
        restore();
}

void BodyInterpolation::check_moved() {
    // Put somewhere by code since the last frame was drawn (moves during the
    // frame are seen when it is drawn): no in-between from the old place.
    for (Tracked& t : tracked_)
        if (const Rigidbody* body = t.body.get(); body && t.stepped) {
            const GameObject& o = body->game_object();
            if (!(o.position() == t.now) || !(o.rotation() == t.turning)) t.stepped = false;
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
        // Moved by code since the step (placed at a start point): drawn where it is.
        if (!(o.position() == t.now) || !(o.rotation() == t.turning)) {
            t.before = t.now = o.position();
            t.turned = t.turning = o.rotation();
            continue;
        }
        t.local_position = o.local_position();
        t.local_rotation = o.local_rotation();
        t.placed = true;
        o.set_position_and_rotation(lerp(t.before, t.now, along),
                                    slerp(t.turned, t.turning, along));
    }
}

void BodyInterpolation::restore() {
    for (Tracked& t : tracked_) {
        if (!t.placed) continue;
        t.placed = false;
        if (Rigidbody* body = t.body.get()) {
            GameObject& o = body->game_object();
            o.set_local_position(t.local_position);
            o.set_local_rotation(t.local_rotation);
        }
    }
}

} // namespace furrow
