// A marker that goes as soon as the player reaches it.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Collider;

class field : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
};

} // namespace furrow
