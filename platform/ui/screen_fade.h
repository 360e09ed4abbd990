// A full-screen overlay that dips the screen to dark and back each time it is shown.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// On the object of a full-screen Image. Each time the object is shown, the image's alpha
// rises from 0 to `peak` over `fade_in` seconds of game time, stays there `hold` seconds and
// falls back to 0 over `fade_out`. The object stays shown (code that switches it on expects
// it to be on); once clear it no longer catches presses.
class ScreenFade : public Component {
public:
    float fade_in = 0.4f;
    float hold = 0.8f;
    float fade_out = 0.8f;
    float peak = 1.0f;

    // The alpha the overlay has now.
    float alpha() const;

    void declare(Declaration& d) override;
    void OnEnable() override;
    void Update() override;

private:
    void apply();
    float elapsed_ = 0;
};

} // namespace furrow
