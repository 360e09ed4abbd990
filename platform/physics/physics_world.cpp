/*
 * Keeps a Bullet world in step with the game's colliders and rigid bodies, and turns Bullet's
 * contacts and query results back into game terms. Adding a component records its state and queues
 * work; prepare() then builds shapes, places them and carries changed settings and poses across.
 * step() runs prepare(), simulates, writes poses back to the objects, compares the contacts with
 * those of the step before and delivers the events. Solid colliders under a body become children
 * of its compound shape, while triggers, characters and colliders without a body get a collision
 * object of their own. Raycasts and sweeps run prepare() first when colliders are waiting to be
 * attached.
 */
#include "platform/physics/physics_world.h"

#include "platform/physics/bullet_world.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace furrow {
namespace detail {
namespace {

// Contact points further apart than this do not count as touching.
constexpr float touch_distance = 0.01f;
// Bullet needs finite rays.
constexpr float longest_query = 1.0e5f;

// Static colliders accept each group but their own, so two overlapping fences make no pair, while
// a moving or kinematic body still pairs with either.
constexpr int static_group = btBroadphaseProxy::StaticFilter;
constexpr int static_mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
constexpr int moving_group = btBroadphaseProxy::DefaultFilter;
constexpr int kinematic_group = btBroadphaseProxy::KinematicFilter;
constexpr int all_mask = btBroadphaseProxy::AllFilter;

// Destroying an object takes its children along, so an object counts as going when it or any
// ancestor is marked. deliver() relies on this to skip callbacks into a hierarchy that is on its
// way out.
bool doomed(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (o->is_destroying()) return true;
    return false;
}

Vec3 abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Two parts of one body never touch each other.
struct PairFilter : btOverlapFilterCallback {
    explicit PairFilter(const WorldImpl& w) : world(w) {}
    // Both sides must accept each other's group before the bodies are compared. A trigger on a
    // body has its own collision object, yet body_of() gives the same body for it as for the
    // compound, so a vehicle's trigger does not pair with the vehicle itself. Colliders without a
    // body give null, and null must not count as a shared body.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const BodyState* b0 = world.body_of(o0);
        return !b0 || b0 != world.body_of(o1);
    }
    const WorldImpl& world;
};

} // namespace

// Walks up to the root and combines poses on the way back. With a parent at (10, 0, 0) scaled by 2
// and not rotated, a child at local (1, 0, 0) ends at (12, 0, 0) and its scale is doubled. Scales
// multiply per axis, so the skew of a turned child under an unevenly scaled parent is not
// represented.
Pose world_pose(const GameObject& o) {
    const GameObject* parent = o.parent();
    if (!parent) return {o.local_position(), o.local_rotation(), o.local_scale()};
    const Pose up = world_pose(*parent);
    return {up.position + up.rotation * up.scale.scaled(o.local_position()),
            up.rotation * o.local_rotation(), up.scale.scaled(o.local_scale())};
}

// Compares the component's fields with those last built, so an untouched collider costs a few
// reads per step instead of a virtual call. The casts hold because add() sets the source from the
// exact class; a class derived from BoxCollider gets Source::other and is asked through shape().
bool ColliderWatch::unchanged() const {
    const Collider& c = *collider;
    if (c.is_trigger != trigger || !(c.center == spec.center)) return false;
    switch (source) {
    case Source::box:
        return static_cast<const BoxCollider&>(c).size == spec.size;
    case Source::sphere:
        return static_cast<const SphereCollider&>(c).radius == spec.radius;
    case Source::capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        return capsule.radius == spec.radius && capsule.height == spec.height &&
               capsule.direction == spec.direction;
    }
    case Source::other:
        break;
    }
    return c.shape() == spec;
}

// The centre is scaled first and then carried through the pose, while the rotation stays that of
// the object. With an unrotated object at (5, 0, 0) scaled by 2, a centre of (0, 1, 0) puts the
// shape at (5, 2, 0).
btTransform ColliderState::shape_transform(const Pose& pose) const {
    btTransform t = pose.transform();
    t.setOrigin(t(bt(spec.center.scaled(pose.scale))));
    return t;
}

namespace {
// The shape pool hands out slots of one size, so that size and alignment must cover each class
// rebuild_shape() can make. A new kind of shape there has to be added to both lists here.
constexpr std::size_t largest_shape =
    std::max({sizeof(btBoxShape), sizeof(btCylinderShape), sizeof(btSphereShape),
              sizeof(btCapsuleShape), sizeof(btCapsuleShapeX), sizeof(btCapsuleShapeZ)});
constexpr std::size_t shape_align =
    std::max({alignof(btBoxShape), alignof(btCylinderShape), alignof(btSphereShape),
              alignof(btCapsuleShape), alignof(btCapsuleShapeX), alignof(btCapsuleShapeZ)});
} // namespace

WorldImpl::WorldImpl(Engine& e)
    : engine(e), state_pool(sizeof(ColliderState), alignof(ColliderState)),
      shape_pool(largest_shape, shape_align),
      object_pool(sizeof(btCollisionObject), alignof(btCollisionObject)),
      moved_objects(&MovedObjects::of(e)) {
    world.setGravity(btVector3(0, PhysicsWorld::default_gravity, 0));
    // Static colliders are moved only through prepare(), which refreshes their boxes.
    world.setForceUpdateAllAabbs(false);
    // Bullet keeps a plain pointer to the filter, and the filter reads this object's states, so
    // the destructor takes it out of the pair cache before the states go.
    pair_filter = std::make_unique<PairFilter>(*this);
    world.getPairCache()->setOverlapFilterCallback(pair_filter.get());
    // What a static collider's leaf names once it has left: an object in no
    // world, whose entry no query or pair accepts.
    gone_proxy.m_clientObject = &gone_object;
    gone_proxy.m_collisionFilterGroup = 0;
    gone_proxy.m_collisionFilterMask = 0;
    gone_object.setBroadphaseHandle(&gone_proxy);
}

WorldImpl::~WorldImpl() {
    // Clearing the back pointers lets components outlive the world: a later remove() finds a null
    // state and returns. The waiting leaves are freed here too, while the broadphase that holds
    // them still exists.
    for (auto& c : colliders) {
        if (c->object) leave_world(*c);
        c->collider->state_ = nullptr;
    }
    flush_leaving();
    for (auto& b : bodies) {
        if (b->body->isInWorld()) world.removeRigidBody(b->body.get());
        b->rigidbody->state_ = nullptr;
    }
    world.getPairCache()->setOverlapFilterCallback(nullptr);
    // Bodies go before colliders, since their compounds still point at shapes the collider states
    // own.
    bodies.clear();
    colliders.clear();
}

ColliderState* WorldImpl::state_of(const Collider& c) const {
    return c.state_;
}
BodyState* WorldImpl::state_of(const Rigidbody& rb) const {
    return rb.state_;
}

// The user index tells which type the user pointer holds, so it must be checked before the cast. A
// collider with its own object, such as a trigger on a body, answers with the body it is attached
// to, which may be null.
BodyState* WorldImpl::body_of(const btCollisionObject* object) const {
    if (!object) return nullptr;
    if (object->getUserIndex() == user_body)
        return static_cast<BodyState*>(object->getUserPointer());
    if (object->getUserIndex() == user_collider)
        return static_cast<ColliderState*>(object->getUserPointer())->body;
    return nullptr;
}

// For a compound, the child number Bullet reports is a position in members, because
// configure_body() adds the children in that order. A number out of range falls back to the first
// member, and a body without members has no collider to name.
ColliderState* WorldImpl::collider_of(const btCollisionObject* object, int child) const {
    if (!object) return nullptr;
    if (object->getUserIndex() == user_collider)
        return static_cast<ColliderState*>(object->getUserPointer());
    if (object->getUserIndex() != user_body) return nullptr;
    const auto* b = static_cast<const BodyState*>(object->getUserPointer());
    if (b->members.empty()) return nullptr;
    if (child >= 0 && static_cast<std::size_t>(child) < b->members.size())
        return b->members[static_cast<std::size_t>(child)];
    return b->members.front();
}

// Settles the game's rules for one collider: triggers, ignored body, ignored object, then layer.
// An object on layer 3 needs bit 8 in the mask; a layer outside 0 to 31 matches no mask, which
// also keeps the shift in range.
bool WorldImpl::passes(const ColliderState& c, const QueryFilter& f) const {
    if (c.trigger && (!f.hit_triggers || f.solid_only)) return false;
    if (f.ignore_body && c.body == f.ignore_body) return false;
    if (c.object && c.object.get() == f.ignore) return false;
    const int layer = c.collider->game_object().layer();
    return layer >= 0 && layer < 32 && (f.layer_mask & (1 << layer)) != 0;
}

// ---------------------------------------------------------------- membership

void WorldImpl::add(Collider& c, bool character) {
    if (c.state_) return;
    auto state = make_pooled<ColliderState>(state_pool);
    state->collider = &c;
    // Ids rise and are not reused, and colliders and bodies draw from the same counter. The order
    // of members in a compound and the order of the two sides of a contact both come from them.
    state->id = next_id++;
    state->character = character;
    state->index = colliders.size();
    ColliderWatch watch;
    watch.collider = &c;
    // Read directly by class, without a call, for the common kinds.
    const std::type_info& type = typeid(c);
    watch.source = type == typeid(BoxCollider)       ? ColliderWatch::Source::box
                   : type == typeid(SphereCollider)  ? ColliderWatch::Source::sphere
                   : type == typeid(CapsuleCollider) ? ColliderWatch::Source::capsule
                                                     : ColliderWatch::Source::other;
    // Until it is built, its settings count as changed.
    watch.spec.kind = ShapeSpec::Kind::box;
    watch.spec.size = Vec3{-1, -1, -1};
    c.state_ = state.get();
    // No shape is made yet: the object may still be gaining components or a parent, and
    // resolve_attachments() reads all of that in one go.
    queue_resolve(*state);
    colliders.push_back(std::move(state));
    // watches runs parallel to colliders: the same index names the same collider in both, and
    // state->index repeats it. Each push, move and pop has to be done on both lists.
    watches.push_back(watch);
}

void WorldImpl::remove(Collider& c) {
    ColliderState* s = c.state_;
    if (!s) return;
    // Contacts end first, while the id still identifies the pairs. unplace() needs the body link
    // to find the member list, so it comes before attach() clears that link.
    end_contacts_of(*s);
    unplace(*s);
    if (s->body && s->shape) {
        // The body's compound still points at the shape until it is rebuilt.
        graveyard.push_back(std::move(s->shape));
    }
    // The queue holds plain pointers, so a waiting state must be taken out before it is freed.
    unqueue(*s);
    attach(*s, nullptr);
    c.state_ = nullptr;
    // The last entry fills the gap: nothing else moves.
    const std::size_t at = s->index;
    // Removing entry 1 of 5 moves entry 4 into place 1 and gives it that index. The assignment
    // frees the removed state, which is why its index was copied out beforehand and s is not read
    // again. When the entry is the last one, the pop below frees it.
    if (at + 1 != colliders.size()) {
        colliders[at] = std::move(colliders.back());
        watches[at] = watches.back();
        colliders[at]->index = at;
        ++entries_moved;
    }
    colliders.pop_back();
    watches.pop_back();
}

void WorldImpl::add(Rigidbody& rb) {
    if (rb.state_) return;
    auto state = std::make_unique<BodyState>();
    state->rigidbody = &rb;
    state->id = next_id++;
    state->compound = std::make_unique<btCompoundShape>();
    // Mass 1 and an empty compound are placeholders. The body stays out of the world until
    // configure_body() gives it its real mass, shape and group.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, state->compound.get());
    state->body = std::make_unique<btRigidBody>(info);
    state->body->setUserPointer(state.get());
    state->body->setUserIndex(user_body);
    state->body->setDamping(0, 0); // drag is ours, applied each step
    // Without this flag Bullet overwrites a body's gravity with the world's each time it is added,
    // which would undo use_gravity being off.
    state->body->setFlags(state->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    state->index = bodies.size();
    rb.state_ = state.get();
    bodies.push_back(std::move(state));
    // Colliders at and below its object may move with it from now on.
    queue_subtree(rb.game_object());
}

void WorldImpl::remove(Rigidbody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    // Extensions hear of it first, while the body is still whole and in the world, so they can let
    // go of it.
    for (std::size_t i = 0; i < extensions.size(); ++i)
        extensions[i]->body_leaving(*b);
    if (b->body->isInWorld()) world.removeRigidBody(b->body.get());
    // Its colliders stand still or join a body further up.
    while (!b->attached.empty()) {
        // attach() with null pops this entry off the list, which is what ends the loop. unplace()
        // has to run before it, because it finds the member list through c.body.
        ColliderState& c = *b->attached.back();
        unplace(c);
        attach(c, nullptr);
        // Already unplaced, so resolve_attachments() must not unplace it again, nor skip it when
        // its new body is null like the present one.
        c.resolved = false;
        queue_resolve(c);
    }
    // With the link gone, nearest_body() passes over this component when the queued colliders are
    // resolved, and finds the next body further up.
    rb.state_ = nullptr;
    const std::size_t at = b->index;
    if (at + 1 != bodies.size()) {
        bodies[at] = std::move(bodies.back());
        bodies[at]->index = at;
        ++entries_moved;
    }
    bodies.pop_back();
}

// Queuing twice is harmless, as a slot of 0 or more means the collider is already listed. The
// dirty flag also makes the next raycast or sphere cast run prepare() first.
void WorldImpl::queue_resolve(ColliderState& c) {
    if (c.queue_slot < 0) {
        c.queue_slot = static_cast<int>(unresolved.size());
        unresolved.push_back(&c);
    }
    topology_dirty = true;
}

void WorldImpl::unqueue(ColliderState& c) {
    if (c.queue_slot < 0) return;
    // Kept in queue order: a removal while queued is rare outside a teardown,
    // and a teardown removes the newest first as often as not.
    const auto at = static_cast<std::size_t>(c.queue_slot);
    if (at + 1 == unresolved.size()) {
        unresolved.pop_back();
    } else {
        unresolved[at] = unresolved.back();
        unresolved[at]->queue_slot = static_cast<int>(at);
        unresolved.pop_back();
        ++entries_moved;
    }
    c.queue_slot = -1;
}

// Updates only the link and the body's attached list, which holds triggers as well as solid parts;
// members and shapes are the business of place() and unplace(). The last entry fills the gap, so
// attached_slot must follow it.
void WorldImpl::attach(ColliderState& c, BodyState* body) {
    if (c.body == body) return;
    if (BodyState* old = c.body) {
        const std::size_t at = c.attached_slot;
        if (at + 1 != old->attached.size()) {
            old->attached[at] = old->attached.back();
            old->attached[at]->attached_slot = at;
            ++entries_moved;
        }
        old->attached.pop_back();
    }
    c.body = body;
    if (body) {
        c.attached_slot = body->attached.size();
        body->attached.push_back(&c);
    }
}

// Starts at the collider's own object and climbs, so the nearest body wins. A Rigidbody that is
// being destroyed or has no state is passed over. Character capsules stay unattached even under a
// body.
BodyState* WorldImpl::nearest_body(const ColliderState& c) const {
    if (c.character) return nullptr;
    for (const GameObject* o = &c.collider->game_object(); o; o = o->parent())
        for (const auto& component : o->components())
            if (const auto* rb = component_cast<const Rigidbody>(component.get());
                rb && !component->is_destroying() && rb->state_)
                return rb->state_;
    return nullptr;
}

// Descends past other bodies below this one too. That costs little, since resolve_attachments()
// leaves a collider alone when its nearest body turns out to be the same.
void WorldImpl::queue_subtree(const GameObject& o) {
    for (const auto& component : o.components())
        if (role_of(*component) == Role::collider)
            if (auto* c = static_cast<const Collider*>(component.get()); c->state_)
                queue_resolve(*c->state_);
    for (const auto& child : o.children())
        queue_subtree(*child);
}

// Called when a collider leaves, as no later comparison of contacts could report the pair. Only
// trigger pairs have an exit event; it waits in pending_exits until the next step delivers it.
// Erasing keeps the remaining pairs in order, which collect_contacts() needs.
void WorldImpl::end_contacts_of(ColliderState& s) {
    std::erase_if(contacts, [&](const ContactPair& p) {
        if (p.a != s.id && p.b != s.id) return false;
        if (p.trigger)
            pending_exits.push_back({Event::Kind::trigger_exit, p.first, p.second, {}, {}, {}, {}});
        return true;
    });
}

// ---------------------------------------------------------------- placing

void WorldImpl::rebuild_shape(ColliderState& c) {
    const ShapeSpec& s = c.spec;
    // A mirrored object has negative scale, but Bullet's sizes must be positive.
    const Vec3 scale = abs(c.scale);
    Pooled<btCollisionShape> shape;
    switch (s.kind) {
    case ShapeSpec::Kind::box: {
        Vec3 half = abs(s.size.scaled(scale)) * 0.5f;
        // A side scaled to nothing keeps a half size of 0.001, so the shape has some volume: size
        // 1 scaled by (2, 0, 2) gives halves (1, 0.001, 1). The margin below then becomes 0.0005,
        // while a unit cube, with halves of 0.5, gets the full 0.04.
        half = {std::max(half.x, 1e-3f), std::max(half.y, 1e-3f), std::max(half.z, 1e-3f)};
        auto box = make_pooled<btBoxShape>(shape_pool, bt(half));
        // Thin boxes (a flat field patch) need a margin smaller than themselves.
        box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
        shape = std::move(box);
        break;
    }
    case ShapeSpec::Kind::cylinder: {
        Vec3 half = abs(s.size.scaled(scale)) * 0.5f;
        half = {std::max(half.x, 1e-3f), std::max(half.y, 1e-3f), std::max(half.z, 1e-3f)};
        shape = make_pooled<btCylinderShape>(shape_pool, bt(half));
        break;
    }
    case ShapeSpec::Kind::sphere:
        // A sphere cannot be stretched, so it takes the largest of the three scales: radius 0.5 at
        // scale (1, 3, 2) becomes 1.5.
        shape = make_pooled<btSphereShape>(
            shape_pool, std::max(1e-3f, s.radius * std::max({scale.x, scale.y, scale.z})));
        break;
    case ShapeSpec::Kind::capsule: {
        const ScaledCapsule capsule = scaled_capsule(s, scale);
        if (capsule.axis == 0)
            shape = make_pooled<btCapsuleShapeX>(shape_pool, capsule.radius, capsule.straight);
        else if (capsule.axis == 2)
            shape = make_pooled<btCapsuleShapeZ>(shape_pool, capsule.radius, capsule.straight);
        else
            shape = make_pooled<btCapsuleShape>(shape_pool, capsule.radius, capsule.straight);
        break;
    }
    }
    // A body's compound may still point at the old shape. It is kept in the graveyard until the
    // end of prepare(), by when sync_body() has rebuilt the compound.
    if (c.shape) graveyard.push_back(std::move(c.shape));
    c.shape = std::move(shape);
}

void WorldImpl::place(ColliderState& c) {
    // A solid part of a body gets no collision object; it is listed as a member, and
    // configure_body() builds the compound from that list. Sorting by id keeps the child order the
    // same whatever order the parts were placed in.
    if (!c.trigger && !c.character && c.body) {
        auto& m = c.body->members;
        m.insert(std::upper_bound(
                     m.begin(), m.end(), &c,
                     [](const ColliderState* x, const ColliderState* y) { return x->id < y->id; }),
                 &c);
        c.body->shape_dirty = true;
        return;
    }
    // What is left stands on its own: a character or a trigger on a body moves as a kinematic
    // object, anything else is static.
    const bool moving = c.character || c.body;
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (moving) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape.get());
        // Allocated on its own because the object pool's slots are sized for a plain
        // btCollisionObject, and a btRigidBody is larger.
        c.object = Pooled<btCollisionObject>(new btRigidBody(info));
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        c.object = make_pooled<btCollisionObject>(object_pool);
        c.object->setCollisionShape(c.shape.get());
    }
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    // Bullet skips a pair when both sides sleep. A moving trigger is therefore kept awake so that
    // it still meets static colliders, while a static one sleeps and is tested against whatever is
    // awake.
    c.object->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.object->setUserPointer(&c);
    c.object->setUserIndex(user_collider);
    const btTransform t = c.shape_transform(c.synced);
    c.object->setWorldTransform(t);
    // Both transforms get the same pose, so Bullet sees a kinematic object that has not moved and
    // derives no velocity from its being placed.
    c.object->setInterpolationWorldTransform(t);
    if (moving) {
        world.addRigidBody(static_cast<btRigidBody*>(c.object.get()), kinematic_group, all_mask);
        return;
    }
    // A static collider goes into the broadphase alone, not into Bullet's list of
    // objects: every step walks that list several times over, and a farm's rocks
    // and fences would make each step pay for all of them. Pairs, rays and sweeps
    // find it through the broadphase as before.
    // Room for its leaving is made now: a teardown takes thousands at once, and
    // a list growing then moves itself again and again through a heap of freed
    // objects.
    if (++statics_placed > leaving.capacity())
        leaving.reserve(std::max<std::size_t>(statics_placed, 2 * leaving.capacity()));
    btVector3 low, high;
    c.shape->getAabb(t, low, high);
    c.object->setBroadphaseHandle(broadphase.createProxy(low, high, c.shape->getShapeType(),
                                                         c.object.get(), static_group, static_mask,
                                                         &dispatcher));
    world.updateSingleAabb(c.object.get()); // with Bullet's contact margin, as for the rest
}

void WorldImpl::leave_world(ColliderState& c) {
    // Takes a collider's own object out of the world so that it can be destroyed straight after.
    // Moving objects leave through Bullet; static ones were put into the broadphase by hand in
    // place() and have to be taken out by hand.
    btCollisionObject& object = *c.object;
    if (btRigidBody::upcast(&object)) { // moving: in Bullet's list
        world.removeCollisionObject(&object);
        return;
    }
    auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
    if (!proxy) return;
    --statics_placed;
    // Taking a leaf out of Bullet's tree walks up the tree each time; a level
    // torn down takes thousands at once. So a static collider leaves every
    // pair, ray and sweep now, and its leaf goes with the others at the end
    // of the frame. Everything else goes now, while it is still in the cache:
    // the collision object (the leaf's entry names a stand-in until then and
    // matches no filter group) and the entry's place in its stage's list.
    // Left for the end of the frame, a farm's worth of them would be read
    // again from memory.
    world.getPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
    proxy->m_collisionFilterGroup = 0;
    proxy->m_collisionFilterMask = 0;
    proxy->m_clientObject = &gone_object;
    // Off its stage's list, so the broadphase never moves it to another tree.
    btDbvtProxy*& list = broadphase.m_stageRoots[proxy->stage];
    // links[0] is the entry before and links[1] the one after. An entry with none before it is the
    // head, so the list's root has to move on to the next. flush_leaving() depends on this: its
    // rebuild walks the list and must not meet a proxy it has just freed.
    if (proxy->links[0])
        proxy->links[0]->links[1] = proxy->links[1];
    else
        list = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->links[0] = proxy->links[1] = nullptr;
    // STAGECOUNT marks the entries in the tree of things that stand still. flush_leaving() weighs
    // this count against the size of that tree.
    if (proxy->stage == btDbvtBroadphase::STAGECOUNT) ++leaving_fixed;
    object.setBroadphaseHandle(nullptr);
    leaving.push_back(proxy);
}

void WorldImpl::free_nodes(btDbvt& tree) {
    // Breadth first, each node's children fetched as it is reached and freed
    // a level later. The tree's own clear() frees depth first, waiting on one
    // cold node after another, and leaves the tree's count of leaves as it was.
    std::vector<btDbvtNode*>& queue = node_queue;
    // The queue is a list kept between calls, so its storage is used again rather than allocated
    // for each tree.
    queue.clear();
    if (tree.m_root) queue.push_back(tree.m_root);
    for (std::size_t i = 0; i < queue.size(); ++i) {
        btDbvtNode* node = queue[i];
        if (node->isinternal()) {
            __builtin_prefetch(node->childs[0]);
            __builtin_prefetch(node->childs[1]);
            queue.push_back(node->childs[0]);
            queue.push_back(node->childs[1]);
        }
        // Both child pointers are in the queue by now, so nothing reads this node again.
        btAlignedFree(node);
    }
    // The root is cleared first, or clear() would free the same nodes a second time.
    tree.m_root = nullptr;
    tree.clear(); // its spare node and search state
    tree.m_leaves = 0;
}

void WorldImpl::flush_leaving() {
    if (leaving.empty()) return;
    // Frees the leaves that leave_world() left behind. Set 1 is the tree of entries at rest, set 0
    // the tree of those that moved lately.
    btDbvt& fixed = broadphase.m_sets[1];
    constexpr int fixed_stage = btDbvtBroadphase::STAGECOUNT;
    // Many at once: the tree of colliders that stand still is built again
    // from those that stay, which costs those that stay, not those that go.
    const bool rebuild =
        leaving_fixed >= 64 && leaving_fixed * 4 >= static_cast<std::size_t>(fixed.m_leaves);
    // Rebuilding needs at least 64 leaves going and a quarter of the tree. With 100 going out of
    // 300, 400 is at least 300 and the tree is rebuilt; out of 500 it is not, and each leaf is
    // removed singly.
    for (btDbvtProxy* proxy : leaving) {
        const bool in_fixed = proxy->stage == fixed_stage;
        // A leaf of the fixed tree goes with the tree below, which never reads the proxy.
        if (!rebuild || !in_fixed) broadphase.m_sets[in_fixed ? 1 : 0].remove(proxy->leaf);
        // The proxy was made in Bullet's aligned memory, so it is destroyed and freed in two steps
        // instead of with delete.
        proxy->~btDbvtProxy();
        btAlignedFree(proxy);
    }
    if (rebuild) {
        free_nodes(fixed);
        // Only those that stay are still linked here. Their old leaves were freed with the tree,
        // so each must be given its new one.
        for (btDbvtProxy* p = broadphase.m_stageRoots[fixed_stage]; p; p = p->links[1])
            p->leaf = fixed.insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
        // Leaves put in one after another can make a lopsided tree; this arranges it again for
        // short searches.
        fixed.optimizeTopDown();
    }
    // Bullet sets this itself when it destroys a proxy, a call that was bypassed here, so that its
    // next pass cleans up the pair cache.
    broadphase.m_needcleanup = true;
    leaving.clear();
    leaving_fixed = 0;
}

void WorldImpl::unplace(ColliderState& c) {
    // Undoes place() but keeps the shape, which can be placed again under another body. The body's
    // old compound goes on holding the child until configure_body() rebuilds it, so child_index is
    // reset to stop updates through a stale number.
    if (c.object) {
        leave_world(c);
        c.object.reset();
    } else if (c.body) {
        auto& m = c.body->members;
        if (std::erase(m, &c)) c.body->shape_dirty = true;
        c.child_index = -1;
    }
}

void WorldImpl::resolve_attachments() {
    // In queue order; resolving queues nothing new.
    for (std::size_t i = 0; i < unresolved.size(); ++i) {
        ColliderState& c = *unresolved[i];
        c.queue_slot = -1;
        BodyState* body = nearest_body(c);
        // Already placed under the right body. This is the common case after queue_subtree(),
        // which queues more than it must.
        if (c.resolved && body == c.body) continue;
        // Has to precede attach(): a solid part is taken out of the old body's members through
        // c.body.
        if (c.resolved) unplace(c);
        attach(c, body);
        // Built on the first pass only. A collider that merely changes body keeps its shape, and
        // later changes of settings or scale go through sync_collider().
        if (!c.shape) {
            c.synced = world_pose(c.collider->game_object());
            c.spec = c.collider->shape();
            c.scale = c.synced.scale;
            c.trigger = c.collider->is_trigger;
            remember_settings(c);
            rebuild_shape(c);
        }
        place(c);
        c.resolved = true;
    }
    unresolved.clear();
    topology_dirty = false;
}

void WorldImpl::configure_body(BodyState& b) {
    Rigidbody& rb = *b.rigidbody;
    // Bullet reads a mass of 0 as immovable, so a zero or negative setting becomes a very light
    // body instead.
    const float mass = std::max(rb.mass, 1e-4f);
    const bool kinematic = rb.is_kinematic;
    const bool gravity = rb.use_gravity;
    const bool settings_changed =
        mass != b.mass || kinematic != b.kinematic || gravity != b.gravity;
    if (!settings_changed && !b.shape_dirty && b.body->isInWorld()) return;

    btRigidBody& body = *b.body;
    // Bullet files a body by its flags and group when it is added, and keeps pair data made for
    // its old shape. The body therefore leaves before anything changes and is added again at the
    // end.
    if (body.isInWorld()) world.removeRigidBody(&body);
    if (b.shape_dirty) {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
        for (std::size_t i = 0; i < b.members.size(); ++i) {
            ColliderState& m = *b.members[i];
            // The child number must equal the position in members, as collider_of() turns one into
            // the other.
            m.child_index = static_cast<int>(i);
            compound->addChildShape(m.local, m.shape.get());
        }
        // The body is pointed at the new compound before the assignment below frees the old one.
        body.setCollisionShape(compound.get());
        b.compound = std::move(compound);
        b.shape_dirty = false;
    }
    btVector3 inertia(0, 0, 0);
    // A body without colliders has no extent to work from, so it turns like a solid ball of radius
    // 1, with two fifths of its mass on each axis: mass 10 gives 4. A kinematic body keeps zero
    // inertia.
    if (!kinematic) {
        if (b.members.empty())
            inertia = btVector3(1, 1, 1) * (0.4f * mass);
        else
            b.compound->calculateLocalInertia(mass, inertia);
    }
    // A mass of 0 makes Bullet set the static flag, so the flags are worked out after this call.
    // The gravity below also depends on it, because Bullet stores gravity as a force computed from
    // the mass.
    body.setMassProps(kinematic ? 0 : mass, inertia);
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setGravity(gravity && !kinematic ? world.getGravity() : btVector3(0, 0, 0));
    // Speed left from its time as a dynamic body must not remain, and a kinematic body has to stay
    // awake to push what it meets. A dynamic one is woken so that new settings take effect on a
    // body at rest.
    if (kinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    b.mass = mass;
    b.kinematic = kinematic;
    b.gravity = gravity;
    world.addRigidBody(&body, kinematic ? kinematic_group : moving_group, all_mask);
}

// ---------------------------------------------------------------- syncing

void WorldImpl::remember_settings(const ColliderState& c) {
    // unchanged() compares against this copy, so it must be refreshed whenever c.spec or c.trigger
    // is. Otherwise the collider would be treated as changed at each step.
    ColliderWatch& w = watches[c.index];
    w.spec = c.spec;
    w.trigger = c.trigger;
}

// Takes one of three ways: a new shape, scale or trigger setting places the collider afresh; one
// with its own object just gets the new pose; a solid part of a body has its place within the body
// worked out again.
void WorldImpl::sync_collider(ColliderState& c, bool moved) {
    const ShapeSpec spec = c.collider->shape();
    const bool trigger = c.collider->is_trigger;
    // Switching is_trigger counts as a new shape because place() treats the two kinds differently:
    // a solid part of a body lives in the compound, a trigger gets its own object.
    const bool reshaped = !(spec == c.spec) || trigger != c.trigger;
    Pose pose = c.synced; // still right unless its object moved
    if (moved) {
        pose = world_pose(c.collider->game_object());
        ++poses_read;
    }
    if (reshaped || !(pose.scale == c.scale)) {
        unplace(c);
        c.spec = spec;
        c.scale = pose.scale;
        c.trigger = trigger;
        c.synced = pose;
        remember_settings(c);
        rebuild_shape(c);
        place(c);
        // A part of a body goes on to work out its place in the body anew.
        if (c.object || !c.body) return;
    } else if (c.object) {
        if (pose == c.synced) return;
        c.synced = pose;
        const btTransform t = c.shape_transform(pose);
        // Setting both transforms moves a trigger or character without giving it a velocity. Its
        // box in the broadphase has to be refreshed by hand, as the world does not do so for
        // static objects.
        c.object->setWorldTransform(t);
        c.object->setInterpolationWorldTransform(t);
        world.updateSingleAabb(c.object.get());
        return;
    }
    if (!c.body) return;
    // A solid part of a body: keep its place within the body.
    if (!moved && !reshaped && !c.body->shape_dirty) return;
    c.synced = pose;
    // For a part on a child object, the world pose is taken back into the body's space: a body at
    // (10, 0, 0) and a part at (12, 0, 0), neither turned, give (2, 0, 0). A part on the body's
    // own object needs just its scaled centre, which avoids rounding from the way there and back.
    const Pose body_pose = world_pose(c.body->rigidbody->game_object());
    btTransform local = c.shape_transform(pose);
    if (&c.collider->game_object() != &c.body->rigidbody->game_object())
        local = body_pose.transform().inverse() * local;
    else
        local = btTransform(btQuaternion::getIdentity(), bt(spec.center.scaled(pose.scale)));
    if (local == c.local) return;
    // If the compound is waiting to be rebuilt, configure_body() picks this value up then.
    // Otherwise the child is changed in place, which spares the body from leaving the world.
    c.local = local;
    if (c.child_index >= 0 && !c.body->shape_dirty)
        c.body->compound->updateChildTransform(c.child_index, local, true);
}

void WorldImpl::sync_body(BodyState& b, float dt) {
    // Comes first so that the body has its current shape and is in the world before its box is
    // updated below.
    configure_body(b);
    btRigidBody& body = *b.body;
    Pose pose = b.synced;
    if (b.moved) {
        b.moved = false;
        pose = world_pose(b.rigidbody->game_object());
        ++poses_read;
    }
    // write_back() stores the pose it wrote, so a difference here means something other than the
    // simulation moved the object.
    if (!(pose == b.synced)) {
        // Code moved the object: the body goes with it.
        b.synced = pose;
        const btTransform t = pose.transform();
        body.setWorldTransform(t);
        // A kinematic body keeps its previous pose as the interpolation pose, so
        // Bullet gives it the velocity of the move and it pushes what it meets.
        if (!b.kinematic) body.setInterpolationWorldTransform(t);
        body.activate(true);
        world.updateSingleAabb(&body);
    }
    // With no time to pass only the poses are carried over; otherwise a prepare() made for a query
    // would slow bodies down.
    if (b.kinematic || dt <= 0) return;
    Rigidbody& rb = *b.rigidbody;
    // Drag takes a share of the speed: drag 2 over 0.02 seconds keeps 0.96 of it. The floor at
    // zero stops a large drag from reversing the motion, as drag 60 would otherwise give -0.2.
    const float keep = std::max(0.0f, 1.0f - rb.drag * dt);
    const float keep_turning = std::max(0.0f, 1.0f - rb.angular_drag * dt);
    if (keep != 1.0f) body.setLinearVelocity(body.getLinearVelocity() * keep);
    if (keep_turning != 1.0f) body.setAngularVelocity(body.getAngularVelocity() * keep_turning);
    // By the time contacts are read the solver has already changed the speeds, so the speeds
    // before impact are kept for the collision events.
    b.linear_before = body.getLinearVelocity();
    b.angular_before = body.getAngularVelocity();
}

WorldImpl::Role WorldImpl::role_of(const Component& component) {
    return component_cast<Collider>(&component)    ? Role::collider
           : component_cast<Rigidbody>(&component) ? Role::body
                                                   : Role::other;
}

void WorldImpl::mark_moved(const GameObject& o) {
    // The whole subtree is marked, since a child's world pose follows from its parents'. This only
    // sets flags and queues; the poses are read later in prepare(), once per object even if it was
    // listed twice.
    for (const auto& component : o.components()) {
        switch (role_of(*component)) {
        case Role::collider:
            if (auto* c = static_cast<const Collider*>(component.get()); c->state_) {
                ColliderState& s = *c->state_;
                watches[s.index].moved = true;
                // Moving lists a new parent too: it may carry the collider on another body.
                if (s.resolved && s.queue_slot < 0 && nearest_body(s) != s.body) queue_resolve(s);
            }
            break;
        case Role::body:
            if (auto* rb = static_cast<const Rigidbody*>(component.get()); rb->state_)
                rb->state_->moved = true;
            break;
        case Role::other:
            break;
        }
    }
    for (const auto& child : o.children())
        mark_moved(*child);
}

void WorldImpl::take_moves() {
    moved_objects->take_roots(moved_roots);
    for (const GameObject* o : moved_roots)
        mark_moved(*o);
}

// The order matters. Moves are taken first because they can queue colliders for a new body;
// attachments are resolved next because they dirty compounds; colliders are synced before bodies,
// so that configure_body() finds each part's place ready. The graveyard is emptied last, when no
// compound refers to the old shapes any more.
void WorldImpl::prepare(float dt) {
    flush_leaving();
    take_moves();
    if (topology_dirty) resolve_attachments();
    // Parts of a body whose compound is rebuilt take their places again.
    for (auto& b : bodies)
        if (b->shape_dirty)
            for (const ColliderState* m : b->members)
                watches[m->index].replace = true;
    // Every collider's settings are looked at each step, so fetch them a few
    // colliders ahead; the watches themselves lie side by side.
    const std::size_t n = watches.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 8 < n) {
            const Collider* ahead = watches[i + 8].collider;
            __builtin_prefetch(&ahead->is_trigger);
            // Reaches for the end of the component, where a box keeps its size, which may lie on
            // another cache line than the trigger flag. A prefetch is only a hint, so an address
            // past a smaller collider does no harm.
            __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(BoxCollider) - 1);
        }
        ColliderWatch& w = watches[i];
        if (!w.moved && !w.replace && w.unchanged()) continue;
        const bool moved = w.moved;
        // The flags are cleared before syncing, with moved copied out first because
        // sync_collider() reads a new world pose only when told to.
        w.moved = w.replace = false;
        sync_collider(*colliders[i], moved);
    }
    for (auto& b : bodies)
        sync_body(*b, dt);
    graveyard.clear();
}

void WorldImpl::write_back(BodyState& b) {
    // A sleeping body has not moved, so its object is left alone. A kinematic body follows its
    // object and not the other way round.
    if (b.kinematic || !b.body->isActive()) return;
    GameObject& o = b.rigidbody->game_object();
    const btTransform& t = b.body->getWorldTransform();
    o.set_position_and_rotation(vec(t.getOrigin()), quat(t.getRotation()).normalized());
    // Read back from the object rather than copied from Bullet, because going through the parents'
    // poses can round the numbers. A plain copy could differ at the next sync_body(), which would
    // take that for a move by code and wake the body.
    b.synced = world_pose(o);
}

void WorldImpl::step(float dt) {
    prepare(dt);
    for (std::size_t i = 0; i < extensions.size(); ++i)
        extensions[i]->pre_step(dt);

    {
        const BulletCall timed;
        // Zero substeps makes Bullet advance once by exactly dt, without its own clock or
        // interpolation between steps.
        world.stepSimulation(dt, 0, dt);
    }

    // Poses are written before events are delivered, so callbacks see the objects where the step
    // left them.
    for (auto& b : bodies)
        write_back(*b);
    for (std::size_t i = 0; i < extensions.size(); ++i)
        extensions[i]->post_step();

    // The lists are kept from step to step, so a step allocates nothing once
    // they have reached their size.
    // A callback that steps the world again (rare) gets lists of its own.
    std::vector<Event> own;
    std::vector<Event>& events = delivering ? own : step_events;
    events.clear();
    // Exits of colliders removed since the last step come first. The swap leaves an empty list
    // behind, so removals made inside callbacks collect there for the next step.
    events.swap(pending_exits);
    collect_contacts(events);
    deliver(events);
    events.clear();
}

// ---------------------------------------------------------------- contacts

void WorldImpl::collect_contacts(std::vector<Event>& events) {
    // Builds the sorted list of touching pairs and walks it side by side with the pairs of the
    // last step. What appears in only one of the two becomes an enter or an exit.
    touches.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > touch_distance) continue;
            ColliderState* c0 = collider_of(o0, pt.m_index0);
            ColliderState* c1 = collider_of(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool trigger = c0->trigger || c1->trigger;
            if (!trigger) {
                // Collisions need a body that physics moves; the character
                // capsule reports its own hits from Move().
                if (c0->character || c1->character) continue;
                // A collider with its own object is not part of the simulated body, so it does not
                // count as dynamic. Two solids that are each static or kinematic raise no
                // collision event.
                const bool dynamic0 = c0->body && !c0->body->kinematic && !c0->object;
                const bool dynamic1 = c1->body && !c1->body->kinematic && !c1->object;
                if (!dynamic0 && !dynamic1) continue;
            }
            // The older collider goes first, so a pair looks the same whichever way round Bullet
            // holds it. Bullet's normal points from its second body to its first, which suits
            // first as it stands and has to be turned round when the two are swapped.
            const bool flip = c1->id < c0->id;
            Touch t;
            t.first = flip ? c1 : c0;
            t.second = flip ? c0 : c1;
            t.a = t.first->id;
            t.b = t.second->id;
            t.trigger = trigger;
            t.point = vec(pt.getPositionWorldOnB());
            t.normal = vec(flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
            t.order = static_cast<std::uint32_t>(touches.size());
            touches.push_back(t);
            break; // one point per manifold is enough to know the pair touches
        }
    }
    // In manifold order among equal pairs, so the first found stands.
    std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
        return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.order < y.order;
    });
    // One pair can come up in several manifolds but must enter once.
    touches.erase(
        std::unique(touches.begin(), touches.end(),
                    [](const Touch& x, const Touch& y) { return x.a == y.a && x.b == y.b; }),
        touches.end());

    // Speed of the body's surface at a point: its linear speed plus the turn rate crossed with the
    // arm from the centre of mass. Turning at (0, 2, 0) with an arm of (1, 0, 0) adds (0, 0, -2).
    // Static and kinematic sides count as standing still.
    auto velocity_at = [](const ColliderState* s, Vec3 point) -> Vec3 {
        if (!s->body || s->body->kinematic) return {};
        const BodyState& b = *s->body;
        const btVector3 arm = bt(point) - b.body->getCenterOfMassPosition();
        return vec(b.linear_before + b.angular_before.cross(arm));
    };
    auto exit = [&](const ContactPair& p) {
        if (p.trigger)
            events.push_back({Event::Kind::trigger_exit, p.first, p.second, {}, {}, {}, {}});
    };

    std::vector<Event>& enters = step_enters;
    enters.clear();
    next_contacts.clear();
    std::size_t k = 0;
    // Both lists are sorted by pair. Say (1, 4) and (2, 3) were known and (1, 4) and (2, 5) touch
    // now: (1, 4) is carried over, (2, 3) is passed and exits, and (2, 5) finds nothing left to
    // match and enters.
    for (const Touch& t : touches) {
        while (k < contacts.size() && !t.before(contacts[k]) && t.after(contacts[k]))
            exit(contacts[k++]);
        if (k < contacts.size() && !t.before(contacts[k])) {
            // Known pair. One that changed kind (a collider became a trigger) starts over.
            ContactPair& known = contacts[k++];
            if (known.trigger == t.trigger) {
                next_contacts.push_back(std::move(known));
                continue;
            }
            // Reports an exit if the pair was a trigger pair, then falls through to be entered as
            // its new kind.
            exit(known);
        }
        ContactPair p;
        p.a = t.a;
        p.b = t.b;
        p.first = t.first->collider;
        p.second = t.second->collider;
        p.trigger = t.trigger;
        enters.push_back({t.trigger ? Event::Kind::trigger_enter : Event::Kind::collision_enter,
                          p.first, p.second, t.point, t.normal, velocity_at(t.first, t.point),
                          velocity_at(t.second, t.point)});
        next_contacts.push_back(std::move(p));
    }
    while (k < contacts.size())
        exit(contacts[k++]);
    // The new list was filled in the order of the touches, so it is already sorted for the next
    // step's walk.
    std::swap(contacts, next_contacts);
    // Enters are added after the exits, so within a step a component hears that it left one
    // collider before it hears of the next.
    for (auto& e : enters)
        events.push_back(std::move(e));
    enters.clear();
}

void WorldImpl::deliver(std::vector<Event>& events) {
    std::vector<Ref<Component>> own;
    std::vector<Ref<Component>>& targets = delivering ? own : delivery_targets;
    // Puts back the flag's earlier value instead of false. After a nested delivery the outer one
    // is still running, and its lists must stay out of reach of a further step.
    struct Delivering {
        bool& flag;
        const bool was = flag;
        ~Delivering() { flag = was; }
    } guard{delivering};
    delivering = true;
    for (const Event& e : events) {
        const bool entering = e.kind != Event::Kind::trigger_exit;
        for (int side = 0; side < 2; ++side) {
            // Asked again before each callback, because the one before may have destroyed or
            // disabled either side. An exit still goes out for a collider that is merely disabled,
            // so that whoever counted it in can count it out.
            auto usable = [&]() {
                Collider* a = e.a.get();
                Collider* b = e.b.get();
                if (!a || !b) return false;
                if (doomed(a->game_object()) || doomed(b->game_object())) return false;
                // An enter is void once either side has left the world.
                return !entering || (a->state_ && b->state_);
            };
            if (!usable()) break;
            Collider& self = side == 0 ? *e.a : *e.b;
            // The components are copied as references first: a callback may add or remove
            // components, which would upset a loop over the object's own list.
            targets.clear();
            for (const auto& c : self.game_object().components())
                targets.emplace_back(c.get());
            // The body's object hears of contacts on its child colliders too. If the collider sits
            // on that same object it is skipped, or each component would be called twice.
            if (Rigidbody* rb = self.attached_rigidbody();
                rb && &rb->game_object() != &self.game_object())
                for (const auto& c : rb->game_object().components())
                    targets.emplace_back(c.get());
            for (const Ref<Component>& ref : targets) {
                Component* target = ref.get();
                if (!target || !target->is_active_and_enabled() || !usable()) continue;
                Collider& other = side == 0 ? *e.b : *e.a;
                switch (e.kind) {
                case Event::Kind::trigger_enter:
                    target->OnTriggerEnter(other);
                    break;
                case Event::Kind::trigger_exit:
                    target->OnTriggerExit(other);
                    break;
                case Event::Kind::collision_enter: {
                    Collision collision;
                    collision.collider = &other;
                    collision.point = e.point;
                    // Each side gets its own view. If the first falls at (0, -5, 0) onto a still
                    // floor, it sees the floor come at (0, 5, 0), while the floor sees (0, -5, 0);
                    // the normal is turned round in the same way.
                    collision.normal = side == 0 ? e.normal : -e.normal;
                    collision.relative_velocity =
                        side == 0 ? e.velocity_b - e.velocity_a : e.velocity_a - e.velocity_b;
                    target->OnCollisionEnter(collision);
                    break;
                }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- queries

namespace {

// Whether a query looks at a collision object at all: decided on the
// broadphase entry, before any shape is tested.
bool wanted(const WorldImpl& world, const QueryFilter& filter, const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == filter.ignore) return false;
    // A compound holds parts on different layers, so here it can be refused only as the ignored
    // body. The hit callbacks test the part that was struck.
    if (object->getUserIndex() == user_body)
        return static_cast<const BodyState*>(object->getUserPointer()) != filter.ignore_body;
    // An object that is neither kind gets through here but yields no collider, so
    // addSingleResult() drops it.
    if (object->getUserIndex() != user_collider) return true;
    return world.passes(*static_cast<const ColliderState*>(object->getUserPointer()), filter);
}

struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(const WorldImpl& w, const QueryFilter& f) : world(w), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return RayResultCallback::needsCollision(proxy) && wanted(world, filter, proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        // For a compound Bullet passes the child's number in the triangle index; without that
        // information -1 is used.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* c = world.collider_of(r.m_collisionObject, child);
        // A ray that starts inside a shape does not hit it.
        if (!c || !world.passes(*c, filter) || r.m_hitFraction <= 0) return m_closestHitFraction;
        // Lowering the closest fraction makes Bullet pass over anything further away, so the hit
        // left at the end is the nearest.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit.collider = c;
        hit.fraction = r.m_hitFraction;
        hit.normal = normal_in_world
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    const WorldImpl& world;
    const QueryFilter& filter;
    QueryHit hit;
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const WorldImpl& w, const QueryFilter& f, btVector3 motion)
        : world(w), filter(f), direction(motion.safeNormalize()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ConvexResultCallback::needsCollision(proxy) && wanted(world, filter, proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normal_in_world) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* c = world.collider_of(r.m_hitCollisionObject, child);
        if (!c || !world.passes(*c, filter)) return m_closestHitFraction;
        const btVector3 normal =
            normal_in_world
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Standing on a floor with normal (0, 1, 0), a move along (1, 0, 0) gives 0 and is let
        // through, while a move down gives -1 and is a hit even at fraction 0. Without this a
        // character touching the floor could not slide over it.
        if (skip_receding) {
            // Moving away from (or along) a surface we already touch is free.
            if (normal.dot(direction) >= -1e-4f) return m_closestHitFraction;
        } else if (r.m_hitFraction <= 0) {
            return m_closestHitFraction; // overlapping at the start
        }
        m_closestHitFraction = r.m_hitFraction;
        hit.collider = c;
        hit.fraction = r.m_hitFraction;
        hit.normal = normal;
        hit.point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
    const WorldImpl& world;
    const QueryFilter& filter;
    btVector3 direction;
    bool skip_receding = false;
    QueryHit hit;
};

// A ray through the broadphase. Boxes (and the flat boxes that stand for
// planes) get an exact slab test of their own; other shapes Bullet's test.
struct RayWalk : btBroadphaseRayCallback {
    RayWalk(const btVector3& f, const btVector3& t, RayCallback& c) : from(f), to(t), cb(c) {
        btVector3 dir = to - from;
        const btScalar length = dir.length();
        if (length > 0) dir /= length;
        for (int i = 0; i < 3; ++i) {
            // The tree walk multiplies by the inverse direction, so an axis the ray does not move
            // along gets a very large number in place of a division by zero.
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (cb.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            box(*object, static_cast<const btBoxShape&>(*shape));
        } else {
            const btTransform start(btQuaternion::getIdentity(), from);
            const btTransform end(btQuaternion::getIdentity(), to);
            btCollisionWorld::rayTestSingle(start, end, object, shape, object->getWorldTransform(),
                                            cb);
        }
        return true;
    }
    void box(const btCollisionObject& object, const btBoxShape& shape) {
        // Works in the box's own space, where each pair of faces bounds the ray between two
        // fractions. From x = -5 to 5 against a half size of 1, the ray enters at 0.4 and leaves
        // at 0.6. The latest entry over the three axes is the hit, unless it lies beyond the
        // earliest exit.
        const btTransform& t = object.getWorldTransform();
        const btVector3 a = t.invXform(from), d = t.invXform(to) - a;
        const btVector3 half = shape.getHalfExtentsWithMargin();
        btScalar enter = 0, leave = 1;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            // Parallel to these faces: the ray misses if it starts outside them, otherwise they
            // set no limit.
            if (std::fabs(d[i]) < 1e-12f) {
                if (a[i] < -half[i] || a[i] > half[i]) return;
                continue;
            }
            btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > enter) {
                enter = t0;
                axis = i;
            }
            leave = std::min(leave, t1);
            // Also drops boxes behind the start, whose exit is below 0, and those past the end,
            // whose entry is above 1.
            if (enter > leave) return;
        }
        // Starting inside is no hit; nor is one further than the best so far.
        if (axis < 0 || enter >= cb.m_closestHitFraction) return;
        btVector3 normal(0, 0, 0);
        // The face struck is the one turned against the ray's direction on the axis entered last.
        normal[axis] = d[axis] > 0 ? -1 : 1;
        btCollisionWorld::LocalRayResult result(&object, nullptr, t.getBasis() * normal, enter);
        cb.addSingleResult(result, true);
    }
    btVector3 from, to;
    RayCallback& cb;
};

} // namespace

bool WorldImpl::ray(const btVector3& from, const btVector3& to, const QueryFilter& filter,
                    QueryHit& hit) {
    RayCallback cb(*this, filter);
    RayWalk walk(from, to, cb);
    {
        const BulletCall timed;
        broadphase.rayTest(from, to, walk);
    }
    if (!cb.hit.collider) return false;
    hit = cb.hit;
    // The ray callback records no point, so it is worked out from the fraction along the ray.
    hit.point = from.lerp(to, hit.fraction);
    return true;
}

bool WorldImpl::sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                      const QueryFilter& filter, QueryHit& hit, float allowed_penetration) {
    SweepCallback cb(*this, filter, to.getOrigin() - from.getOrigin());
    // A query for solids alone also ignores surfaces it slides along or moves away from; other
    // sweeps ignore what they overlap at the start.
    cb.skip_receding = filter.solid_only;
    {
        const BulletCall timed;
        world.convexSweepTest(&shape, from, to, cb, allowed_penetration);
    }
    if (!cb.hit.collider) return false;
    hit = cb.hit;
    return true;
}

WorldImpl& world_impl(PhysicsWorld& world) {
    return *world.impl_;
}

btRigidBody* bullet_body(Rigidbody& rigidbody) {
    PhysicsWorld* w = rigidbody.engine().find_system<PhysicsWorld>();
    BodyState* b = w ? world_impl(*w).state_of(rigidbody) : nullptr;
    return b ? b->body.get() : nullptr;
}

} // namespace detail

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<detail::WorldImpl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const {
    return detail::vec(impl_->world.getGravity());
}

void PhysicsWorld::fixed_step(float dt) {
    impl_->step(dt);
}

void PhysicsWorld::run(FramePhase phase) {
    // Any phase other than removals is taken as a fixed step.
    if (phase == FramePhase::removals)
        impl_->flush_leaving();
    else
        fixed_step(Time::fixed_step);
}

void PhysicsWorld::add(Collider& c) {
    impl_->add(c, false);
}
void PhysicsWorld::remove(Collider& c) {
    impl_->remove(c);
}
void PhysicsWorld::add(Rigidbody& rb) {
    impl_->add(rb);
}
void PhysicsWorld::remove(Rigidbody& rb) {
    impl_->remove(rb);
}

// Counts colliders that have been added, including those still waiting to be placed.
std::size_t PhysicsWorld::collider_count() const {
    return impl_->colliders.size();
}
std::size_t PhysicsWorld::body_count() const {
    return impl_->bodies.size();
}

namespace {
detail::QueryFilter filter_for(int mask, TriggerQuery triggers) {
    detail::QueryFilter f;
    f.layer_mask = mask;
    f.hit_triggers = triggers == TriggerQuery::collide;
    return f;
}
// The distance here is measured in a straight line to the contact point. Both casts replace it
// with the distance travelled.
RaycastHit to_hit(const detail::QueryHit& h, Vec3 origin) {
    RaycastHit hit;
    hit.point = detail::vec(h.point);
    hit.normal = detail::vec(h.normal).normalized();
    hit.distance = distance(origin, hit.point);
    hit.collider = h.collider->collider;
    return hit;
}
} // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                int layer_mask, TriggerQuery triggers) {
    const Vec3 dir = direction.normalized();
    // Written as a negation so that a distance that is not a number is refused as well.
    if (dir.sqr_length() == 0 || !(max_distance > 0)) return std::nullopt;
    // Brings in colliders and bodies added or removed since the last step. A move alone does not
    // set this flag, so a moved object may be found at the pose of the last prepare().
    if (impl_->topology_dirty) impl_->prepare();
    // Brings an endless ray down to 100000 units. The fraction refers to this shortened length, so
    // a hit at 0.25 of 40 units is 10 away.
    const float length = std::min(max_distance, detail::longest_query);
    detail::QueryHit h;
    if (!impl_->ray(detail::bt(origin), detail::bt(origin + dir * length),
                    filter_for(layer_mask, triggers), h))
        return std::nullopt;
    RaycastHit hit = to_hit(h, origin);
    hit.distance = h.fraction * length;
    return hit;
}

std::optional<RaycastHit> PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction,
                                                    float max_distance, int layer_mask,
                                                    TriggerQuery triggers) {
    const Vec3 dir = direction.normalized();
    if (dir.sqr_length() == 0 || !(max_distance > 0) || !(radius > 0)) return std::nullopt;
    if (impl_->topology_dirty) impl_->prepare();
    const float length = std::min(max_distance, detail::longest_query);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), detail::bt(origin));
    const btTransform to(btQuaternion::getIdentity(), detail::bt(origin + dir * length));
    detail::QueryHit h;
    if (!impl_->sweep(sphere, from, to, filter_for(layer_mask, triggers), h)) return std::nullopt;
    // For a ball of radius 0.5 cast down from 2 above a floor, to_hit() gives 2, the way to the
    // contact point, while the ball itself travels just 1.5.
    RaycastHit hit = to_hit(h, origin);
    // The distance the sphere travelled, as the game's ground tests expect.
    hit.distance = h.fraction * length;
    return hit;
}

// Answers from the contacts of the last step without testing anything anew, with trigger pairs
// included. A collider that is not in the world touches nothing, and a partner that no longer
// exists is left out.
std::vector<Collider*> PhysicsWorld::touching(const Collider& collider) const {
    std::vector<Collider*> out;
    const detail::ColliderState* s = collider.state_;
    if (!s) return out;
    for (const auto& p : impl_->contacts) {
        if (p.a == s->id) {
            if (Collider* c = p.second.get()) out.push_back(c);
        } else if (p.b == s->id) {
            if (Collider* c = p.first.get()) out.push_back(c);
        }
    }
    return out;
}

bool PhysicsWorld::is_touching(const Collider& a, const Collider& b) const {
    const auto* sa = a.state_;
    const auto* sb = b.state_;
    if (!sa || !sb) return false;
    // Contacts hold the smaller id first, so colliders with ids 9 and 4 are looked up as (4, 9),
    // whichever way round they are passed.
    const std::uint64_t lo = std::min(sa->id, sb->id), hi = std::max(sa->id, sb->id);
    return std::any_of(impl_->contacts.begin(), impl_->contacts.end(),
                       [&](const detail::ContactPair& p) { return p.a == lo && p.b == hi; });
}

} // namespace furrow
