/*
 * Runs nested coroutines: LightningManager waits a random gap and then awaits FlashSequence, which
 * awaits Flash once per flash in the burst. Flash turns elapsed frame time into a brightness and
 * hands it to the subclass through set_brightness. The counter, lengths and countdown are members
 * rather than locals, so two loops running on one component would overwrite each other's progress.
 */
#include "environment/lightning_flashes.h"

#include "platform/core/random.h"

#include <algorithm>

namespace furrow {

void LightningFlashes::declare(Declaration& d) {
    d.field("_fMaxFlashLight", _fMaxFlashLight).field("_fMinFlashLight", _fMinFlashLight);
    d.field("_fNonFlashLight", _fNonFlashLight);
    d.field("_iMaxFlashes", _iMaxFlashes).field("_iMinFlashes", _iMinFlashes);
    d.field("_fMinTimeBetweenLighting", _fMinTimeBetweenLighting)
        .field("_fMaxTimeBetweenLightning", _fMaxTimeBetweenLightning);
    d.field("_fMinTimeBetweenLightningFlashes", _fMinTimeBetweenLightningFlashes)
        .field("_fMaxTimeBetweenLightningFlashes", _fMaxTimeBetweenLightningFlashes);
    d.field("_fMinFlashLength", _fMinFlashLength).field("_fMaxFlashLength", _fMaxFlashLength);
    d.field("_fFlashLerpTime", _fFlashLerpTime);
    d.field("iFlashesInSequence", iFlashesInSequence).field("i", i);
    d.field("flashLength", flashLength).field("fFlashBrightness", fFlashBrightness);
    d.field("flerpTimeLeft", flerpTimeLeft);
}

Sequence LightningFlashes::LightningManager() {
    Random& random = Random::of(engine());
    for (;;) {
        // The wait comes first, so a quiet gap also precedes the first burst.
        co_await wait_seconds(random.range(_fMinTimeBetweenLighting, _fMaxTimeBetweenLightning));
        co_await FlashSequence();
    }
}

Sequence LightningFlashes::FlashSequence() {
    Random& random = Random::of(engine());
    iFlashesInSequence = random.range(_iMinFlashes, _iMaxFlashes);
    for (i = 0; i < iFlashesInSequence; ++i) {
        co_await Flash();
        // This pause also follows the last flash, so it adds to the wait between bursts.
        co_await wait_seconds(
            random.range(_fMinTimeBetweenLightningFlashes, _fMaxTimeBetweenLightningFlashes));
    }
}

Sequence LightningFlashes::Flash() {
    Random& random = Random::of(engine());
    flashLength = random.range(_fMinFlashLength, _fMaxFlashLength);
    fFlashBrightness = random.range(_fMinFlashLight, _fMaxFlashLight);

    // The fades count down the time left, so the last frame of each lands
    // exactly on its target however long that frame was.
    flerpTimeLeft = _fFlashLerpTime;
    // The weight t falls from 1 to 0. With a fade of 0.2 s, 0.05 s elapsed, rest level 1 and flash
    // level 5, t is 0.75 and the brightness 2. A fade time of zero skips the loop, and with it the
    // division.
    while (flerpTimeLeft > 0) {
        flerpTimeLeft -= engine().time().delta_time();
        const float t = std::clamp(flerpTimeLeft / _fFlashLerpTime, 0.0f, 1.0f);
        set_brightness(fFlashBrightness + t * (_fNonFlashLight - fFlashBrightness));
        co_await next_frame();
    }

    co_await wait_seconds(flashLength);

    // The first fade left the countdown at or below zero, so it must be refilled.
    flerpTimeLeft = _fFlashLerpTime;
    while (flerpTimeLeft > 0) {
        flerpTimeLeft -= engine().time().delta_time();
        const float t = std::clamp(flerpTimeLeft / _fFlashLerpTime, 0.0f, 1.0f);
        set_brightness(_fNonFlashLight + t * (fFlashBrightness - _fNonFlashLight));
        co_await next_frame();
    }
}

} // namespace furrow
