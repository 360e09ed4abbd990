// Shows the on-screen driving controls the player chose: the touch buttons or the steering
// wheel, as the vehicle's controller setting says.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// Sits on the driving canvas. The level managers and the settings panel change the controller
// setting at any time, so the set shown follows it every frame.
class DrivingControlSet : public Component {
public:
    Ref<GameObject> touch_buttons;  // Left, Right, Gas, Brake, Handbrake, Horn
    Ref<GameObject> steering_wheel; // the wheel, the pedals, Handbrake, Horn

    void Start() override { apply(); }
    void LateUpdate() override { apply(); }
    // Off the screen with the canvas: the wheel may stand outside it.
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    void apply();
};

} // namespace furrow
