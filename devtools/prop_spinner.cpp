/*
 * Adds a yaw step scaled by the frame time, so the turning speed does not depend on the frame
 * rate.
 */
#include "devtools/prop_spinner.h"

namespace furrow {

FURROW_COMPONENT(PropSpinner);

void PropSpinner::declare(Declaration& d) {
    d.field("degreesPerSecond", degreesPerSecond);
}

void PropSpinner::Update() {
    game_object().rotate({0, degreesPerSecond * engine().time().delta_time(), 0});
}

} // namespace furrow
