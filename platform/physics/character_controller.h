// The character capsule: collision-aware moves for walkers, without physics pushing it.
#pragma once

#include "platform/physics/collider.h"

#include <vector>

namespace furrow {

// Which sides of the capsule touched something during the last move.
enum CollisionFlags : unsigned {
    collided_none = 0,
    collided_sides = 1u << 0,
    collided_above = 1u << 1,
    collided_below = 1u << 2,
};

// Something the capsule ran into during a move.
struct ControllerHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    Vec3 move_direction;
    float move_length = 0;
};

// An upright capsule moved only by Move(): it slides along walls, climbs steps
// up to `step_offset`, walks slopes up to `slope_limit` degrees and stops at
// anything solid. Bodies it meets are neither pushed nor pushing; the walker
// decides what to do with `hits()`. Triggers see it like any other collider.
class CharacterController : public Collider {
public:
    float height = 2.0f;
    float radius = 0.5f;
    float slope_limit = 45.0f; // degrees
    float step_offset = 0.3f;
    float skin_width = 0.02f;
    float min_move_distance = 0.0f;

    void declare(Declaration& d) override;
    void OnEnable() override;
    ShapeSpec shape() const override;

    // Moves by `motion` (world units) as far as the world allows.
    unsigned Move(Vec3 motion);

    bool is_grounded() const { return (flags_ & collided_below) != 0; }
    // The distance the last move covered, over the frame time.
    Vec3 velocity() const { return velocity_; }
    const std::vector<ControllerHit>& hits() const { return hits_; }

private:
    unsigned flags_ = collided_none;
    Vec3 velocity_;
    std::vector<ControllerHit> hits_;
};

} // namespace furrow
