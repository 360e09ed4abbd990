/*
 * Finds the Animator at start, then hands it and the left hand's targets to the shared pass on
 * each inverse-kinematics callback.
 */
#include "characters/left_hand_goal.h"

#include "characters/hand_goal_pass.h"

namespace furrow {

FURROW_COMPONENT(IKControlLeft);

void IKControlLeft::declare(Declaration& d) {
    d.field("animator", animator)
        .field("ikActive", ikActive)
        .field("leftHandObj", leftHandObj)
        .field("lookObj", lookObj);
}

void IKControlLeft::Start() {
    // Replaces any animator value set through the declared field.
    animator = get_component<Animator>();
}

void IKControlLeft::OnAnimatorIK(int) {
    hand_goal_pass::apply(animator.get(), AvatarIKGoal::left_hand, ikActive, leftHandObj.get(),
                          lookObj.get());
}

} // namespace furrow
