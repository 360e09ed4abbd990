// Inside the engine only: the Bullet side of the physics world. Included by
// platform .cpp files alone, never by a header that game code sees.
#pragma once

#include "platform/physics/physics_world.h"
#include "platform/physics/record_pool.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace furrow::detail {

inline btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat quat(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// An object's world pose as the physics sees it, compared exactly to notice
// when code has moved the object.
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
    bool operator==(const Pose&) const = default;
    btTransform transform() const { return btTransform(bt(rotation), bt(position)); }
};
Pose world_pose(const GameObject& object);

struct BodyState;

// Which Bullet object stands for a collision object: a collider of its own, or
// a body (whose compound children are colliders).
enum UserKind : int { user_collider = 1, user_body = 2 };

struct ColliderState {
    Collider* collider = nullptr;
    BodyState* body = nullptr;     // the body it moves with, if any
    std::size_t index = 0;         // in WorldImpl::colliders and ::watches
    std::size_t attached_slot = 0; // in body->attached, while it has a body
    int queue_slot = -1;           // in WorldImpl::unresolved, or -1
    ShapeSpec spec;
    bool trigger = false;
    bool character = false; // a character capsule: kinematic, moved by Move()
    bool resolved = false;

    std::uint64_t id = 0;
    Vec3 scale = Vec3::one();
    // Shape and object are records of the world's pools (a capsule's moving
    // object, a kinematic body, is made on the heap).
    Pooled<btCollisionShape> shape;
    // Its own Bullet object: static colliders, triggers and character capsules.
    // Solid colliders of a body are children of the body's compound instead.
    // A static one is a plain collision object kept asleep, in the broadphase
    // only (not in Bullet's list of objects), so a step never looks at it: its
    // box is refreshed when code moves it. Moving ones are kinematic bodies.
    Pooled<btCollisionObject> object;
    int child_index = -1;
    btTransform local = btTransform::getIdentity(); // within the body, centre included
    Pose synced;                                    // the object's world pose when last looked at

    // Where the shape sits in the world for an object pose.
    btTransform shape_transform(const Pose& pose) const;
};

// What the step looks at for every collider, side by side: the settings the
// collider was built from (plain fields game code may change at any time),
// and whether it needs bringing up to date anyway.
struct ColliderWatch {
    // Which class the collider is, when its settings can be read directly.
    enum class Source : std::uint8_t { box, sphere, capsule, other };

    const Collider* collider = nullptr;
    ShapeSpec spec;
    Source source = Source::other;
    bool trigger = false;
    // Its object (or a parent) was moved by code: the pose needs reading.
    bool moved = true;
    // Its place within its body must be worked out again.
    bool replace = false;

    // The collider's settings are still those it was built from.
    bool unchanged() const;
};

struct BodyState {
    Rigidbody* rigidbody = nullptr;
    std::uint64_t id = 0;
    std::size_t index = 0; // in WorldImpl::bodies
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderState*> members;  // solid colliders, in id order
    std::vector<ColliderState*> attached; // every collider moving with it, in no set order
    bool shape_dirty = true;
    Pose synced;
    bool moved = true; // as for colliders
    float mass = -1;
    bool kinematic = false;
    bool gravity = true;
    // Velocities going into the step: what a collision's relative velocity is made of.
    btVector3 linear_before{0, 0, 0}, angular_before{0, 0, 0};
};

// Joints and vehicles hook into the step through this.
class WorldExtension {
public:
    virtual ~WorldExtension() = default;
    virtual void pre_step(float /*dt*/) {}
    virtual void post_step() {}
    // The body is about to leave the world; drop anything that points at it.
    virtual void body_leaving(BodyState& /*body*/) {}
};

struct ContactPair {
    std::uint64_t a = 0, b = 0; // collider ids, a < b
    Ref<Collider> first, second;
    bool trigger = false;
    bool operator<(const ContactPair& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// A pair found touching in this step's manifolds.
struct Touch {
    std::uint64_t a = 0, b = 0;
    ColliderState* first = nullptr;
    ColliderState* second = nullptr;
    bool trigger = false;
    Vec3 point, normal;      // normal from the second towards the first
    std::uint32_t order = 0; // found in this step
    bool before(const ContactPair& p) const { return a != p.a ? a < p.a : b < p.b; }
    bool after(const ContactPair& p) const { return a != p.a ? a > p.a : b > p.b; }
};

// Sweep and ray filters.
struct QueryFilter {
    int layer_mask = all_layers;
    bool hit_triggers = true;
    bool solid_only = false; // characters and vehicles: skip triggers and non-solid shapes
    const btCollisionObject* ignore = nullptr;
    const BodyState* ignore_body = nullptr;
};

struct QueryHit {
    ColliderState* collider = nullptr;
    btVector3 point, normal;
    float fraction = 1;
};

struct WorldImpl {
    explicit WorldImpl(Engine& engine);
    ~WorldImpl();

    Engine& engine;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::unique_ptr<btOverlapFilterCallback> pair_filter;

    // Where the colliders' own records are made: before every list that holds
    // them, so they outlive those lists.
    RecordPool state_pool;
    RecordPool shape_pool;  // any of the shapes a collider is made of
    RecordPool object_pool; // static colliders' collision objects

    // Removal fills the gap with the last entry, so neither list keeps an order.
    std::vector<Pooled<ColliderState>> colliders;
    std::vector<ColliderWatch> watches; // one for each collider, same order
    std::vector<std::unique_ptr<BodyState>> bodies;
    // Colliders whose body must be worked out (new ones, and those of a body
    // that came or went), in the order they were queued.
    std::vector<ColliderState*> unresolved;
    std::vector<WorldExtension*> extensions;
    std::uint64_t next_id = 1;
    bool topology_dirty = false;

    // What code moved since the last prepare(); only those colliders and
    // bodies have their poses read again.
    MovedObjects* moved_objects; // the engine's
    std::vector<GameObject*> moved_roots;
    // World poses read to bring colliders and bodies up to date, for tests
    // that check unmoved objects are left alone.
    std::uint64_t poses_read = 0;
    // Entries of the lists above rewritten to close a gap left by a removal,
    // for tests that check a removal costs the same in any size of world.
    std::uint64_t entries_moved = 0;

    std::vector<ContactPair> contacts; // reported and still touching, sorted
    std::vector<ContactPair> next_contacts;
    std::vector<Touch> touches;
    struct Event {
        enum class Kind { trigger_exit, trigger_enter, collision_enter } kind;
        Ref<Collider> a, b;
        Vec3 point, normal, velocity_a, velocity_b;
    };
    std::vector<Event> pending_exits; // from colliders that left between steps
    // Reused by every step.
    std::vector<Event> step_events, step_enters;
    std::vector<Ref<Component>> delivery_targets;
    bool delivering = false;
    // Broadphase entries of static colliders that left the world, whose leaves
    // are still to go from the broadphase's trees. Each names `gone_object` as
    // its collision object until then, and matches no filter group.
    std::vector<btDbvtProxy*> leaving;
    std::size_t leaving_fixed = 0;  // of them, in the tree of entries that stand still
    std::size_t statics_placed = 0; // static colliders in the broadphase
    btCollisionObject gone_object;
    btBroadphaseProxy gone_proxy;
    void flush_leaving();
    void free_nodes(btDbvt& tree);
    std::vector<btDbvtNode*> node_queue;
    // Shapes a body's compound may still point at until it is rebuilt.
    std::vector<Pooled<btCollisionShape>> graveyard;

    void add(Collider& c, bool character);
    void remove(Collider& c);
    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);

    // Brings Bullet up to date with the objects: attachments, shapes, poses,
    // body settings, and (given a step) drag.
    void prepare(float dt = 0);
    void step(float dt);

    // Which collider a hit on a collision object names (child index for compounds).
    ColliderState* collider_of(const btCollisionObject* object, int child) const;
    BodyState* body_of(const btCollisionObject* object) const;
    bool passes(const ColliderState& c, const QueryFilter& filter) const;

    // Closest hits; colliders the query starts inside are skipped.
    bool ray(const btVector3& from, const btVector3& to, const QueryFilter& filter, QueryHit& hit);
    // `allowed_penetration` lets the cast stop at a shallow overlap rather than
    // resolve it exactly, which is what makes a sweep cheap.
    bool sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
               const QueryFilter& filter, QueryHit& hit, float allowed_penetration = 0);

    ColliderState* state_of(const Collider& c) const;
    BodyState* state_of(const Rigidbody& rb) const;

private:
    void resolve_attachments();
    void queue_resolve(ColliderState& c);
    void unqueue(ColliderState& c);
    void attach(ColliderState& c, BodyState* body);
    BodyState* nearest_body(const ColliderState& c) const;
    void queue_subtree(const GameObject& object);
    void take_moves();
    void mark_moved(const GameObject& object);
    enum class Role { collider, body, other };
    static Role role_of(const Component& component);
    void place(ColliderState& c);
    void unplace(ColliderState& c);
    // Takes its own Bullet object out of the world (or the broadphase, for a static one).
    void leave_world(ColliderState& c);
    void rebuild_shape(ColliderState& c);
    void configure_body(BodyState& b);
    void sync_collider(ColliderState& c, bool moved);
    void remember_settings(const ColliderState& c);
    void sync_body(BodyState& b, float dt);
    void write_back(BodyState& b);
    void collect_contacts(std::vector<Event>& events);
    void deliver(std::vector<Event>& events);
    void end_contacts_of(ColliderState& c);
};

// Time spent inside Bullet's own calls (steps, rays, sweeps, contact tests),
// counted only while a benchmark sets `bullet_time` to a counter: the level
// frame benchmark compares a whole frame with its Bullet calls alone. Calls
// made from inside another (the wheel rays during a step) count once.
inline std::int64_t* bullet_time = nullptr;

class BulletCall {
public:
    BulletCall() {
        if (bullet_time && depth_++ == 0) start_ = std::chrono::steady_clock::now();
    }
    ~BulletCall() {
        if (bullet_time && --depth_ == 0)
            *bullet_time += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start_)
                                .count();
    }
    BulletCall(const BulletCall&) = delete;
    BulletCall& operator=(const BulletCall&) = delete;

private:
    static inline int depth_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// The Bullet body of a rigid body, once it is in the world (null before).
btRigidBody* bullet_body(Rigidbody& rigidbody);

} // namespace furrow::detail
