// Spins its object about its own vertical axis at a constant rate (a turning spot light).
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class SpotLightSourcePointMover : public Component {
public:
    float _fRotationSpeed = 0; // degrees per second

    void declare(Declaration& d) override;
    void Update() override;
};

} // namespace furrow
