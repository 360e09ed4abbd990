/*
 * Sets both vehicle axes, runs the engine for the given time, then zeroes them without restoring
 * earlier values.
 */
#include "platform/vehicle/script_drive.h"

#include "platform/input/input.h"

namespace furrow {

void drive_for(Engine& engine, float throttle, float steer, double seconds) {
    Input& in = Input::of(engine);
    in.set_axis("Vertical", throttle);
    in.set_axis("Horizontal", steer);
    engine.run_for(seconds);
    in.set_axis("Vertical", 0);
    in.set_axis("Horizontal", 0);
}

} // namespace furrow
