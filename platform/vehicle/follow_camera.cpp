#include "platform/vehicle/follow_camera.h"

#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

float ease_angle(float from, float to, float t) {
    float delta = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return from + delta * t;
}

// A let-go look comes back towards zero, and rests there once close.
float swing_back(float angle, float rate, float dt) {
    angle *= std::exp(-rate * dt);
    return std::fabs(angle) < 0.05f ? 0 : angle;
}

constexpr float min_elevation = -10; // degrees over the pivot the chase view may sink to
constexpr float max_elevation = 80;
constexpr float max_cab_pitch = 60;
constexpr float max_cab_turn = 150;
constexpr float ease_out_speed = 6; // metres per second back out after a pull-in
// On a tall screen the view's middle sits above the screen's (see Camera): the chase view
// rises by up to this share of its distance and tilts so the target sits a little below the
// screen's middle, the way ahead over it and the horizon near the top.
constexpr float tall_rise = 0.5f;
constexpr float tall_target_y = -0.15f; // where the target lands, in half screen heights

// How far up the screen a camera puts the middle of its view (0 on a wide screen), and its
// vertical scale, from its projection.
struct Lens {
    float shift = 0;
    float scale = 1;
};
Lens lens_of(const Camera* camera) {
    if (!camera || camera->orthographic) return {};
    const Mat4 p = camera->projection_matrix();
    return {-p.at(1, 2), p.at(1, 1)};
}

} // namespace

void FollowCamera::declare(Declaration& d) {
    d.field("target", target)
        .field("distance", distance)
        .field("height", height)
        .field("height_damping", height_damping)
        .field("rotation_damping", rotation_damping)
        .field("look_height", look_height)
        .field("look_speed", look_speed)
        .field("return_speed", return_speed)
        .field("cab_offset", cab_offset)
        .field("clearance", clearance)
        .field("cab", cab);
}

bool FollowCamera::drawing() const {
    const auto* camera = game_object().get_component<Camera>();
    return !camera || camera->enabled();
}

float FollowCamera::clear_reach(Vec3 pivot, Vec3 wanted) const {
    Vec3 way = wanted - pivot;
    const float full = way.length();
    auto* world = engine().find_system<PhysicsWorld>();
    if (!world || full < 1e-4f) return full;
    way = way * (1 / full);
    // Bodies (the vehicle, its trolley, loads) are seen through: each cast starts again just
    // past one, and a sphere that starts inside something does not hit it.
    float travelled = 0;
    for (int tries = 0; tries < 8 && travelled < full; ++tries) {
        const auto hit =
            world->sphere_cast(pivot + way * travelled, clearance, way, full - travelled,
                               default_raycast_layers, TriggerQuery::ignore);
        if (!hit) return full;
        if (!hit->rigidbody()) return travelled + hit->distance;
        travelled += hit->distance + 0.05f;
    }
    return full;
}

void FollowCamera::LateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    const float dt = engine().time().delta_time();

    const bool on = drawing();
    const Input& in = Input::of(engine());
    if (on && in.button_down(input_names::view_button)) {
        cab = !cab;
        look_yaw_ = look_pitch_ = 0;
    }
    if (on && in.button(input_names::look_button)) {
        look_yaw_ += in.axis(input_names::look_x) * look_speed;
        look_pitch_ += in.axis(input_names::look_y) * look_speed;
        look_yaw_ = std::fmod(look_yaw_, 360.0f);
    } else {
        look_yaw_ = swing_back(std::fmod(look_yaw_ + 540.0f, 360.0f) - 180.0f, return_speed, dt);
        look_pitch_ = swing_back(look_pitch_, return_speed, dt);
    }

    const Lens lens = lens_of(game_object().get_component<Camera>());
    const float tall = std::clamp(lens.shift * 3, 0.0f, 1.0f);
    const Vec3 forward = t->forward();
    const float wanted_yaw = std::atan2(forward.x, forward.z) * rad_to_deg;
    const float wanted_y = t->position().y + height + tall * tall_rise * distance;
    if (snap_) {
        yaw_ = wanted_yaw;
        y_ = wanted_y;
        snap_ = false;
        pulled_in_ = false;
    } else {
        yaw_ = rotation_damping > 0 ? ease_angle(yaw_, wanted_yaw, clamp01(rotation_damping * dt))
                                    : wanted_yaw;
        y_ = height_damping > 0 ? lerp(y_, wanted_y, clamp01(height_damping * dt)) : wanted_y;
    }

    GameObject& self = game_object();
    if (cab) {
        look_yaw_ = std::clamp(look_yaw_, -max_cab_turn, max_cab_turn);
        look_pitch_ = std::clamp(look_pitch_, -max_cab_pitch, max_cab_pitch);
        self.set_position_and_rotation(t->position() + t->rotation() * cab_offset,
                                       t->rotation() * Quat::euler({-look_pitch_, look_yaw_, 0}));
        reach_ = 0;
        return;
    }

    // Looking around swings the camera over a sphere about the pivot; with no look it stands
    // `distance` behind at the eased height.
    const Vec3 pivot = t->position() + Vec3::up() * look_height;
    const float rise = y_ - pivot.y;
    const float radius = std::hypot(distance, rise);
    const float base = std::atan2(rise, distance) * rad_to_deg;
    look_pitch_ = std::clamp(look_pitch_, base - max_elevation, base - min_elevation);
    const float elevation = (base - look_pitch_) * deg_to_rad;
    const Vec3 behind =
        Quat::euler({0, yaw_ + look_yaw_, 0}) * Vec3::forward() * -(radius * std::cos(elevation));
    Vec3 wanted = t->position() + behind;
    wanted.y = look_pitch_ == 0 ? y_ : pivot.y + radius * std::sin(elevation);

    const float full = (wanted - pivot).length();
    const float clear = clear_reach(pivot, wanted);
    if (clear < full - 1e-3f) {
        if (!pulled_in_ || clear < reach_)
            reach_ = clear;
        else
            reach_ = std::min(clear, reach_ + ease_out_speed * dt);
        pulled_in_ = true;
    } else if (pulled_in_) {
        reach_ = std::min(full, reach_ + ease_out_speed * dt);
        pulled_in_ = reach_ < full;
    } else {
        reach_ = full;
    }
    const Vec3 p = full > 1e-4f ? pivot + (wanted - pivot) * (reach_ / full) : wanted;
    self.set_position(p);
    self.look_at(pivot);
    if (lens.shift > 0) {
        const float up = std::atan((lens.shift - tall_target_y) / lens.scale) * rad_to_deg;
        self.set_rotation(self.rotation() * Quat::euler({-up, 0, 0}));
    }
}

FURROW_COMPONENT(FollowCamera);

} // namespace furrow
