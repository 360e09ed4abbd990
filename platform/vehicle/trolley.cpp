/*
 * Couples by pointing the joint on the same object at the vehicle's body, and uncouples by
 * clearing that reference. The joint alone holds the state, so is_coupled asks it and no flag can
 * drift.
 */
#include "platform/vehicle/trolley.h"

#include "platform/core/log.h"

namespace furrow {

void Trolley::declare(Declaration& d) {
    d.field("vehicle", vehicle)
        .field("couple_at_start", couple_at_start)
        .operation("Couple", &Trolley::Couple)
        .operation("Uncouple", &Trolley::Uncouple);
}

void Trolley::Start() {
    if (couple_at_start) Couple();
}

void Trolley::Couple() {
    auto* joint = get_component<ConfigurableJoint>();
    if (!joint) {
        log_error("Trolley on " + game_object().path() + " has no ConfigurableJoint");
        return;
    }
    joint->connected_body = vehicle;
}

void Trolley::Uncouple() {
    // Without a joint there is nothing to release, so no error is logged.
    if (auto* joint = get_component<ConfigurableJoint>()) joint->connected_body.reset();
}

bool Trolley::is_coupled() const {
    auto* joint = get_component<ConfigurableJoint>();
    return joint && joint->has_connected_body();
}

FURROW_COMPONENT(Trolley);

} // namespace furrow
