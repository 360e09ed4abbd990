// Moving bodies drawn between fixed steps: at 60 frames a second and 50 steps,
// a body moving steadily is drawn the same distance further every frame, and a
// camera following it in LateUpdate sees that same pose; the physics keeps its
// own course.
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

TEST_F(BodyInterpolationTest, ASteadyBodyIsDrawnEvenlyWhereFollowersSeeIt) {
    engine.system<BodyInterpolation>();
    MeshRenderer* ball = glider();
    frames(5);
    float drawn = drawn_x(*ball);
    for (int f = 0; f < 30; ++f) {
        frames(1);
        EXPECT_NEAR(drawn_x(*ball) - drawn, 3.0f / 60, 0.002f) << "frame " << f;
        EXPECT_FLOAT_EQ(ball->game_object().position().x, drawn_x(*ball));
        drawn = drawn_x(*ball);
    }
    // The in-between poses never reach the physics: it glides on as it would.
    EXPECT_NEAR(ball->game_object().get_component<Rigidbody>()->velocity().x, 3, 1e-4f);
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
    ball->game_object().set_position({6, 0, 0});
    frames(1);
    EXPECT_NEAR(drawn_x(*ball), ball->game_object().position().x, 0.07f);
    EXPECT_GT(drawn_x(*ball), 5.9f);
}

} // namespace
} // namespace furrow::testing
