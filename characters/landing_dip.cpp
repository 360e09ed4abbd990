/*
 * Runs m_Offset from 0 to BobAmount and back, one step per frame.
 */
#include "characters/landing_dip.h"

#include "platform/core/engine.h"

namespace furrow {

Sequence bl_LerpControlledBob::DoBobCycle(Engine& engine) {
    for (const bool down : {true, false}) {
        for (float t = 0; t < BobDuration; t += engine.time().delta_time()) {
            const float share = t / BobDuration;
            m_Offset = BobAmount * (down ? share : 1 - share);
            co_await next_frame();
        }
    }
    // The loop stops short of share 1, so zero is set exactly.
    m_Offset = 0;
}

} // namespace furrow
