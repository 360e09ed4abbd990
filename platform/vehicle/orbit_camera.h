// The orbit camera: circles its target at a distance, turned by the look input.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// `orbit_x` turns around the target (degrees about the vertical), `orbit_y`
// looks down on it (degrees, kept within the limits). The axes "Mouse X" and
// "Mouse Y" add to them while `use_input` is set.
class OrbitCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 8.0f;
    float orbit_x = 0;
    float orbit_y = 20.0f;
    float min_orbit_y = -10.0f;
    float max_orbit_y = 80.0f;
    float orbit_speed = 3.0f; // degrees per unit of input
    bool use_input = true;

    void declare(Declaration& d) override;
    void LateUpdate() override;
};

} // namespace furrow
