// Plays an intensity curve on the light of its object, once or looped.
#pragma once

#include "platform/core/curve.h"
#include "platform/core/engine.h"

namespace furrow {

class LightAnimation : public Component {
public:
    Curve lightIntenseCurve; // its last key's time is the animation's length
    float m_DefaultIntensity = 1;
    bool disableOnAnimEnd = false;
    bool m_LoopAnimation = false;
    float lightIntenseAnimTime = 0;

    void declare(Declaration& d) override;
    void Update() override;
};

} // namespace furrow
