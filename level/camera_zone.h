// A camera zone: entering it sets the driving camera's distance and height to the zone's.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Collider;

class camera : public Component {
public:
    float distance = 0;
    float height = 0;
    Ref<GameObject> DRVCam; // carries the follow camera

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;

private:
    Sequence apply();
};

} // namespace furrow
