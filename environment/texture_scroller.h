// Scrolls its renderer's main texture sideways, a little further every frame.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace furrow {

class ScrollTextures : public Component {
public:
    float scrollSpeed = 0;
    float offset = 0; // grows without wrapping
    Ref<MeshRenderer> mesh;

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;
};

} // namespace furrow
