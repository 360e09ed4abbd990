// The landing dip: after a landing the camera sinks a little and comes back up.
#pragma once

#include "characters/record_fields.h"
#include "platform/core/sequence.h"

namespace furrow {

class Engine;

class bl_LerpControlledBob {
public:
    float BobDuration = 0.2f; // seconds down, and as many back up
    float BobAmount = 0.1f;   // how far down, world units

    float m_Offset = 0;

    float Offset() const { return m_Offset; }
    Sequence DoBobCycle(Engine& engine);

    template <class Self, class Visit> static void parts(Self& s, Visit&& v) {
        v("BobDuration", s.BobDuration);
        v("BobAmount", s.BobAmount);
    }
};
FURROW_RECORD_FIELD(bl_LerpControlledBob)

} // namespace furrow
