/*
 * Starts the inherited burst loop in Start and writes each brightness it yields to the referenced
 * light's intensity, ignoring it while no light is set.
 */
#include "environment/lightning_light_animator.h"

namespace furrow {

FURROW_COMPONENT(LightningLightAnimator);

void LightningLightAnimator::declare(Declaration& d) {
    d.field("_lhtLightingLight", _lhtLightingLight);
    LightningFlashes::declare(d);
}

void LightningLightAnimator::Start() {
    start_sequence(LightningManager());
}

void LightningLightAnimator::set_brightness(float brightness) {
    if (_lhtLightingLight) _lhtLightingLight->intensity = brightness;
}

} // namespace furrow
