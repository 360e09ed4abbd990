/*
 * Switches a group of lights by the sky's darkness, starting from off. Update changes them only
 * when the state flips, but sets spot shadows every frame, so quality changes take effect at once.
 */
#include "environment/night_lights.h"

#include "environment/sky_controller.h"

namespace furrow {

FURROW_COMPONENT(NightLights);

void NightLights::declare(Declaration& d) {
    d.field("lights", lights).field("onAt", onAt).field("offAt", offAt).field("sky", sky);
    d.field("castShadows", castShadows);
    d.field("isOn", isOn);
}

void NightLights::Start() {
    if (!sky) sky = engine().find_component<SkyController>();
    isOn = false;
    apply();
}

void NightLights::Update() {
    const float dark = sky ? sky->darkness() : 0.0f;
    const bool was = isOn;
    // With onAt 0.6 and offAt 0.4, a darkness of 0.5 keeps the current state, which prevents
    // flicker; a missing sky counts as 0.
    if (!isOn && dark >= onAt) isOn = true;
    if (isOn && dark <= offAt) isOn = false;
    if (isOn != was) apply();
    const QualitySettings& quality = QualitySettings::of(engine());
    const bool shadows = castShadows && quality.shadows && quality.level() >= 2;
    for (const auto& l : lights)
        if (Light* light = l.get(); light && light->light_type == LightType::spot)
            light->shadows = shadows;
}

void NightLights::apply() {
    for (const auto& l : lights)
        if (Light* light = l.get()) light->set_enabled(isOn);
}

} // namespace furrow
