/*
 * Turns the time since the last OnEnable into an image's alpha, so showing the object again
 * replays the fade from the start; without an Image on the object nothing happens.
 */
#include "platform/ui/screen_fade.h"

#include "platform/ui/ui.h"

#include <algorithm>

namespace furrow {

FURROW_COMPONENT(ScreenFade);

void ScreenFade::declare(Declaration& d) {
    d.field("fadeIn", fade_in).field("hold", hold).field("fadeOut", fade_out).field("peak", peak);
}

float ScreenFade::alpha() const {
    const float t = elapsed_;
    if (t < fade_in) return peak * std::clamp(t / fade_in, 0.0f, 1.0f);
    if (t < fade_in + hold) return peak;
    // Reached after the hold: a fade_out of zero ends at 0 here, before the division below.
    if (fade_out <= 0) return 0;
    return peak * std::clamp(1 - (t - fade_in - hold) / fade_out, 0.0f, 1.0f);
}

void ScreenFade::OnEnable() {
    elapsed_ = 0;
    apply();
}

void ScreenFade::Update() {
    elapsed_ += engine().time().delta_time();
    apply();
}

void ScreenFade::apply() {
    Image* image = get_component<Image>();
    if (!image) return;
    const float a = alpha();
    image->color.a = a;
    image->raycast_target = a > 0;
}

} // namespace furrow
