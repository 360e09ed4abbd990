/*
 * Couples a body to another body, or to a spot in the world, through a Bullet six-axis constraint.
 * Enabling the component puts a link on the physics world's list of extensions. Before a step the
 * link takes a snapshot of the joint's settings and of the Bullet bodies involved, and when it
 * differs from the last one, drops the constraint and builds it anew. The world also tells the
 * link when a body is about to leave, so that the constraint goes before the body it refers to.
 * The list holds the link by raw pointer, so OnDisable() takes it off before destroying it.
 */
#include "platform/physics/configurable_joint.h"

#include "platform/physics/bullet_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>

namespace furrow {

namespace detail {

// The joint's Bullet constraint, rebuilt whenever a body or a setting changes.
class JointLink : public WorldExtension {
public:
    JointLink(ConfigurableJoint& joint, WorldImpl& world) : joint_(joint), world_(world) {}
    ~JointLink() override { drop(); }

    struct Settings {
        btRigidBody* own = nullptr;
        btRigidBody* other = nullptr;
        bool wants_other = false;
        Vec3 anchor, connected_anchor;
        bool automatic = true;
        JointMotion motion[6]{};
        float limits[5]{};
        bool operator==(const Settings&) const = default;
    };

    void pre_step(float) override {
        // With no constraint the checks below run again in each step, so a joint whose connected
        // body is not ready yet engages in the first step that finds it ready.
        Settings now = current();
        if (constraint_ && now == settings_) return;
        drop();
        settings_ = now;
        // A connected body that is set but disabled, or not in the physics world, is not the same
        // as none: the joint waits for it and does not pin its own body to the world.
        if (!now.own || (now.wants_other && !now.other)) return;
        bool any_held = false;
        for (JointMotion m : now.motion)
            any_held = any_held || m != JointMotion::free;
        // Against the world, six free axes would hold nothing. Between two bodies such a
        // constraint is still built, as it also keeps them from colliding.
        if (!now.other && !any_held) return;
        build(now);
    }

    void body_leaving(BodyState& b) override {
        if (!constraint_) return;
        if (b.body.get() == settings_.own || b.body.get() == settings_.other) drop();
    }

    bool engaged() const { return constraint_ != nullptr; }

private:
    Settings current() const {
        Settings s;
        Rigidbody* own = joint_.get_component<Rigidbody>();
        // A disabled body counts as null, so that switching it off changes the snapshot and the
        // next pre_step() drops the constraint.
        s.own = own && own->is_active_and_enabled() ? bullet_body(*own) : nullptr;
        Rigidbody* other = joint_.connected_body.get();
        s.wants_other = other != nullptr;
        s.other = other && other->is_active_and_enabled() ? bullet_body(*other) : nullptr;
        s.anchor = joint_.anchor;
        s.connected_anchor = joint_.connected_anchor;
        s.automatic = joint_.auto_configure_connected_anchor;
        const JointMotion m[6] = {joint_.x_motion,         joint_.y_motion,
                                  joint_.z_motion,         joint_.angular_x_motion,
                                  joint_.angular_y_motion, joint_.angular_z_motion};
        // build() relies on this order: 0 to 2 are the linear axes and 3 to 5 the angular ones. In
        // limits, 0 is linear, 1 and 2 are low and high x, 3 is y and 4 is z.
        std::copy(std::begin(m), std::end(m), s.motion);
        const float l[5] = {joint_.linear_limit, joint_.low_angular_x_limit,
                            joint_.high_angular_x_limit, joint_.angular_y_limit,
                            joint_.angular_z_limit};
        std::copy(std::begin(l), std::end(l), s.limits);
        return s;
    }

    void build(const Settings& s) {
        const btTransform own_pose = s.own->getWorldTransform();
        // Bullet's pose carries no scale, so the scale goes into the offset: an anchor of (0, 0,
        // 1) on an object scaled by 2 lies 2 units out.
        const btTransform in_own(btQuaternion::getIdentity(),
                                 bt(s.anchor.scaled(joint_.game_object().lossy_scale())));
        const btTransform anchor_world = own_pose * in_own;
        if (s.other) {
            // The same world frame seen from the other body, so the joint starts with no error to
            // pull out. A given connected anchor replaces the position alone; the relative
            // rotation stays as it is now.
            btTransform in_other = s.other->getWorldTransform().inverse() * anchor_world;
            if (!s.automatic) in_other.setOrigin(bt(s.connected_anchor));
            constraint_ = std::make_unique<btGeneric6DofSpring2Constraint>(*s.own, *s.other, in_own,
                                                                           in_other);
        } else {
            // Held to the world where the anchor is now (the body is Bullet's B side).
            constraint_ = std::make_unique<btGeneric6DofSpring2Constraint>(*s.own, in_own);
        }
        for (int axis = 0; axis < 3; ++axis) {
            switch (s.motion[axis]) {
            case JointMotion::locked:
                constraint_->setLimit(axis, 0, 0);
                break;
            case JointMotion::limited:
                constraint_->setLimit(axis, -s.limits[0], s.limits[0]);
                break;
            case JointMotion::free:
                // Bullet takes a lower limit above the upper one as a free axis.
                constraint_->setLimit(axis, 1, -1);
                break;
            }
        }
        const float lo[3] = {s.limits[1], -s.limits[3], -s.limits[4]};
        const float hi[3] = {s.limits[2], s.limits[3], s.limits[4]};
        for (int axis = 0; axis < 3; ++axis) {
            switch (s.motion[3 + axis]) {
            case JointMotion::locked:
                constraint_->setLimit(3 + axis, 0, 0);
                break;
            case JointMotion::limited:
                constraint_->setLimit(3 + axis, lo[axis] * deg_to_rad, hi[axis] * deg_to_rad);
                break;
            case JointMotion::free:
                constraint_->setLimit(3 + axis, 1, -1);
                break;
            }
        }
        // The flag turns off collisions between the two linked bodies.
        world_.world.addConstraint(constraint_.get(), true);
        s.own->activate(true);
        if (s.other) s.other->activate(true);
    }

    void drop() {
        if (!constraint_) return;
        // The world keeps a raw pointer to the constraint, so it is taken out before it is
        // destroyed.
        world_.world.removeConstraint(constraint_.get());
        constraint_.reset();
    }

    ConfigurableJoint& joint_;
    WorldImpl& world_;
    Settings settings_;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint_;
};

} // namespace detail

ConfigurableJoint::ConfigurableJoint() = default;

ConfigurableJoint::~ConfigurableJoint() {
    if (link_) OnDisable();
}

void ConfigurableJoint::declare(Declaration& d) {
    d.field("connected_body", connected_body)
        .field("anchor", anchor)
        .field("auto_configure_connected_anchor", auto_configure_connected_anchor)
        .field("connected_anchor", connected_anchor)
        .field("x_motion", x_motion)
        .field("y_motion", y_motion)
        .field("z_motion", z_motion)
        .field("angular_x_motion", angular_x_motion)
        .field("angular_y_motion", angular_y_motion)
        .field("angular_z_motion", angular_z_motion)
        .field("linear_limit", linear_limit)
        .field("low_angular_x_limit", low_angular_x_limit)
        .field("high_angular_x_limit", high_angular_x_limit)
        .field("angular_y_limit", angular_y_limit)
        .field("angular_z_limit", angular_z_limit);
}

void ConfigurableJoint::OnEnable() {
    if (link_) return;
    detail::WorldImpl& w = detail::world_impl(PhysicsWorld::of(engine()));
    link_ = std::make_unique<detail::JointLink>(*this, w);
    w.extensions.push_back(link_.get());
}

void ConfigurableJoint::OnDisable() {
    if (!link_) return;
    if (PhysicsWorld* w = engine().find_system<PhysicsWorld>())
        std::erase(detail::world_impl(*w).extensions, link_.get());
    link_.reset();
}

bool ConfigurableJoint::is_engaged() const {
    return link_ && link_->engaged();
}

FURROW_COMPONENT(ConfigurableJoint);

} // namespace furrow
