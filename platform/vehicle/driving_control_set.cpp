/*
 * Keeps at most one of two control sets active, as the vehicle's controller setting asks. The same
 * check runs at start and on later frames, so a changed setting needs no notification.
 */
#include "platform/vehicle/driving_control_set.h"

#include "platform/vehicle/vehicle_settings.h"

namespace furrow {

FURROW_COMPONENT(DrivingControlSet);

void DrivingControlSet::declare(Declaration& d) {
    d.field("touch_buttons", touch_buttons).field("steering_wheel", steering_wheel);
}

void DrivingControlSet::apply() {
    const bool wheel = VehicleSettings::mobile_controller.get() == VehicleSettings::steering_wheel;
    GameObject* buttons = touch_buttons.get();
    GameObject* wheel_set = steering_wheel.get();
    // Testing the flag first limits set_active to real changes; an empty reference skips only its
    // own set.
    if (buttons && buttons->active_self() == wheel) buttons->set_active(!wheel);
    if (wheel_set && wheel_set->active_self() != wheel) wheel_set->set_active(wheel);
}

} // namespace furrow

namespace furrow {

void DrivingControlSet::OnDisable() {
    // A set below this object keeps its own flag.
    for (const Ref<GameObject>& set : {touch_buttons, steering_wheel})
        if (GameObject* o = set.get(); o && o->active_self() && !o->is_descendant_of(game_object()))
            o->set_active(false);
}

} // namespace furrow
