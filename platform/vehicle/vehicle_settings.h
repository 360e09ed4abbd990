// The vehicle package's class-wide settings, set by the level managers and the menu.
#pragma once

#include "platform/core/shared_state.h"

namespace furrow {

struct VehicleSettings {
    // How the on-screen controls steer: touch-screen buttons, or the steering wheel.
    static constexpr int touch_screen_buttons = 0;
    static constexpr int steering_wheel = 2;
    static inline Shared<int> mobile_controller{touch_screen_buttons};
};

} // namespace furrow
