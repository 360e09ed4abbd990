// Lights that come on as the sky dims towards night and go off in daylight: a vehicle's
// headlights (casting shadows where the quality allows) and the glow around it.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"

#include <vector>

namespace furrow {

class SkyController;

class NightLights : public Component {
public:
    std::vector<Ref<Light>> lights;
    // The sky's darkness (0 day .. 1 night) at which they come on and go off again; the gap
    // keeps them from flickering while the sky hovers about one value.
    float onAt = 0.15f;
    float offAt = 0.05f;
    Ref<SkyController> sky; // empty: the scene's sky, found when they start
    // The spot lights cast shadows on the two better quality levels, when the player keeps
    // shadows on.
    bool castShadows = true;

    bool isOn = false; // run-time

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;

private:
    void apply();
};

} // namespace furrow
