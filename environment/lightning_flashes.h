// The random bursts of lightning flashes that the light and the glowing-material animators share.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// Endless bursts of flashes, each flash fading in, holding and fading out.
// A subclass says what a brightness means (a light's intensity, a glow).
class LightningFlashes : public Component {
public:
    float _fMaxFlashLight = 0;
    float _fMinFlashLight = 0;
    float _fNonFlashLight = 0;
    int _iMaxFlashes = 0;
    int _iMinFlashes = 0;
    float _fMinTimeBetweenLighting = 0;
    float _fMaxTimeBetweenLightning = 0;
    float _fMinTimeBetweenLightningFlashes = 0;
    float _fMaxTimeBetweenLightningFlashes = 0;
    float _fMinFlashLength = 0;
    float _fMaxFlashLength = 0;
    float _fFlashLerpTime = 0;

    // The running burst and flash, readable while they run.
    int iFlashesInSequence = 0;
    int i = 0;
    float flashLength = 0;
    float fFlashBrightness = 0;
    float flerpTimeLeft = 0;

    void declare(Declaration& d) override;

    Sequence LightningManager();
    Sequence FlashSequence();
    Sequence Flash();

protected:
    virtual void set_brightness(float brightness) = 0;
};

} // namespace furrow
