// The animator: parameters, IK goals and the IK pass.
#include "platform/animation/animation.h"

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

} // namespace
} // namespace furrow::testing
