// Flashes a renderer's material emission in random bursts of lightning.
#pragma once

#include "environment/lightning_flashes.h"
#include "platform/render/render.h"

namespace furrow {

class MaterialEmissiveAnimator : public LightningFlashes {
public:
    bool _bInstantiateNewMaterial = false; // false: every user of the material flashes
    Ref<MeshRenderer> _rdrRenderer;
    Color _colTargetColour = Color::white(); // the glow at brightness 1

    void declare(Declaration& d) override;
    void Start() override;

    void ApplyIntensity(float fBrightness);

protected:
    void set_brightness(float brightness) override { ApplyIntensity(brightness); }
};

} // namespace furrow
