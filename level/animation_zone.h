// An animation zone: the player inside it lowers an animated prop and raises its dust.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Animator;
class Collider;

class AnimationChanger : public Component {
public:
    Ref<Animator> Anim;   // may be empty
    Ref<GameObject> Dust; // may be empty

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

} // namespace furrow
