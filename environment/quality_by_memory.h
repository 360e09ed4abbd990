// Picks the rendering quality level from the device's memory size when the scene starts.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class QuaityChange : public Component {
public:
    void Start() override;
};

} // namespace furrow
