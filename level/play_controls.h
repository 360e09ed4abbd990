// Keeps the on-screen controls under it off the screen while the game stands still.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// Sits beside a Canvas on a set of on-screen controls (the driving controls, the walking
// stick, the pause button) or the hint that tells how to work them. Every panel of a level (paused,
// settings, complete, failed, the next level loading) and an ad's loading screen stop time, so the
// controls could not be used beside them: the canvas is switched off until time runs again. Only
// the canvas is switched, never the object, as the vehicle and the walkers read whether their
// controls are shown to know who is driven.
class PlayControls : public Component {
public:
    void Start() override { apply(); }
    void LateUpdate() override { apply(); }

private:
    void apply();
};

} // namespace furrow
