// Turns its object about the vertical axis every frame: the moving part of the
// profiling scene's "animated" test prop.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class PropSpinner : public Component {
public:
    float degreesPerSecond = 90;

    void declare(Declaration& d) override;
    void Update() override;
};

} // namespace furrow
