// The inverse-kinematics step the two hand-goal components share: pin one hand to a target and
// turn the head toward a look target.
#pragma once

#include "platform/animation/animation.h"

namespace furrow::hand_goal_pass {

// With `active` false every weight the pass owns goes to 0. Otherwise an empty look target
// leaves the look-at as it is, and an empty hand target leaves the hand goal as it is.
void apply(Animator* animator, AvatarIKGoal hand_goal, bool active, const GameObject* hand,
           const GameObject* look);

} // namespace furrow::hand_goal_pass
