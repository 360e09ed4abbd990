// The running kick: widens the walker's field of view while running and narrows it back on
// walking, along a curve.
#pragma once

#include "characters/record_fields.h"
#include "platform/core/curve.h"
#include "platform/core/sequence.h"
#include "platform/render/render.h"

namespace furrow {

class bl_FOVKick {
public:
    Ref<furrow::Camera> Camera;
    float originalFov = 0;
    float FOVIncrease = 3;    // degrees added at full run
    float TimeToIncrease = 1; // seconds
    float TimeToDecrease = 1;
    Curve IncreaseCurve{{{0, 0}, {1, 1}}}; // share of the increase over the share of the time

    void Setup(furrow::Camera* camera);
    // Timed sequences for the walker to start; each leaves the view exactly at its end value.
    Sequence FOVKickUp(Engine& engine);
    Sequence FOVKickDown(Engine& engine);

    template <class Self, class Visit> static void parts(Self& s, Visit&& v) {
        v("Camera", s.Camera);
        v("originalFov", s.originalFov);
        v("FOVIncrease", s.FOVIncrease);
        v("TimeToIncrease", s.TimeToIncrease);
        v("TimeToDecrease", s.TimeToDecrease);
        v("IncreaseCurve", s.IncreaseCurve);
    }

private:
    // Where along the curve the view stands now, 0 (walking) to 1 (running).
    float share_now() const;
};
FURROW_RECORD_FIELD(bl_FOVKick)

} // namespace furrow
