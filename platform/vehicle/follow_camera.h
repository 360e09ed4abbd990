// The driving camera: stays behind and above its target, easing after it.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// Third-person follow camera on the camera's object. Each frame it turns
// towards the target's heading and height with the given damping (0 snaps)
// and keeps `distance` behind and `height` above the target, looking at it.
class FollowCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 6.0f;
    float height = 2.0f;
    float height_damping = 2.0f;
    float rotation_damping = 3.0f;
    float look_height = 1.0f; // the point looked at, above the target's origin

    void declare(Declaration& d) override;
    void OnEnable() override { snap_ = true; }
    void LateUpdate() override;

private:
    bool snap_ = true;
    float yaw_ = 0;
    float y_ = 0;
};

} // namespace furrow
