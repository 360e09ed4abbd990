// Pins the character's left hand to a target object and turns its head toward a look target,
// in the animator's inverse-kinematics pass.
#pragma once

#include "platform/animation/animation.h"

namespace furrow {

class IKControlLeft : public Component {
public:
    Ref<Animator> animator; // the character's, taken at start
    bool ikActive = false;
    Ref<GameObject> leftHandObj; // may be empty
    Ref<GameObject> lookObj;     // may be empty

    void declare(Declaration& d) override;
    void Start() override;
    void OnAnimatorIK(int layer) override;
};

} // namespace furrow
