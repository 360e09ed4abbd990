/*
 * Ties a body component to its state in the physics world. While state_ is null, velocities are
 * read from and written to the pending fields; after that they go straight to the Bullet body.
 * Enabling adds the body, prepares the world and only then hands over the pending velocities, and
 * disabling takes the body out again.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/body_interpolation.h"
#include "platform/physics/bullet_world.h"

namespace furrow {

using detail::bt;
using detail::vec;

Rigidbody::~Rigidbody() {
    // Covers a body destroyed while it still has state; with no physics world left there is
    // nothing to remove it from.
    if (state_)
        if (PhysicsWorld* w = engine().find_system<PhysicsWorld>()) w->remove(*this);
}

void Rigidbody::declare(Declaration& d) {
    d.field("mass", mass)
        .field("drag", drag)
        .field("angular_drag", angular_drag)
        .field("use_gravity", use_gravity)
        .field("is_kinematic", is_kinematic);
}

void Rigidbody::OnEnable() {
    PhysicsWorld& world = PhysicsWorld::of(engine());
    world.add(*this);
    if (auto* drawn = engine().find_system<BodyInterpolation>()) drawn->track(*this);
    // The body enters the Bullet world at its object's pose with the velocity
    // set while it was outside.
    detail::world_impl(world).prepare();
    if (btRigidBody* b = detail::bullet_body(*this); b && !is_kinematic) {
        b->setLinearVelocity(bt(pending_velocity_));
        b->setAngularVelocity(bt(pending_angular_velocity_));
    }
    // Cleared for a kinematic body too, so an old velocity cannot come back at a later enable.
    pending_velocity_ = pending_angular_velocity_ = {};
}

void Rigidbody::OnDisable() {
    if (auto* drawn = engine().find_system<BodyInterpolation>()) drawn->untrack(*this);
    if (PhysicsWorld* w = engine().find_system<PhysicsWorld>()) w->remove(*this);
}

Vec3 Rigidbody::velocity() const {
    return state_ ? vec(state_->body->getLinearVelocity()) : pending_velocity_;
}

void Rigidbody::set_velocity(Vec3 v) {
    if (!state_) {
        pending_velocity_ = v;
        return;
    }
    // Dropped, not stored: turning is_kinematic off later does not bring this value back.
    if (is_kinematic) return;
    state_->body->setLinearVelocity(bt(v));
    // Bullet lets resting bodies sleep, and a sleeping one would not move with its new velocity.
    state_->body->activate(true);
}

Vec3 Rigidbody::angular_velocity() const {
    return state_ ? vec(state_->body->getAngularVelocity()) : pending_angular_velocity_;
}

void Rigidbody::set_angular_velocity(Vec3 w) {
    if (!state_) {
        pending_angular_velocity_ = w;
        return;
    }
    if (is_kinematic) return;
    state_->body->setAngularVelocity(bt(w));
    state_->body->activate(true);
}

void Rigidbody::add_impulse_at_point(Vec3 impulse, Vec3 p) {
    // Outside the world an impulse is lost, unlike a velocity, which waits in the pending fields.
    if (!state_ || is_kinematic) return;
    btRigidBody& b = *state_->body;
    // Bullet wants the offset from the centre of mass: a hit at (2, 0, 0) on a body centred at (1,
    // 0, 0) passes (1, 0, 0).
    b.applyImpulse(bt(impulse), bt(p) - b.getCenterOfMassPosition());
    b.activate(true);
}

FURROW_COMPONENT(Rigidbody);

} // namespace furrow
