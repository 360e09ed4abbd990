// The configurable joint: coupling two bodies, letting go, holding to the world.
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Hitches bodies together and reads their positions back to see what the joint held. A test places
// its crates, puts the joint on the one to be pulled or hung, then lets simulated time run. The
// joint's anchor is given in the space of the body that carries it. Whether a connected body is
// set decides if the locked axes hold to that body or to the world.
class JointTest : public EngineTest {
protected:
    Rigidbody* crate(const std::string& name, Vec3 at) {
        GameObject* o = make(name);
        o->set_position(at);
        o->add_component<BoxCollider>();
        auto* rb = o->add_component<Rigidbody>();
        rb->use_gravity = false;
        return rb;
    }
    ConfigurableJoint* hitch(Rigidbody* on) {
        auto* j = on->game_object().add_component<ConfigurableJoint>();
        // One metre ahead of the body's centre: for a trolley at z = -2.5 the hitch point is at z
        // = -1.5.
        j->anchor = {0, 0, 1.0f};
        // Only movement is locked. The angular motions keep their defaults, which the swinging
        // trolley relies on.
        j->x_motion = j->y_motion = j->z_motion = JointMotion::locked;
        return j;
    }
};

TEST_F(JointTest, CoupledBodyIsPulledAlongAndLetGo) {
    Rigidbody* tractor = crate("Tractor", {0, 0, 0});
    Rigidbody* trolley = crate("Trolley", {0, 0, -2.5f});
    ConfigurableJoint* joint = hitch(trolley);
    EXPECT_FALSE(joint->has_connected_body());

    joint->connected_body = tractor;
    EXPECT_TRUE(joint->has_connected_body());
    // From z = -2.5, one second at the shared speed of 2 m/s brings the trolley to -0.5.
    tractor->set_velocity({0, 0, 4});
    seconds(1);
    EXPECT_TRUE(joint->is_engaged());
    // Equal masses: the pull shares the motion, 2 m/s each.
    EXPECT_NEAR(trolley->game_object().position().z, -0.5f, 0.1f);
    EXPECT_NEAR(tractor->game_object().position().z - trolley->game_object().position().z, 2.5f,
                0.05f);

    // Let go, the locked axes hold the trolley where it stands.
    joint->connected_body.reset();
    const float parked = trolley->game_object().position().z;
    tractor->set_velocity({0, 0, 4});
    seconds(1);
    EXPECT_TRUE(joint->is_engaged());
    EXPECT_NEAR(trolley->game_object().position().z, parked, 0.05f);
    // The tractor goes on from about z = 2 and covers 4 m more, so it ends some 6.5 m from the
    // parked trolley.
    EXPECT_GT(tractor->game_object().position().z - parked, 5.0f);
}

TEST_F(JointTest, FreeAnglesLetTheTrolleySwingBehind) {
    Rigidbody* tractor = crate("Tractor", {0, 0, 0});
    Rigidbody* trolley = crate("Trolley", {0, 0, -2.5f});
    ConfigurableJoint* joint = hitch(trolley);
    joint->connected_body = tractor;
    frames(2);
    tractor->set_velocity({3, 0, 0}); // pulled sideways: it turns on the hitch
    seconds(2);
    const Vec3 from_hitch = trolley->game_object().position() - tractor->game_object().position();
    EXPECT_LT(from_hitch.x, -1.0f);
    EXPECT_GT(std::abs(trolley->game_object().euler_angles().y - 0), 10.0f);
}

TEST_F(JointTest, WithoutAConnectedBodyLockedAxesHoldToTheWorld) {
    Rigidbody* gate = crate("Gate", {0, 5, 0});
    gate->use_gravity = true;
    hitch(gate);
    seconds(1);
    // It hangs from its anchor, which stays put.
    const Vec3 anchor = gate->game_object().transform_point({0, 0, 1});
    EXPECT_NEAR(anchor.y, 5, 0.05f);
    EXPECT_NEAR(anchor.z, 1, 0.05f);
    // The centre sinks while the anchor stays, so the gate swung about its anchor instead of
    // falling or hanging rigid.
    EXPECT_LT(gate->game_object().position().y, 4.9f);

    Rigidbody* loose = crate("Loose", {5, 5, 0});
    loose->use_gravity = true;
    loose->game_object().add_component<ConfigurableJoint>(); // everything free: no hold
    seconds(1);
    // One second of free fall is about 4.9 m, which takes the crate from y = 5 almost to 0.
    EXPECT_LT(loose->game_object().position().y, 1);
}

} // namespace
} // namespace furrow::testing
