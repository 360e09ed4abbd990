// Turns its object about the vertical axis by a curve-driven step each frame, keeping it level.
#pragma once

#include "platform/core/curve.h"
#include "platform/core/engine.h"

namespace furrow {

class RotatorN : public Component {
public:
    Curve curve;
    float speed = 0;
    float time = 0;

    void declare(Declaration& d) override;
    void Update() override;
};

} // namespace furrow
