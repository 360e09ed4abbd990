// Runs the level's one-way day-and-rain cycle on the skybox exposure and the sun's colour.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace furrow {

// Phase 0 darkens to night and holds, phase 1 brightens to day and dims to a
// rainy sky, phase 2 keeps that sky for the rest of the level.
class SkyController : public Component {
public:
    Ref<Light> lt;
    float changeskyexp = 8;
    float speed = 1; // seconds per unit of exposure
    bool Inc = false;
    bool Dec = false;
    float r = 1, g = 1, b = 1;
    int count = 0;

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;

    Sequence StopForRain();
    Sequence StopForDayRain();

    // How far the sky has dimmed: 0 while the sun is at full strength, rising as the
    // exposure falls below where the sun starts to dim, 1 at the darkest. Lamps, headlights
    // and glowing markers follow it.
    float darkness() const;

private:
    void write_exposure();
    void set_light();
    void dim_light(float step);

    // Each hold is started once in its phase, however many frames sit at the bottom.
    bool rain_started_ = false;
    bool day_rain_started_ = false;
};

} // namespace furrow
