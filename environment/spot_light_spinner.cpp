/*
 * Turns the object about y by _fRotationSpeed times frame time, so a negative speed reverses the
 * direction.
 */
#include "environment/spot_light_spinner.h"

namespace furrow {

FURROW_COMPONENT(SpotLightSourcePointMover);

void SpotLightSourcePointMover::declare(Declaration& d) {
    d.field("_fRotationSpeed", _fRotationSpeed);
}

void SpotLightSourcePointMover::Update() {
    game_object().rotate({0, _fRotationSpeed * engine().time().delta_time(), 0});
}

} // namespace furrow
