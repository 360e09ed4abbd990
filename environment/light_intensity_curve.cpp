/*
 * Sets the light's intensity from a curve and keeps the play position in lightIntenseAnimTime.
 * Past the curve's end, looping takes precedence over switching the light off; with neither set,
 * the last intensity stays.
 */
#include "environment/light_intensity_curve.h"

#include "platform/render/render.h"

namespace furrow {

FURROW_COMPONENT(LightAnimation);

void LightAnimation::declare(Declaration& d) {
    d.field("lightIntenseCurve", lightIntenseCurve).field("m_DefaultIntensity", m_DefaultIntensity);
    d.field("disableOnAnimEnd", disableOnAnimEnd).field("m_LoopAnimation", m_LoopAnimation);
    d.field("lightIntenseAnimTime", lightIntenseAnimTime);
}

void LightAnimation::Update() {
    Light* light = get_component<Light>();
    if (!light) return;
    if (lightIntenseAnimTime <= lightIntenseCurve.duration()) {
        // Evaluated before the time advances: with a duration of 1 and steps of 0.4, the curve is
        // shown at 0, 0.4 and 0.8, and 1.2 ends the run.
        light->intensity = lightIntenseCurve.evaluate(lightIntenseAnimTime);
        lightIntenseAnimTime += engine().time().delta_time();
    } else if (m_LoopAnimation) {
        // One frame at the resting intensity between two runs of the curve.
        light->intensity = m_DefaultIntensity;
        lightIntenseAnimTime = 0;
    } else if (disableOnAnimEnd) {
        light->set_enabled(false);
    }
}

} // namespace furrow
