/*
 * Scales 180 degrees by frame time, keeping the speed independent of frame rate.
 */
#include "environment/pitch_spinner.h"

namespace furrow {

FURROW_COMPONENT(XRoate);

void XRoate::Update() {
    game_object().rotate({180 * engine().time().delta_time(), 0, 0});
}

} // namespace furrow
