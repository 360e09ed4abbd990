/*
 * Multiplies 360 degrees by frame time, so frame rate leaves speed unchanged.
 */
#include "environment/roll_spinner.h"

namespace furrow {

FURROW_COMPONENT(rotationjhula);

void rotationjhula::Update() {
    game_object().rotate({0, 0, 360 * engine().time().delta_time()});
}

} // namespace furrow
