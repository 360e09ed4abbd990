// Logs the tag of every trigger its object enters or leaves, for the sample scenes.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class SampleContactLog : public Component {
public:
    int entered = 0;

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

} // namespace furrow
