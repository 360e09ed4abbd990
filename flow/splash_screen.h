// The splash: shows for five seconds of game time, then opens the loading screen.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Welcom : public Component {
public:
    void Start() override;

private:
    Sequence load();
};

} // namespace furrow
