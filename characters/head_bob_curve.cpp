/*
 * Sways a position around the resting one captured by Setup, keeping separate sideways and
 * vertical phases along one curve.
 */
#include "characters/head_bob_curve.h"

#include <cmath>

namespace furrow {

void bl_CurveControlledBob::Setup(const furrow::Camera& camera, float bobBaseInterval) {
    m_BobBaseInterval = bobBaseInterval;
    m_OriginalCameraPosition = camera.game_object().local_position();
    m_Time = Bobcurve.duration();
}

Vec3 bl_CurveControlledBob::DoHeadBob(float speed, float dt) {
    const Vec3 o = m_OriginalCameraPosition;
    const Vec3 at{o.x + Bobcurve.evaluate(m_CyclePositionX) * HorizontalBobRange,
                  o.y + Bobcurve.evaluate(m_CyclePositionY) * VerticalBobRange, o.z};
    // Before Setup both are 0, and the phases then stand still instead of dividing by zero.
    if (m_BobBaseInterval > 0 && m_Time > 0) {
        // Speed 5, dt 0.02 and interval 5 advance 0.02.
        const float advance = speed * dt / m_BobBaseInterval;
        m_CyclePositionX = std::fmod(m_CyclePositionX + advance, m_Time);
        m_CyclePositionY =
            std::fmod(m_CyclePositionY + advance * VerticaltoHorizontalRatio, m_Time);
    }
    return at;
}

} // namespace furrow
