// Hand and look goals in the IK pass, and facing the camera.
#include "characters/face_camera.h"
#include "characters/left_hand_goal.h"
#include "characters/right_hand_goal.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

class HandGoalTest : public EngineTest {
protected:
    // The bucket gets a position with three different coordinates and a quarter turn, so a swapped
    // axis, a zero position or an unturned goal fails the checks below.
    HandGoalTest() {
        animator = make_with<Animator>("Farmer");
        hand = make("Bucket");
        hand->set_position({1, 2, 3});
        hand->set_euler_angles({0, 90, 0});
        look = make("Cow");
        look->set_position({0, 1, 9});
    }
    // Both sides run the same pass on their own goal.
    template <class Control>
    void check_side(AvatarIKGoal goal, Ref<GameObject> Control::*hand_obj) {
        // The control goes on the Animator's own object. The test never assigns control->animator,
        // yet expects it to be filled after the first frame.
        Control* control = animator->game_object().add_component<Control>();
        control->ikActive = true;
        // hand_obj is a pointer to member, so this one body fills leftHandObj or rightHandObj,
        // whichever the caller passes.
        control->*hand_obj = hand;
        control->lookObj = look;
        frames(1);
        EXPECT_EQ(control->animator.get(), animator);
        const Animator::IKGoal& g = animator->ik_goal(goal);
        EXPECT_EQ(g.position_weight, 1);
        EXPECT_EQ(g.rotation_weight, 1);
        EXPECT_EQ(g.position, Vec3(1, 2, 3));
        EXPECT_LT(angle_between(g.rotation, hand->rotation()), 0.01f);
        EXPECT_EQ(animator->look_at_weight(), 1);
        EXPECT_EQ(animator->look_at_position(), Vec3(0, 1, 9));

        // Switched off: the hand's two weights and the look weight go to 0 in the next pass.
        control->ikActive = false;
        frames(1);
        EXPECT_EQ(animator->ik_goal(goal).position_weight, 0);
        EXPECT_EQ(animator->ik_goal(goal).rotation_weight, 0);
        EXPECT_EQ(animator->look_at_weight(), 0);
        // Both sides drive the same look weight, so this control is removed before the caller
        // checks the next side.
        engine.destroy(control);
        frames(1);
    }
    Animator* animator;
    GameObject* hand;
    GameObject* look;
};

TEST_F(HandGoalTest, EachSidePinsItsOwnHandAndClearsWhenInactive) {
    check_side<IKControlLeft>(AvatarIKGoal::left_hand, &IKControlLeft::leftHandObj);
    // Read after the left control has come and gone: a weight of 1 written to the wrong hand would
    // still stand here, because switching off clears only the control's own hand.
    EXPECT_EQ(animator->ik_goal(AvatarIKGoal::right_hand).position_weight, 0);
    check_side<IKControlRight>(AvatarIKGoal::right_hand, &IKControlRight::rightHandObj);
}

TEST_F(HandGoalTest, EmptyTargetsLeaveTheAnimatorsGoalsAlone) {
    // The seeded 0.5 and 0.25 are neither the 1 of an active goal nor the 0 of an inactive one, so
    // finding them unchanged shows that nothing was written.
    animator->set_ik_position_weight(AvatarIKGoal::left_hand, 0.5f);
    animator->set_ik_position(AvatarIKGoal::left_hand, {7, 7, 7});
    animator->set_look_at_weight(0.25f);
    auto* control = animator->game_object().add_component<IKControlLeft>();
    control->ikActive = true;
    frames(1);
    EXPECT_EQ(animator->ik_goal(AvatarIKGoal::left_hand).position_weight, 0.5f);
    EXPECT_EQ(animator->ik_goal(AvatarIKGoal::left_hand).position, Vec3(7, 7, 7));
    EXPECT_EQ(animator->look_at_weight(), 0.25f);

    // A target removed later reads as empty, and so does the animator.
    control->lookObj = look;
    engine.destroy(look);
    frames(1); // gone at the end of this frame
    // The target still existed during the frame just run, so the weight is seeded again before the
    // first frame without it.
    animator->set_look_at_weight(0.25f);
    frames(1);
    EXPECT_EQ(animator->look_at_weight(), 0.25f);
    engine.destroy(animator);
    frames(2);
    EXPECT_FALSE(control->animator);
}

class FaceCameraTest : public EngineTest {
protected:
    FaceCameraTest() {
        GameObject* cam = make("Main");
        cam->set_tag("MainCamera");
        main = cam->add_component<Camera>();
        cam->set_position({0, 0, 10});
        face = make_with<LookAtCamera>("Sign");
    }
    Vec3 forward() const { return face->game_object().forward(); }
    Camera* main;
    LookAtCamera* face;
};

TEST_F(FaceCameraTest, FallsBackToTheMainCameraAndFollowsIt) {
    frames(1);
    EXPECT_EQ(face->lookAtCamera.get(), main);
    EXPECT_NEAR(forward().z, 1, 1e-4f);
    main->game_object().set_position({10, 0, 0});
    frames(1);
    EXPECT_NEAR(forward().x, 1, 1e-4f);
}

TEST_F(FaceCameraTest, OnlyOnStartFacesOnceAndAnAssignedCameraWins) {
    GameObject* other = make("Other");
    other->set_position({-10, 0, 0});
    // Assigned before the first frame, so the fallback to the tagged camera has nothing to fill.
    // The two cameras lie on different axes, and x = -1 can only mean this one.
    face->lookAtCamera = other->add_component<Camera>();
    face->lookOnlyOnStart = true;
    frames(1);
    EXPECT_NEAR(forward().x, -1, 1e-4f);
    // Following this move would turn forward to z = -1. Keeping x = -1 shows that the sign faced
    // the camera once and then stopped.
    other->set_position({0, 0, -10});
    frames(2);
    EXPECT_NEAR(forward().x, -1, 1e-4f);
}

} // namespace
} // namespace furrow::testing
