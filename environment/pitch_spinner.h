// Turns its object about its own x axis, half a turn a second.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class XRoate : public Component {
public:
    void Update() override;
};

} // namespace furrow
