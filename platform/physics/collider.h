// Colliders: the shapes that bodies, triggers and the character capsule are made of.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <string>

namespace furrow {

class Rigidbody;
class PhysicsWorld;

namespace detail {
struct ColliderState;
struct WorldImpl;
} // namespace detail

// An axis-aligned box in world space.
struct Bounds {
    Vec3 center;
    Vec3 extents; // half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool contains(Vec3 p) const {
        const Vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y &&
               p.z <= hi.z;
    }
};

// What a collider is made of, in its object's local space before scaling.
struct ShapeSpec {
    enum class Kind { box, sphere, capsule, cylinder };
    Kind kind = Kind::box;
    Vec3 center;
    Vec3 size = Vec3::one(); // box; cylinder: diameter, height, diameter
    float radius = 0.5f;     // sphere, capsule
    float height = 2.0f;     // capsule, end to end
    int direction = 1;       // capsule axis: 0 x, 1 y, 2 z
    bool operator==(const ShapeSpec&) const = default;
};

// A capsule as its object's scale makes it: the axis (0 x, 1 y, 2 z), the
// radius across it and the straight length between the two half-spheres.
struct ScaledCapsule {
    int axis = 1;
    float radius = 0.5f;
    float straight = 1.0f;
};
ScaledCapsule scaled_capsule(const ShapeSpec& spec, Vec3 scale);

// The base of every collider. A collider takes part in the physics world while
// it is enabled on an active object; it moves with the rigid body on its object
// or its nearest parent, or stands still (static) when there is none.
// Objects with a collider one scene may hold: the game's most dressed level has about 2300,
// so there is room for more than three times as many. Every pair of them that overlaps costs
// the physics world memory (some 40 bytes a pair, so a few gigabytes for tens of thousands
// piled on one spot), so a scene past this is refused when it is built, before any of them
// reaches the world.
inline constexpr std::size_t max_scene_collider_objects = 8192;

// How many objects of `scene` have at least one collider.
std::size_t collider_objects(const Scene& scene);

class Collider : public Component {
public:
    ~Collider() override;

    bool is_trigger = false;
    Vec3 center;

    void declare(Declaration& d) override;
    void OnEnable() override;
    void OnDisable() override;

    // The body it moves with (its object's or the nearest parent's); may be null.
    Rigidbody* attached_rigidbody() const;
    // World-space box around the shape at the object's current pose.
    Bounds bounds() const;
    // The shape's centre in world space.
    Vec3 world_center() const;

    virtual ShapeSpec shape() const = 0;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    friend struct detail::ColliderState;
    detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 size = Vec3::one();
    void declare(Declaration& d) override;
    ShapeSpec shape() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    void declare(Declaration& d) override;
    ShapeSpec shape() const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1; // 0 x, 1 y, 2 z
    void declare(Declaration& d) override;
    ShapeSpec shape() const override;
};

// Takes its shape from the MeshRenderer on its object: the primitive's own
// size (cube 1, sphere 0.5 radius, capsule and cylinder 2 high, plane 10 x 10,
// quad 1 x 1), scaled by the object. Without a renderer it is a unit cube.
class MeshCollider : public Collider {
public:
    void declare(Declaration& d) override;
    ShapeSpec shape() const override;
};

// A physical contact, as the components on each side see it: `collider` is
// always the other side. Valid only during the callback.
struct Collision {
    Collider* collider = nullptr;
    Vec3 point;             // a contact point, world space
    Vec3 normal;            // pointing from the other side towards this one
    Vec3 relative_velocity; // of the other side, seen from this one

    GameObject& game_object() const { return collider->game_object(); }
    const std::string& tag() const { return collider->game_object().tag(); }
    bool compare_tag(std::string_view tag) const { return game_object().compare_tag(tag); }
    Rigidbody* rigidbody() const { return collider->attached_rigidbody(); }
};

} // namespace furrow
