// Turns its object to face a camera, once at start or every frame.
#pragma once

#include "platform/render/render.h"

namespace furrow {

class LookAtCamera : public Component {
public:
    Ref<Camera> lookAtCamera; // may be empty: the main camera at start
    bool lookOnlyOnStart = false;

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;

    void LookCam();
};

} // namespace furrow
