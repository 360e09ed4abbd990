#include "environment/curve_spinner.h"

namespace furrow {

FURROW_COMPONENT(RotatorN);

void RotatorN::declare(Declaration& d) {
    d.field("curve", curve).field("speed", speed).field("time", time);
}

void RotatorN::Update() {
    time += engine().time().delta_time();
    const float a = curve.evaluate(time);
    // The step is per frame, not per second; pitch and roll are dropped.
    const float yaw = game_object().euler_angles().y + a * speed;
    game_object().set_euler_angles({0, yaw, 0});
}

} // namespace furrow
