/*
 * Turns two stored angles into one rotation, which serves both to place the camera around the
 * target and to aim it, so the target stays in the centre of view.
 */
#include "platform/vehicle/orbit_camera.h"

#include "platform/input/input.h"

#include <algorithm>

namespace furrow {

void OrbitCamera::declare(Declaration& d) {
    d.field("target", target)
        .field("distance", distance)
        .field("orbit_x", orbit_x)
        .field("orbit_y", orbit_y)
        .field("min_orbit_y", min_orbit_y)
        .field("max_orbit_y", max_orbit_y)
        .field("orbit_speed", orbit_speed)
        .field("use_input", use_input);
}

void OrbitCamera::LateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    if (use_input) {
        const Input& in = Input::of(engine());
        orbit_x += in.axis("Mouse X") * orbit_speed;
        orbit_y -= in.axis("Mouse Y") * orbit_speed;
    }
    // Runs even without input, so angles set from elsewhere are limited too. The minimum must not
    // exceed the maximum, as std::clamp requires.
    orbit_y = std::clamp(orbit_y, min_orbit_y, max_orbit_y);
    const Quat turn = Quat::euler({orbit_y, orbit_x, 0});
    GameObject& self = game_object();
    self.set_position(t->position() + turn * Vec3{0, 0, -distance});
    self.set_rotation(turn);
}

FURROW_COMPONENT(OrbitCamera);

} // namespace furrow
