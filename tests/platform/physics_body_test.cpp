// Rigid bodies: gravity, drag, kinematic bodies, teleports, leaving and rejoining the world.
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Drives single rigid bodies through the engine's own clock and checks where they end up and how
// fast they move. Each test builds its bodies with a shared helper, changes a setting, velocity or
// transform, lets seconds or frames pass, and then reads the state back from the body and its
// object. Expected values come from 0.02 s physics steps, while frames are counted separately, so
// tolerances leave room for a step more or less.
class BodyTest : public EngineTest {
protected:
    Rigidbody* ball(Vec3 at, bool gravity = true) {
        GameObject* o = make("Ball");
        o->set_position(at);
        o->add_component<SphereCollider>();
        auto* rb = o->add_component<Rigidbody>();
        rb->use_gravity = gravity;
        return rb;
    }
};

TEST_F(BodyTest, FallsUnderTheWorldsGravity) {
    EXPECT_EQ(PhysicsWorld::of(engine).gravity(), Vec3(0, -9.81f, 0));
    Rigidbody* rb = ball({0, 100, 0});
    seconds(1);
    // 50 steps of 0.02 s, semi-implicit: v = g·t, y drops by about g·t²/2.
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.01f);
    // The steps add up to slightly more than the smooth formula: 9.81 * 0.02 * 0.02 * (1 + 2 + ...
    // + 50) is about 5.00 against 4.905, and the 0.15 tolerance covers the difference.
    EXPECT_NEAR(rb->game_object().position().y, 100 - 0.5f * 9.81f, 0.15f);
}

TEST_F(BodyTest, DragScalesTheVelocityEachStep) {
    struct Case {
        float drag;
        float low, high; // speed left after a second, from 10
    };
    // The bounds fit a factor of 1 - drag * 0.02 a step, held at zero. Drag 0.01 gives 0.9998 to
    // the 50th, about 9.90 left from 10; drag 10 gives 0.8 to the 50th, next to nothing; drag 100
    // would go negative and must stop the ball dead instead.
    for (const Case c :
         {Case{10, 0, 0.01f}, Case{0.01f, 9.85f, 9.95f}, Case{0, 10, 10}, Case{100, 0, 0}}) {
        SCOPED_TRACE(c.drag);
        Rigidbody* rb = ball({0, 0, 0}, false);
        rb->drag = c.drag;
        rb->set_velocity({10, 0, 0});
        seconds(1);
        const float speed = rb->velocity().length();
        EXPECT_GE(speed, c.low);
        EXPECT_LE(speed, c.high);
        // The next ball starts at the same point, so this one gets a frame to be gone first.
        engine.destroy(&rb->game_object());
        frames(1);
    }
}

TEST_F(BodyTest, DragChangedWhileMovingTakesEffectNextStep) {
    Rigidbody* rb = ball({0, 0, 0}, false);
    rb->set_velocity({0, 0, 10});
    seconds(0.5);
    rb->drag = 10; // a level slowing its vehicle at completion
    seconds(1);
    EXPECT_LT(rb->velocity().length(), 0.01f);
}

TEST_F(BodyTest, KinematicBodyMovesOnlyByItsTransform) {
    Rigidbody* rb = ball({0, 5, 0});
    rb->is_kinematic = true;
    seconds(1);
    EXPECT_EQ(rb->game_object().position(), Vec3(0, 5, 0)); // no gravity

    // It pushes a dynamic ball out of its way.
    Rigidbody* other = ball({2.2f, 5, 0}, false);
    frames(2);
    // 30 moves of 0.05 bring the ball to x = 1.5. With radii of 0.5 the two meet at about x = 1.2,
    // and the other ball ends near 2.5.
    for (int i = 0; i < 30; ++i) {
        rb->game_object().translate({0.05f, 0, 0});
        frames(1);
    }
    // The contact must not push the kinematic body back, so it stands exactly where the moves put
    // it.
    EXPECT_NEAR(rb->game_object().position().x, 1.5f, 1e-4f);
    EXPECT_GT(other->game_object().position().x, 2.4f);

    // Made dynamic again, it falls.
    rb->is_kinematic = false;
    seconds(0.5);
    // Half a second of falling is about 1.2 m, from 5 to roughly 3.8.
    EXPECT_LT(rb->game_object().position().y, 4.0f);
}

TEST_F(BodyTest, BodyFollowsItsObjectWhenCodeMovesIt) {
    Rigidbody* rb = ball({0, 0, 0}, false);
    rb->set_velocity({1, 0, 0});
    frames(6);
    rb->game_object().set_position({50, 0, 0});
    rb->game_object().set_euler_angles({0, 90, 0});
    frames(6);
    // 6 frames are a tenth of a second, so at speed 1 the ball gets 0.1 past the new place.
    EXPECT_NEAR(rb->game_object().position().x, 50.1f, 0.05f); // went on from the new place
    EXPECT_NEAR(rb->game_object().euler_angles().y, 90, 0.01f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f); // and kept its velocity
}

TEST_F(BodyTest, InactiveObjectLeavesTheWorldAndComesBackWhereItWasPut) {
    auto& world = PhysicsWorld::of(engine);
    GameObject* ground = make("Ground");
    ground->add_component<BoxCollider>()->size = {20, 1, 20};
    Rigidbody* rb = ball({0, 3, 0});
    frames(2);
    EXPECT_EQ(world.body_count(), 1u);

    rb->game_object().set_active(false);
    // The count drops at once, with no frame in between.
    EXPECT_EQ(world.body_count(), 0u);
    // The ray runs through the spot where the ball was; the ground below still gives it a hit to
    // read.
    EXPECT_FALSE(world.raycast({0, 10, 0}, {0, -1, 0}, 20)->collider->game_object().name() ==
                 "Ball");
    rb->game_object().set_position({5, 3, 0});
    seconds(1);
    EXPECT_EQ(rb->game_object().position(), Vec3(5, 3, 0)); // nothing moves it while away

    rb->game_object().set_active(true);
    EXPECT_EQ(world.body_count(), 1u);
    seconds(2);
    EXPECT_NEAR(rb->game_object().position().x, 5, 0.01f);
    // The ground's top is at 0.5 and the ball's radius is 0.5, so its centre rests at 1.
    EXPECT_NEAR(rb->game_object().position().y, 1.0f, 0.05f); // landed on the ground
}

TEST_F(BodyTest, ImpulseAtAPointPushesAndTurns) {
    Rigidbody* rb = ball({0, 0, 0}, false);
    rb->angular_drag = 0;
    // The ball is at the origin, with the impulse 0.5 to the side of its centre. That is an
    // angular impulse of 1, which for a solid ball of mass 1 and radius 0.5 means about 10 rad/s,
    // far above the bound below.
    rb->add_impulse_at_point({0, 0, 2}, {0.5f, 0, 0});
    frames(2);
    EXPECT_NEAR(rb->velocity().z, 2, 1e-3f); // mass 1
    EXPECT_GT(rb->angular_velocity().length(), 1.0f);
}

TEST_F(BodyTest, SettingsComeFromSceneData) {
    ASSERT_TRUE(engine.load_scene_now("physics_bodies"));
    GameObject* crate = engine.find("/Crate");
    ASSERT_NE(crate, nullptr);
    auto* rb = crate->get_component<Rigidbody>();
    auto* box = crate->get_component<BoxCollider>();
    ASSERT_NE(rb, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(rb->mass, 20);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_TRUE(rb->is_kinematic);
    EXPECT_EQ(box->size, Vec3(2, 1, 3));
    EXPECT_TRUE(engine.find("/Zone")->get_component<SphereCollider>()->is_trigger);
    // The crate's box and the zone's sphere are the only colliders the scene may bring.
    EXPECT_EQ(PhysicsWorld::of(engine).collider_count(), 2u);
}

} // namespace
} // namespace furrow::testing
