// Publishes its camera's camera-to-world matrix to shaders as "_Camera2World" before culling.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace furrow {

class CameraInverseViewMatrix : public Component {
public:
    Ref<Camera> camCamera; // empty: the camera on this object, found on first use

    void declare(Declaration& d) override;
    void OnPreCull() override;

    Camera* TargetCamera();
};

} // namespace furrow
