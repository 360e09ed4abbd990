// Shows a list of sprites on a UI image one after the other, seventeen a second, by game time.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <vector>

namespace furrow {

class gifFile1 : public Component {
public:
    std::vector<Ref<Sprite>> animatedImages;
    Ref<Image> animatedImageObj;

    void declare(Declaration& d) override;
    void Update() override;
};

} // namespace furrow
