/*
 * Writes one hand's goal and the head's look-at to the animator, or zeroes their weights when
 * inactive.
 */
#include "characters/hand_goal_pass.h"

namespace furrow::hand_goal_pass {

void apply(Animator* animator, AvatarIKGoal hand_goal, bool active, const GameObject* hand,
           const GameObject* look) {
    if (!animator) return;
    if (!active) {
        animator->set_ik_position_weight(hand_goal, 0);
        animator->set_ik_rotation_weight(hand_goal, 0);
        // The look-at weight takes no hand, so left and right passes on one animator write the
        // same value and the later call wins.
        animator->set_look_at_weight(0);
        return;
    }
    if (look) {
        animator->set_look_at_weight(1);
        animator->set_look_at_position(look->position());
    }
    if (hand) {
        animator->set_ik_position_weight(hand_goal, 1);
        animator->set_ik_rotation_weight(hand_goal, 1);
        animator->set_ik_position(hand_goal, hand->position());
        animator->set_ik_rotation(hand_goal, hand->rotation());
    }
}

} // namespace furrow::hand_goal_pass
