/*
 * When its button goes down, this plays the assigned audio source or, without one, the source on
 * the same object; a VehicleController beside it blocks the sound unless driven, and without one
 * nothing blocks it.
 */
#include "platform/vehicle/vehicle_horn.h"

#include "platform/input/input.h"
#include "platform/vehicle/vehicle_controller.h"

namespace furrow {

FURROW_COMPONENT(VehicleHorn);

void VehicleHorn::declare(Declaration& d) {
    d.field("horn", horn).field("button", button);
}

void VehicleHorn::Update() {
    if (!Input::of(engine()).button_down(button)) return;
    // Not from a parked vehicle while the player walks.
    if (const auto* vehicle = get_component<VehicleController>(); vehicle && !vehicle->driven())
        return;
    AudioSource* source = horn.get();
    if (!source) source = get_component<AudioSource>();
    if (source) source->play();
}

} // namespace furrow
