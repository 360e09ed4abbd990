// Play-script support: hold the vehicle input for a while.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// Holds "Vertical" at `throttle` and "Horizontal" at `steer` for `seconds` of
// frames, then lets both go.
void drive_for(Engine& engine, float throttle, float steer, double seconds);

} // namespace furrow
