// Flashes a light's intensity in random bursts of lightning.
#pragma once

#include "environment/lightning_flashes.h"
#include "platform/render/render.h"

namespace furrow {

class LightningLightAnimator : public LightningFlashes {
public:
    Ref<Light> _lhtLightingLight;

    void declare(Declaration& d) override;
    void Start() override;

protected:
    void set_brightness(float brightness) override;
};

} // namespace furrow
