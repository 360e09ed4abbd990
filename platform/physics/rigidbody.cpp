#include "platform/physics/rigidbody.h"

#include "platform/physics/bullet_world.h"

namespace furrow {

using detail::bt;
using detail::vec;

Rigidbody::~Rigidbody() {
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
    // The body enters the Bullet world at its object's pose with the velocity
    // set while it was outside.
    world.impl().prepare();
    if (btRigidBody* b = detail::bullet_body(*this); b && !is_kinematic) {
        b->setLinearVelocity(bt(pending_velocity_));
        b->setAngularVelocity(bt(pending_angular_velocity_));
    }
    pending_velocity_ = pending_angular_velocity_ = {};
}

void Rigidbody::OnDisable() {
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
    if (is_kinematic) return;
    state_->body->setLinearVelocity(bt(v));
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

Vec3 Rigidbody::point_velocity(Vec3 p) const {
    if (!state_) return pending_velocity_;
    const btRigidBody& b = *state_->body;
    return vec(b.getVelocityInLocalPoint(bt(p) - b.getCenterOfMassPosition()));
}

void Rigidbody::add_force(Vec3 force, ForceMode mode) {
    if (!state_ || is_kinematic) return;
    btRigidBody& b = *state_->body;
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
    case ForceMode::force:
        b.applyCentralForce(bt(force));
        break;
    case ForceMode::acceleration:
        b.applyCentralForce(bt(force * m));
        break;
    case ForceMode::impulse:
        b.applyCentralImpulse(bt(force));
        break;
    case ForceMode::velocity_change:
        b.applyCentralImpulse(bt(force * m));
        break;
    }
    b.activate(true);
}

void Rigidbody::add_force_at_position(Vec3 force, Vec3 p, ForceMode mode) {
    if (!state_ || is_kinematic) return;
    btRigidBody& b = *state_->body;
    const btVector3 rel = bt(p) - b.getCenterOfMassPosition();
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
    case ForceMode::force:
        b.applyForce(bt(force), rel);
        break;
    case ForceMode::acceleration:
        b.applyForce(bt(force * m), rel);
        break;
    case ForceMode::impulse:
        b.applyImpulse(bt(force), rel);
        break;
    case ForceMode::velocity_change:
        b.applyImpulse(bt(force * m), rel);
        break;
    }
    b.activate(true);
}

void Rigidbody::add_torque(Vec3 torque, ForceMode mode) {
    if (!state_ || is_kinematic) return;
    btRigidBody& b = *state_->body;
    if (mode == ForceMode::impulse || mode == ForceMode::velocity_change)
        b.applyTorqueImpulse(bt(torque));
    else
        b.applyTorque(bt(torque));
    b.activate(true);
}

bool Rigidbody::is_sleeping() const {
    return state_ && !state_->body->isActive();
}

void Rigidbody::wake_up() {
    if (state_) state_->body->activate(true);
}

FURROW_COMPONENT(Rigidbody);

} // namespace furrow
