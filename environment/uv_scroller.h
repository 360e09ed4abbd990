// Moves its renderer's main texture at a steady speed, after every other per-frame update.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Animationtexture : public Component {
public:
    Vec2 Animationspeed{-0.5f, 0};
    Vec2 uvOffset{0, 0};

    void declare(Declaration& d) override;
    void LateUpdate() override;
};

} // namespace furrow
