/*
 * Start logs the device's memory, network state and version; Update turns the horizontal axis into
 * movement along x.
 */
#include "tests/samples/sample_controls.h"

#include "platform/device/device.h"
#include "platform/input/input.h"

namespace furrow {

FURROW_COMPONENT(SampleControls);

void SampleControls::declare(Declaration& d) {
    d.field("speed", speed).field("travelled", travelled);
}

void SampleControls::Start() {
    const Device& device = Device::of(engine());
    log_info("Memory " + std::to_string(device.memory_mb()) + " MB");
    log_info(device.network_reachable() ? "Network on" : "Network off");
    log_info("Version " + device.version());
}

void SampleControls::Update() {
    const Input& input = Input::of(engine());
    // Multiplying by the frame's time makes speed a rate per second: axis 1 at speed 2 over 0.02 s
    // gives 0.04.
    const float step = input.axis("Horizontal") * speed * engine().time().delta_time();
    // A negative axis lowers this sum, so it is net movement.
    travelled += step;
    game_object().translate({step, 0, 0});
    if (input.key_down("Space")) log_info("Jump");
}

} // namespace furrow
