// The walking head bob: the camera sways sideways and up and down along one curve, at a pace
// set by the walker's speed.
#pragma once

#include "characters/record_fields.h"
#include "platform/core/curve.h"
#include "platform/render/render.h"

namespace furrow {

class bl_CurveControlledBob {
public:
    float HorizontalBobRange = 0.33f;
    float VerticalBobRange = 0.33f;
    // One sway: centre, one side, centre, the other side, centre.
    Curve Bobcurve{{{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}}};
    float VerticaltoHorizontalRatio = 1;

    float m_CyclePositionX = 0;
    float m_CyclePositionY = 0;
    float m_BobBaseInterval = 0;
    Vec3 m_OriginalCameraPosition;
    float m_Time = 0; // the curve's length

    void Setup(const furrow::Camera& camera, float bobBaseInterval);
    // The camera's local position for this step, moving at `speed`.
    Vec3 DoHeadBob(float speed, float dt);

    template <class Self, class Visit> static void parts(Self& s, Visit&& v) {
        v("HorizontalBobRange", s.HorizontalBobRange);
        v("VerticalBobRange", s.VerticalBobRange);
        v("Bobcurve", s.Bobcurve);
        v("VerticaltoHorizontalRatio", s.VerticaltoHorizontalRatio);
    }
};
FURROW_RECORD_FIELD(bl_CurveControlledBob)

} // namespace furrow
