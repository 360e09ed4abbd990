// Rolls its object about its own z axis, one turn a second (a swinging or spinning prop).
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class rotationjhula : public Component {
public:
    void Update() override;
};

} // namespace furrow
