/*
 * Moves the camera's field of view between its resting value and that value plus FOVIncrease, one
 * step per frame in two sequences. Setup must come first, because both measure from the
 * originalFov it stores. Camera is tested again after each wait, so a reference that empties
 * midway ends the sequence.
 */
#include "characters/fov_kick.h"

#include <algorithm>

namespace furrow {

void bl_FOVKick::Setup(furrow::Camera* camera) {
    Camera = camera;
    if (camera) originalFov = camera->field_of_view;
}

float bl_FOVKick::share_now() const {
    if (!Camera || FOVIncrease == 0) return 0;
    return std::clamp((Camera->field_of_view - originalFov) / FOVIncrease, 0.0f, 1.0f);
}

Sequence bl_FOVKick::FOVKickUp(Engine& engine) {
    // Starting part-way up (a kick cut short) keeps the view from jumping.
    float t = share_now() * TimeToIncrease;
    while (Camera && t < TimeToIncrease) {
        Camera->field_of_view =
            originalFov + IncreaseCurve.evaluate(t / TimeToIncrease) * FOVIncrease;
        co_await next_frame();
        t += engine.time().delta_time();
    }
    if (Camera) Camera->field_of_view = originalFov + FOVIncrease;
}

Sequence bl_FOVKick::FOVKickDown(Engine& engine) {
    // With the view at 0.4 of the increase and TimeToDecrease 1, t starts at 0.6, leaving 0.4 s.
    float t = (1 - share_now()) * TimeToDecrease;
    while (Camera && t < TimeToDecrease) {
        const float share = 1 - t / TimeToDecrease;
        Camera->field_of_view = originalFov + IncreaseCurve.evaluate(share) * FOVIncrease;
        co_await next_frame();
        t += engine.time().delta_time();
    }
    if (Camera) Camera->field_of_view = originalFov;
}

} // namespace furrow
