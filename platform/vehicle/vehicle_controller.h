// A driven vehicle: wheels on suspension rays, engine, brakes and steering from the input.
#pragma once

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

#include <memory>
#include <string>
#include <vector>

namespace furrow {

namespace detail {
class VehicleLink;
}

// Sits on the chassis object beside its Rigidbody. Forward is the object's +z,
// right its +x. Each physics step it reads the virtual axes "Vertical"
// (throttle; backwards brakes, then reverses) and "Horizontal" (steering),
// and the on-screen buttons "Gas", "Brake", "Left", "Right" and "Handbrake".
// With the steering-wheel controller (VehicleSettings) the wheel feeds
// "Horizontal" and the Left/Right buttons are not used.
class VehicleController : public Component {
public:
    VehicleController();
    ~VehicleController() override;

    // Wheel attachment points in the chassis's local space; the first
    // `front_wheels` steer. When empty, the wheel models' local positions are used.
    std::vector<Vec3> wheel_positions;
    std::vector<Ref<GameObject>> wheel_models; // optional visuals, posed every frame
    int front_wheels = 2;
    // Which wheels the engine drives: 0 rear, 1 front, 2 all.
    int drive = 2;
    float wheel_radius = 0.45f;
    float suspension_rest_length = 0.35f;
    float suspension_stiffness = 30.0f;
    float suspension_compression = 4.4f;
    float suspension_relaxation = 2.3f;
    float friction_slip = 2.5f;
    float roll_influence = 0.1f;
    float max_engine_force = 4000.0f; // newtons, shared by the driven wheels
    float max_brake_force = 150.0f;
    float max_steer_angle = 30.0f; // degrees
    float steer_speed = 120.0f;    // degrees per second
    float max_speed = 40.0f;       // km/h, forward
    bool can_control = true;
    // The on-screen driving controls. When set, the vehicle takes input only
    // while they are shown: the walker's stick feeds the same axes, and a
    // parked vehicle must not drive off under a player still on foot.
    Ref<GameObject> controls;

    void declare(Declaration& d) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Whether the player drives it now: it may be controlled and its controls are shown.
    bool driven() const;
    // The input of the last physics step, each in -1..1.
    float throttle() const { return throttle_; }
    float steering() const { return steer_; }
    float speed_kmh() const; // signed: negative when reversing
    int wheel_count() const;
    bool wheel_grounded(int wheel) const;

private:
    friend class detail::VehicleLink;
    void read_input(float dt);

    float throttle_ = 0;
    float steer_ = 0; // -1..1, eased towards the input
    float brake_ = 0; // 0..1
    bool handbrake_ = false;
    std::unique_ptr<detail::VehicleLink> link_;
};

} // namespace furrow
