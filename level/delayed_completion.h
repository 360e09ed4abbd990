// Completes a story level a fixed time after this object first becomes active (a scene that
// plays out by itself), handing the controls back first.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class GameManagertracOld;

class complete222 : public Component {
public:
    Ref<GameManagertracOld> level;
    Ref<GameObject> drvcanvas; // vehicle controls canvas
    Ref<GameObject> Ctrl;

    // Game time from start to completion.
    static constexpr double delay_seconds = 11;

    void declare(Declaration& d) override;
    void Start() override;

private:
    Sequence finish();
};

} // namespace furrow
