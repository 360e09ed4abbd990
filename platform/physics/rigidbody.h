// A rigid body: moves its object by physics, or follows it when kinematic.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace furrow {

class PhysicsWorld;

namespace detail {
struct BodyState;
struct WorldImpl;
} // namespace detail

// The settings are plain fields: the world reads them before every step, so
// game code may change them at any time (a level slows its vehicle with
// `drag = 10`). Colliders on this object and on children without a body of
// their own make up its shape.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass = 1;
    // Each step the velocity is scaled by max(0, 1 - drag * step).
    float drag = 0;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    // Moved only by its object's transform; forces do nothing.
    bool is_kinematic = false;

    void declare(Declaration& d) override;
    void OnEnable() override;
    void OnDisable() override;

    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const; // radians per second
    void set_angular_velocity(Vec3 w);

    // An impulse (mass × velocity change) at a world point.
    void add_impulse_at_point(Vec3 impulse, Vec3 world_point);

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    friend struct detail::BodyState;
    detail::BodyState* state_ = nullptr;
    // Kept while the body is outside the world, so a body switched off and on
    // again keeps its motion settings but not its motion.
    Vec3 pending_velocity_;
    Vec3 pending_angular_velocity_;
};

} // namespace furrow
