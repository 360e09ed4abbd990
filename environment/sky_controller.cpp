/*
 * Moves one exposure value down and up over time and copies it to the skybox, with the sun's
 * colour following at the dark end. Inc and Dec hold the direction and count the phase: Update
 * turns the direction at the limits, while the two timed sequences advance count. Start sets the
 * top exposure, from which the first descent begins.
 */
#include "environment/sky_controller.h"

#include <algorithm>

namespace furrow {

FURROW_COMPONENT(SkyController);

namespace {
constexpr float top_exposure = 8;
constexpr float bottom_exposure = 0.35f;
constexpr float rainy_exposure = 1.7f;
constexpr float light_threshold = 1.5f;
} // namespace

void SkyController::declare(Declaration& d) {
    d.field("lt", lt).field("changeskyexp", changeskyexp).field("speed", speed);
    d.field("Inc", Inc).field("Dec", Dec);
    d.field("r", r).field("g", g).field("b", b).field("count", count);
}

// An exposure of 0.925 gives 0.575 / 1.15 = 0.5; the rainy 1.7 clamps to 0.
float SkyController::darkness() const {
    return std::clamp((light_threshold - changeskyexp) / (light_threshold - bottom_exposure), 0.0f,
                      1.0f);
}

void SkyController::Start() {
    Inc = false;
    Dec = false;
    count = 0;
    changeskyexp = top_exposure;
    rain_started_ = false;
    day_rain_started_ = false;
    write_exposure();
}

void SkyController::Update() {
    const float d = engine().time().delta_time() / speed;

    if (changeskyexp <= bottom_exposure) {
        // Both flags are cleared every frame here, so the night holds until StopForRain moves
        // count to 1 along with Inc.
        if (count == 0) {
            Inc = false;
            Dec = false;
            if (!rain_started_) {
                rain_started_ = true;
                start_sequence(StopForRain());
            }
        } else {
            Inc = true;
            Dec = false;
        }
    }

    if (changeskyexp >= top_exposure) {
        Inc = false;
        Dec = true;
    } else if (Inc) {
        changeskyexp += d;
        write_exposure();
        if (changeskyexp >= light_threshold && r < 1 && g < 1 && b < 1) {
            r += d;
            g += d;
            b += d;
            set_light();
        }
    }

    if (!Dec) return;
    if (count == 1) {
        // The descent ends at 1.7, above the sun's 1.5, so the sun dims here only if a single step
        // jumps that gap.
        if (changeskyexp > rainy_exposure) {
            changeskyexp -= d;
            write_exposure();
            if (changeskyexp <= light_threshold) dim_light(d);
        } else if (!day_rain_started_) {
            day_rain_started_ = true;
            start_sequence(StopForDayRain());
        }
    } else if (count == 0) {
        changeskyexp -= d;
        write_exposure();
        if (changeskyexp <= light_threshold) dim_light(d);
    }
}

Sequence SkyController::StopForRain() {
    co_await wait_seconds(47.5);
    co_await wait_seconds(50);
    Inc = true;
    Dec = false;
    count = 1;
}

Sequence SkyController::StopForDayRain() {
    co_await wait_seconds(45);
    // Neither branch of Update matches 2, so the exposure stays put although Dec is still set.
    count = 2;
}

void SkyController::write_exposure() {
    if (Material* sky = RenderSettings::of(engine()).skybox.get())
        sky->set_float("_Exposure", changeskyexp);
}

void SkyController::set_light() {
    if (lt) lt->color = Color(r, g, b, 1);
}

void SkyController::dim_light(float step) {
    // A colour below black means nothing to the renderer, so the night stops at 0.
    r = std::max(0.0f, r - step);
    g = std::max(0.0f, g - step);
    b = std::max(0.0f, b - step);
    set_light();
}

} // namespace furrow
