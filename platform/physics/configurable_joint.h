// A configurable joint: holds its body to a connected body (or to the world) per axis.
#pragma once

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

#include <memory>

namespace furrow {

namespace detail {
class JointLink;
}

enum class JointMotion { locked = 0, limited = 1, free = 2 };

// Sits on an object with a Rigidbody. Each of the three linear and three
// angular axes is locked, limited or free. With a connected body the joint
// couples the two (a trolley behind its tractor); with none it holds its body
// to the world on the axes that are not free. The anchor is in this body's
// local space; the connected anchor, unless given, is wherever the anchor is
// when the coupling is made. The two bodies do not collide with each other.
class ConfigurableJoint : public Component {
public:
    ConfigurableJoint();
    ~ConfigurableJoint() override;

    Ref<Rigidbody> connected_body;
    Vec3 anchor;
    bool auto_configure_connected_anchor = true;
    Vec3 connected_anchor;
    JointMotion x_motion = JointMotion::free;
    JointMotion y_motion = JointMotion::free;
    JointMotion z_motion = JointMotion::free;
    JointMotion angular_x_motion = JointMotion::free;
    JointMotion angular_y_motion = JointMotion::free;
    JointMotion angular_z_motion = JointMotion::free;
    float linear_limit = 0;          // limited linear axes: ± this distance
    float low_angular_x_limit = -30; // degrees
    float high_angular_x_limit = 30;
    float angular_y_limit = 30; // ± degrees
    float angular_z_limit = 30;

    void declare(Declaration& d) override;
    void OnEnable() override;
    void OnDisable() override;

    bool has_connected_body() const { return static_cast<bool>(connected_body); }
    // True while the joint is acting in the world.
    bool is_engaged() const;

private:
    std::unique_ptr<detail::JointLink> link_;
};

} // namespace furrow
