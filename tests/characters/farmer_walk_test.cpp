// The farmer on foot: dead zone, heading from stick and camera, falling, landing and jumping.
#include "characters/farmer_stick_walk.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace furrow::testing {
namespace {

class FarmerTest : public EngineTest {
protected:
    FarmerTest() {
        box("Ground", {0, -0.5f, 0}, {60, 1, 60});
        GameObject* cam = make("Camera");
        cam->set_tag("MainCamera");
        cam->add_component<Camera>();
        camera = cam;
        GameObject* o = make("Farmer");
        o->set_position({0, 1, 0}); // capsule of height 2 standing on the ground
        o->add_component<CharacterController>();
        farmer = o->add_component<FarmerController>();
    }
    GameObject* box(const std::string& name, Vec3 at, Vec3 size) {
        GameObject* o = make(name);
        o->set_position(at);
        o->add_component<BoxCollider>()->size = size;
        return o;
    }
    void stick(float x, float y) {
        Input::of(engine).set_axis("Horizontal", x);
        Input::of(engine).set_axis("Vertical", y);
    }
    Vec3 at() const { return farmer->game_object().position(); }
    std::size_t gravity_lines() const {
        std::size_t n = 0;
        for (const LogLine& l : log.lines())
            n += l.message.rfind("gravity: ", 0) == 0;
        return n;
    }

    GameObject* camera;
    FarmerController* farmer;
};

TEST_F(FarmerTest, StartCachesCapsuleHalfHeightAndCamera) {
    frames(1);
    EXPECT_EQ(farmer->Player.get(), farmer->get_component<CharacterController>());
    EXPECT_FLOAT_EQ(farmer->GroundDistance, 1.0f);
    EXPECT_EQ(farmer->MainCamera.get(), camera);
}

TEST_F(FarmerTest, BelowFullDeflectionNothingHappensNotEvenGravity) {
    // In the air with a falling term: a stick short of full deflection freezes it all.
    farmer->game_object().set_position({0, 5, 0});
    farmer->GravityEffect = -0.5f;
    for (Vec2 s : {Vec2{0.99f, 0.99f}, Vec2{-0.99f, 0.5f}, Vec2{0, 0}}) {
        SCOPED_TRACE(s.x);
        stick(s.x, s.y);
        frames(3);
        EXPECT_EQ(at(), Vec3(0, 5, 0));
        EXPECT_EQ(farmer->game_object().rotation(), Quat::identity());
        EXPECT_FLOAT_EQ(farmer->GravityEffect, -0.5f);
        EXPECT_EQ(gravity_lines(), 0u);
    }
}

TEST_F(FarmerTest, HeadingIsStickAngleOnTopOfCameraYaw) {
    struct Case {
        Vec2 stick;
        float camera_yaw;
        float angle;
    };
    const std::vector<Case> cases = {
        {{1, 0}, 30, 120}, // full right is 90° clockwise of the camera's forward
        {{0, 1}, 30, 30},  // stick up is the camera's forward
        {{0, -1}, 0, 180}, // straight back
        {{-1, 0}, 0, -90}, // left, not wrapped
        {{1, 1}, 0, 45},   // both axes at full deflection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        camera->set_euler_angles({0, c.camera_yaw, 0});
        stick(c.stick.x, c.stick.y);
        frames(1);
        EXPECT_NEAR(farmer->Angle, c.angle, 1e-3f);
        const Quat target = Quat::euler({0, c.angle, 0});
        EXPECT_LT(angle_between(farmer->TargetRotation, target), 0.1f);
    }
}

TEST_F(FarmerTest, TurnsTowardTheStickAndWalksTheWayItFaces) {
    farmer->TurnSpeed = 3;
    stick(1, 0);
    frames(1);
    // One frame turns by the factor TurnSpeed × dt of the way, then steps forward.
    const Quat expected = slerp(Quat::identity(), Quat::euler({0, 90, 0}), 3.0f / 60.0f);
    EXPECT_LT(angle_between(farmer->game_object().rotation(), expected), 0.1f);
    const Vec3 step = expected * Vec3::forward() * (3.0f / 60.0f);
    EXPECT_NEAR(at().x, step.x, 1e-3f);
    EXPECT_NEAR(at().z, step.z, 1e-3f);
    EXPECT_EQ(log.count("gravity: 0"), 1u);

    frames(120); // long enough to face the stick
    EXPECT_LT(angle_between(farmer->game_object().rotation(), Quat::euler({0, 90, 0})), 0.5f);
    EXPECT_GT(at().x, 4.0f);
    EXPECT_NEAR(at().y, 1.0f, 0.05f);
    EXPECT_EQ(gravity_lines(), 121u);
}

TEST_F(FarmerTest, FallsOffALedgeByAGrowingTermAndStopsOnTheGround) {
    box("Platform", {0, 1, 0}, {4, 2, 4}); // top at 2, ends at z = 2
    farmer->game_object().set_position({0, 3, 0});
    stick(0, 1);
    std::vector<float> terms;
    for (int i = 0; i < 240 && (terms.empty() || terms.back() != 0 || at().y > 2); ++i) {
        frames(1);
        terms.push_back(farmer->GravityEffect);
    }
    // Airborne frames: each one takes Gravity × dt more off the term.
    std::size_t first = 0;
    while (first < terms.size() && terms[first] == 0)
        ++first;
    ASSERT_LT(first + 2, terms.size());
    const float dt = 1.0f / 60.0f;
    std::size_t falling = 0;
    for (std::size_t i = first; i < terms.size() && terms[i] < 0; ++i, ++falling)
        EXPECT_NEAR(terms[i], -20 * dt * static_cast<float>(falling + 1), 1e-4f) << i;
    EXPECT_GE(falling, 3u);
    // Landed: reset to 0 in the first frame the ray finds ground.
    EXPECT_EQ(terms.back(), 0.0f);
    EXPECT_NEAR(at().y, 1.0f, 0.05f);
    EXPECT_TRUE(log.contains("gravity: " + to_text(-20 * dt)));
}

TEST_F(FarmerTest, JumpLiftsAGroundedFarmerOnlyOnThePress) {
    stick(0, 1);
    frames(2);
    const float before = at().y;
    Input::of(engine).set_button("Jump", true);
    frames(1);
    EXPECT_NEAR(at().y - before, 10.0f / 60.0f, 1e-3f);
    EXPECT_EQ(log.count("jump"), 1u);
    // The jump line comes between the move and the frame's gravity line.
    ASSERT_GE(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[log.lines().size() - 2].message, "jump");

    // Held, not pressed again: no second jump, and the farmer comes back down.
    frames(30);
    EXPECT_EQ(log.count("jump"), 1u);
    EXPECT_NEAR(at().y, 1.0f, 0.05f);

    // A press short of full deflection does nothing.
    Input::of(engine).set_button("Jump", false);
    stick(0.5f, 0);
    Input::of(engine).set_button("Jump", true);
    frames(1);
    EXPECT_EQ(log.count("jump"), 1u);
}

} // namespace
} // namespace furrow::testing
