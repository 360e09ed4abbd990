/*
 * Feeds the right hand's targets to the shared inverse-kinematics pass, using the Animator looked
 * up once at start.
 */
#include "characters/right_hand_goal.h"

#include "characters/hand_goal_pass.h"

namespace furrow {

FURROW_COMPONENT(IKControlRight);

void IKControlRight::declare(Declaration& d) {
    d.field("animator", animator)
        .field("ikActive", ikActive)
        .field("rightHandObj", rightHandObj)
        .field("lookObj", lookObj);
}

void IKControlRight::Start() {
    // Overwrites whatever the declared animator field held before.
    animator = get_component<Animator>();
}

void IKControlRight::OnAnimatorIK(int) {
    hand_goal_pass::apply(animator.get(), AvatarIKGoal::right_hand, ikActive, rightHandObj.get(),
                          lookObj.get());
}

} // namespace furrow
