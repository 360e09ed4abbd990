// Moving bodies drawn between fixed steps: at 60 frames a second and 50 steps,
// a body moving steadily is drawn the same distance further every frame, while
// game code still sees it only at its step poses.
#include "platform/physics/body_interpolation.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

#include <cmath>
#include <vector>

namespace furrow::testing {
namespace {

class BodyInterpolationTest : public EngineTest {
protected:
    // A ball gliding along x at 3 m/s, seen by a camera.
    MeshRenderer* glider() {
        make_with<Camera>("View")->game_object().set_position({0, 2, -10});
        auto* ball = make_with<MeshRenderer>("Ball");
        ball->shape = PrimitiveShape::sphere;
        ball->game_object().add_component<SphereCollider>();
        auto* body = ball->game_object().add_component<Rigidbody>();
        body->use_gravity = false;
        body->angular_drag = 0;
        body->set_velocity({3, 0, 0});
        return ball;
    }
    float drawn_x(const MeshRenderer& r) {
        for (const DrawItem& item : RenderSystem::of(engine).null_backend().last_scene().items)
            if (item.renderer == static_cast<std::uint64_t>(r.instance_id()))
                return item.world.at(0, 3);
        ADD_FAILURE() << "not drawn";
        return 0;
    }
};

TEST_F(BodyInterpolationTest, ASteadyBodyIsDrawnEvenlyAndGameCodeSeesStepPoses) {
    engine.system<BodyInterpolation>();
    MeshRenderer* ball = glider();
    frames(5);
    float drawn = drawn_x(*ball), seen = ball->game_object().position().x;
    for (int f = 0; f < 30; ++f) {
        frames(1);
        const float now_drawn = drawn_x(*ball), now_seen = ball->game_object().position().x;
        EXPECT_NEAR(now_drawn - drawn, 3.0f / 60, 0.002f) << "frame " << f;
        // Whole steps of 0.06 m: no frame's in-between pose is left behind.
        const float steps = (now_seen - seen) / 0.06f;
        EXPECT_NEAR(steps, std::round(steps), 0.01f) << "frame " << f;
        drawn = now_drawn;
        seen = now_seen;
    }
}

TEST_F(BodyInterpolationTest, WithoutItSomeFramesStandStill) {
    MeshRenderer* ball = glider();
    frames(5);
    float drawn = drawn_x(*ball);
    int still = 0;
    for (int f = 0; f < 30; ++f) {
        frames(1);
        if (std::fabs(drawn_x(*ball) - drawn) < 1e-5f) ++still;
        drawn = drawn_x(*ball);
    }
    EXPECT_GE(still, 4); // a frame in six has no step
}

TEST_F(BodyInterpolationTest, ABodyPlacedByCodeIsDrawnWhereItWasPut) {
    engine.system<BodyInterpolation>();
    MeshRenderer* ball = glider();
    frames(5);
    ball->game_object().set_position({50, 0, 0});
    frames(1);
    EXPECT_NEAR(drawn_x(*ball), ball->game_object().position().x, 0.07f);
    EXPECT_GT(drawn_x(*ball), 49.9f);
}

} // namespace
} // namespace furrow::testing
