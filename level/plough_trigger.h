// Where the plough or the trolley is dropped off: swaps the props, and the plough's drop-off
// completes the story level.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Collider;
class GameManagertracOld;

class ActiveProps : public Component {
public:
    Ref<GameObject> disableProp;
    Ref<GameObject> enableProp;
    Ref<GameManagertracOld> Level;

    // The implement's body is held back once it has been dropped off.
    static constexpr float dropped_drag = 2.0f;

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
};

} // namespace furrow
