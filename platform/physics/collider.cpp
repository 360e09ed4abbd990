/*
 * Describes colliders as plain shape data and ties their lifetime to the physics world. Enabling a
 * collider adds it to the world, and disabling or destroying it takes it out again. Each shape()
 * builds a fresh ShapeSpec from the current fields, and bounds() combines that spec with the
 * object's pose, so it needs no registration with the world. A check registered during static
 * initialisation reports scenes holding too many objects with colliders.
 */
#include "platform/physics/collider.h"

#include "platform/core/scene_loader.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

Vec3 abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Half-size of a local box turned into world axes.
Vec3 rotated_extents(Quat q, Vec3 half) {
    // Each half-axis is rotated alone, and the absolute parts add up to the farthest reach on
    // every world axis. Half-size {1, 2, 0} turned 90 degrees about z gives {0, 1, 0} and {2, 0,
    // 0}, so {2, 1, 0}.
    const Vec3 ax = abs(q * Vec3{half.x, 0, 0});
    const Vec3 ay = abs(q * Vec3{0, half.y, 0});
    const Vec3 az = abs(q * Vec3{0, 0, half.z});
    return ax + ay + az;
}

} // namespace

ScaledCapsule scaled_capsule(const ShapeSpec& s, Vec3 scale) {
    scale = abs(scale);
    ScaledCapsule c;
    // An out-of-range direction is pulled to the nearest axis: 7 becomes 2, which is z.
    c.axis = std::clamp(s.direction, 0, 2);
    const float along = c.axis == 0 ? scale.x : c.axis == 1 ? scale.y : scale.z;
    const float across = c.axis == 0   ? std::max(scale.y, scale.z)
                         : c.axis == 1 ? std::max(scale.x, scale.z)
                                       : std::max(scale.x, scale.y);
    // The larger cross scale wins, since a capsule's section must stay round. The floor keeps the
    // radius above zero even at zero scale.
    c.radius = std::max(1e-3f, s.radius * across);
    // Height counts both round ends. Radius 0.5 and height 2 along y at scale {3, 2, 1} give
    // radius 1.5 and a straight part of 4 - 3 = 1; when the ends use up the height, it stays 0 and
    // a sphere is left.
    c.straight = std::max(0.0f, s.height * along - 2 * c.radius);
    return c;
}

Collider::~Collider() {
    // Without state_ the engine isn't asked for at all.
    if (state_)
        if (PhysicsWorld* w = engine().find_system<PhysicsWorld>()) w->remove(*this);
}

void Collider::declare(Declaration& d) {
    d.field("is_trigger", is_trigger).field("center", center);
}

void Collider::OnEnable() {
    PhysicsWorld::of(engine()).add(*this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* w = engine().find_system<PhysicsWorld>()) w->remove(*this);
}

// The nearest usable body wins, starting with the collider's own object. A disabled or dying one
// is passed over, so a parent's body can take its place.
Rigidbody* Collider::attached_rigidbody() const {
    // Asked for every contact delivered: a walk over the components, no list made.
    for (const GameObject* o = &game_object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* rb = component_cast<Rigidbody>(c.get());
                rb && !rb->is_destroying() && rb->is_active_and_enabled())
                return rb;
    return nullptr;
}

Vec3 Collider::world_center() const {
    const GameObject& o = game_object();
    // The scale keeps its sign here: center {1, 0, 0} at scale {-2, 1, 1} moves to {-2, 0, 0}
    // before rotation.
    return o.position() + o.rotation() * center.scaled(o.lossy_scale());
}

Bounds Collider::bounds() const {
    const GameObject& o = game_object();
    const ShapeSpec s = shape();
    const Vec3 scale = abs(o.lossy_scale());
    const Quat q = o.rotation();
    Bounds b;
    b.center = world_center();
    switch (s.kind) {
    case ShapeSpec::Kind::box:
    case ShapeSpec::Kind::cylinder:
        // A cylinder is measured by the box around it, so its bounds can be roomier than the shape
        // once turned.
        b.extents = rotated_extents(q, abs(s.size.scaled(scale)) * 0.5f);
        break;
    case ShapeSpec::Kind::sphere: {
        const float r = s.radius * std::max({scale.x, scale.y, scale.z});
        b.extents = {r, r, r};
        break;
    }
    case ShapeSpec::Kind::capsule: {
        const ScaledCapsule c = scaled_capsule(s, scale);
        const Vec3 dir = c.axis == 0 ? Vec3::right() : c.axis == 1 ? Vec3::up() : Vec3::forward();
        // The core segment's half-length is projected on each axis, then the radius is added all
        // round. Upright, with radius 0.5 and straight part 1, that gives {0.5, 1, 0.5}.
        b.extents = abs(q * dir) * (c.straight * 0.5f) + Vec3{c.radius, c.radius, c.radius};
        break;
    }
    }
    return b;
}

void BoxCollider::declare(Declaration& d) {
    Collider::declare(d);
    d.field("size", size);
}
ShapeSpec BoxCollider::shape() const {
    ShapeSpec s;
    s.kind = ShapeSpec::Kind::box;
    s.center = center;
    s.size = size;
    return s;
}

void SphereCollider::declare(Declaration& d) {
    Collider::declare(d);
    d.field("radius", radius);
}
ShapeSpec SphereCollider::shape() const {
    ShapeSpec s;
    s.kind = ShapeSpec::Kind::sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

void CapsuleCollider::declare(Declaration& d) {
    Collider::declare(d);
    d.field("radius", radius).field("height", height).field("direction", direction);
}
ShapeSpec CapsuleCollider::shape() const {
    ShapeSpec s;
    s.kind = ShapeSpec::Kind::capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

// Adds no fields of its own, because the shape is taken from the renderer.
void MeshCollider::declare(Declaration& d) {
    Collider::declare(d);
}
ShapeSpec MeshCollider::shape() const {
    ShapeSpec s;
    s.center = center;
    const MeshRenderer* mesh = get_component<MeshRenderer>();
    // Without a renderer it is treated as a cube. Cube, plane and quad keep the spec's default
    // kind; the latter two change only its size.
    switch (mesh ? mesh->shape : PrimitiveShape::cube) {
    case PrimitiveShape::sphere:
        s.kind = ShapeSpec::Kind::sphere;
        s.radius = 0.5f;
        break;
    case PrimitiveShape::capsule:
        s.kind = ShapeSpec::Kind::capsule;
        s.radius = 0.5f;
        s.height = 2.0f;
        break;
    case PrimitiveShape::cylinder:
        s.kind = ShapeSpec::Kind::cylinder;
        s.size = {1, 2, 1};
        break;
    case PrimitiveShape::plane: // flat, facing up
        s.size = {10, 0, 10};
        break;
    case PrimitiveShape::quad: // flat, facing along -z
        s.size = {1, 1, 0};
        break;
    case PrimitiveShape::none:
    case PrimitiveShape::cube:
        break;
    }
    return s;
}

namespace {

std::size_t collider_objects_under(const GameObject& o) {
    // Counts objects, not components: two colliders on one object add 1.
    std::size_t n = o.get_component<Collider>() ? 1 : 0;
    for (std::size_t i = 0; i < o.child_count(); ++i)
        n += collider_objects_under(*o.child(i));
    return n;
}

[[maybe_unused]] const bool collider_limit_registered = [] {
    register_scene_check([](const Scene& scene) -> std::string {
        const std::size_t n = collider_objects(scene);
        // A count equal to the limit still passes.
        if (n <= max_scene_collider_objects) return {};
        return std::to_string(n) + " objects with colliders, more than the " +
               std::to_string(max_scene_collider_objects) + " a scene may hold";
    });
    return true;
}();

} // namespace

std::size_t collider_objects(const Scene& scene) {
    std::size_t n = 0;
    for (const auto& root : scene.roots())
        n += collider_objects_under(*root);
    return n;
}

FURROW_COMPONENT(BoxCollider);
FURROW_COMPONENT(MeshCollider);
FURROW_COMPONENT(SphereCollider);
FURROW_COMPONENT(CapsuleCollider);

} // namespace furrow
