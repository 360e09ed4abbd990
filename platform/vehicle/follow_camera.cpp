/*
 * Places the camera behind its target from an eased yaw and an eased height, both kept between
 * frames. The distance itself is not eased, so the camera never lags along its own line of sight.
 */
#include "platform/vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

float ease_angle(float from, float to, float t) {
    float delta = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return from + delta * t;
}

} // namespace

void FollowCamera::declare(Declaration& d) {
    d.field("target", target)
        .field("distance", distance)
        .field("height", height)
        .field("height_damping", height_damping)
        .field("rotation_damping", rotation_damping)
        .field("look_height", look_height);
}

void FollowCamera::LateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    const float dt = engine().time().delta_time();
    const Vec3 forward = t->forward();
    const float wanted_yaw = std::atan2(forward.x, forward.z) * rad_to_deg;
    const float wanted_y = t->position().y + height;
    // The first update after enabling jumps straight into place, since the stored yaw and height
    // may be stale.
    if (snap_) {
        yaw_ = wanted_yaw;
        y_ = wanted_y;
        snap_ = false;
    } else {
        yaw_ = rotation_damping > 0 ? ease_angle(yaw_, wanted_yaw, clamp01(rotation_damping * dt))
                                    : wanted_yaw;
        // The clamp stops a long frame from overshooting: damping 2 over 0.7 s gives 1, not 1.4.
        y_ = height_damping > 0 ? lerp(y_, wanted_y, clamp01(height_damping * dt)) : wanted_y;
    }
    const Vec3 behind = Quat::euler({0, yaw_, 0}) * Vec3::forward() * -distance;
    Vec3 p = t->position() + behind;
    p.y = y_;
    GameObject& self = game_object();
    self.set_position(p);
    // Aiming comes after the move because the direction depends on the new position.
    self.look_at(t->position() + Vec3::up() * look_height);
}

FURROW_COMPONENT(FollowCamera);

} // namespace furrow
