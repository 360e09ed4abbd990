// The animator: parameters, IK goals and the IK pass; the slide its parameters drive.
#include "platform/animation/animation.h"
#include "platform/animation/parameter_slide.h"

#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

// Aims the right hand during the IK pass, noting the order of calls.
class Reacher : public Component {
public:
    static inline Shared<std::vector<std::string>> calls{};
    void LateUpdate() override { calls->push_back("late"); }
    void OnAnimatorIK(int layer) override {
        calls->push_back("ik" + std::to_string(layer));
        auto* animator = get_component<Animator>();
        animator->set_ik_position(AvatarIKGoal::right_hand, {1, 2, 3});
        animator->set_ik_position_weight(AvatarIKGoal::right_hand, 1.5f);
        animator->set_look_at_weight(0.25f);
    }
    void OnPreCull() override { calls->push_back("camera"); }
};
FURROW_COMPONENT(Reacher);

class AnimationTest : public EngineTest {
protected:
    ~AnimationTest() override { Reacher::calls->clear(); }
    Animator* animator = make_with<Animator>("Farmer");
};

TEST_F(AnimationTest, BoolParametersByName) {
    animator->parameters = {"Walk", "Run"};
    EXPECT_FALSE(animator->get_bool("Walk"));
    animator->set_bool("Walk", true);
    animator->set_bool("Run", true);
    animator->set_bool("Run", false);
    EXPECT_TRUE(animator->get_bool("Walk"));
    EXPECT_FALSE(animator->get_bool("Run"));
    EXPECT_TRUE(log.lines().empty());

    // A name the animator does not offer changes nothing and is reported.
    animator->set_bool("walk", true);
    EXPECT_FALSE(animator->get_bool("walk"));
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::error);
    EXPECT_FALSE(animator->has_parameter("walk"));
}

TEST_F(AnimationTest, IkPassRunsAfterLateUpdateAndBeforeCameras) {
    make_with<Camera>("Cam")->game_object().add_component<Reacher>();
    animator->game_object().add_component<Reacher>();
    frames(1);
    // The camera's object has no animator, so it gets no IK call.
    EXPECT_THAT(Reacher::calls.get(), ElementsAre("late", "late", "ik0", "camera"));
    const auto& hand = animator->ik_goal(AvatarIKGoal::right_hand);
    EXPECT_EQ(hand.position, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(hand.position_weight, 1) << "weights are clamped";
    EXPECT_FLOAT_EQ(animator->look_at_weight(), 0.25f);
    EXPECT_FLOAT_EQ(animator->ik_goal(AvatarIKGoal::left_hand).position_weight, 0);

    animator->set_enabled(false);
    frames(1);
    EXPECT_EQ(animator->ik_passes(), 1);
}

// Each parameter that is on moves the object one step on from where it
// started; it eases there, and the parameters the animator lacks count as off.
TEST_F(AnimationTest, SlideMovesOneStepPerParameterThatIsOn) {
    animator->parameters = {"from1to2", "from2to3"};
    GameObject& view = animator->game_object();
    view.set_local_position({1, 2, 3});
    auto* slide = view.add_component<AnimatorSlide>();
    slide->parameters = {"from1to2", "from2to3", "missing"};
    slide->step = {12, 0, 0};
    frames(1);
    EXPECT_EQ(view.local_position(), (Vec3{1, 2, 3}));

    animator->set_bool("from1to2", true);
    frames(1);
    EXPECT_GT(view.local_position().x, 1.0f);
    EXPECT_LT(view.local_position().x, 13.0f);
    frames(240);
    EXPECT_NEAR(view.local_position().x, 13.0f, 0.01f);

    animator->set_bool("from2to3", true);
    frames(240);
    EXPECT_NEAR(view.local_position().x, 25.0f, 0.01f);
    animator->set_bool("from1to2", false);
    animator->set_bool("from2to3", false);
    frames(240);
    EXPECT_NEAR(view.local_position().x, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(view.local_position().y, 2.0f);
    EXPECT_TRUE(log.lines().empty()); // a missing parameter is not asked for
}

} // namespace
} // namespace furrow::testing
