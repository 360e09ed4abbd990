// Reads the virtual input and the device for the sample scene.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class SampleControls : public Component {
public:
    float speed = 2;
    float travelled = 0; // distance moved by the "Horizontal" axis

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;
};

} // namespace furrow
