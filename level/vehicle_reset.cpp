/*
 * Remembers where vehicles started, the last checkpoint passed and how each coupled trolley sits,
 * and uses these to stand the driven vehicle upright again. Level managers and checkpoints report
 * through static calls that reach the scene's one instance. Update watches for the reset button
 * and for a vehicle lying over, and both lead to ResetVehicle.
 */
#include "level/vehicle_reset.h"

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/trolley.h"
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

// Heading from the ground part of the forward vector: (0, 0, 1) gives 0 degrees and (1, 0, 0)
// gives 90.
float yaw_of(const GameObject& o) {
    const Vec3 f = o.forward();
    return std::atan2(f.x, f.z) * rad_to_deg;
}

void stand(GameObject& o, Vec3 position, Quat rotation) {
    o.set_position_and_rotation(position, rotation);
    // Without this the body would keep the speed and spin of its fall and could roll over again
    // where it is put.
    if (auto* body = o.get_component<Rigidbody>()) {
        body->set_velocity({});
        body->set_angular_velocity({});
    }
}

// The body's object the collider moves with, else the collider's own object.
const GameObject& body_of(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->get_component<Rigidbody>()) return *p;
    return o;
}

} // namespace

FURROW_COMPONENT(VehicleReset);

void VehicleReset::declare(Declaration& d) {
    d.field("Vehicles", Vehicles)
        .field("Trolleys", Trolleys)
        .field("flipSeconds", flipSeconds)
        .shared("instance", instance)
        .operation("ResetVehicle", &VehicleReset::ResetVehicle);
}

void VehicleReset::Awake() {
    instance = Ref<VehicleReset>(this);
}

bool VehicleReset::tipped(const GameObject& vehicle) {
    // More than 60 degrees from upright: no slope of the farm leans a vehicle that far.
    return vehicle.up().y < 0.5f;
}

GameObject* VehicleReset::driven() const {
    for (const auto& v : Vehicles) {
        GameObject* o = v.get();
        if (!o || !o->active_in_hierarchy()) continue;
        const auto* controller = o->get_component<VehicleController>();
        if (controller && controller->driven()) return o;
    }
    return nullptr;
}

// Null when the vehicle was not listed at level_started. The pointer goes into starts_, so it must
// not be kept past a change to that list.
const VehicleReset::Pose* VehicleReset::start_of(const GameObject& vehicle) const {
    for (const auto& [v, pose] : starts_)
        if (v.get() == &vehicle) return &pose;
    return nullptr;
}

// A trolley's place behind the vehicle is taken when it is first seen coupled, so the
// joint finds it where it left it.
void VehicleReset::note_hitches(const GameObject& vehicle) {
    for (const auto& t : Trolleys) {
        GameObject* o = t.get();
        if (!o || !o->active_in_hierarchy()) continue;
        const auto* trolley = o->get_component<Trolley>();
        const bool hitched = trolley && trolley->is_coupled() && trolley->vehicle &&
                             &trolley->vehicle->game_object() == &vehicle;
        auto known = std::find_if(hitches_.begin(), hitches_.end(),
                                  [&](const Hitch& h) { return h.trolley.get() == o; });
        // A trolley let go, or coupled to another vehicle, is forgotten, so its place is measured
        // afresh at the next coupling.
        if (!hitched) {
            if (known != hitches_.end()) hitches_.erase(known);
            continue;
        }
        // A place already known is kept, and none is taken from a tipped vehicle, where the offset
        // would be that of the wreck.
        if (known != hitches_.end() || tipped(vehicle)) continue;
        // Split into height and ground distance: an offset of (3, 0.5, 4) gives a rise of 0.5 and
        // 5 behind.
        Vec3 d = o->position() - vehicle.position();
        const float rise = d.y;
        d.y = 0;
        hitches_.push_back({t, d.length(), rise});
    }
}

void VehicleReset::Update() {
    // While the game is paused neither the button nor the tipping time counts.
    if (engine().time().time_scale() == 0) return;
    GameObject* vehicle = driven();
    if (!vehicle) {
        tipped_for_ = 0;
        return;
    }
    note_hitches(*vehicle);
    if (Input::of(engine()).button_down(input_names::reset_button)) {
        ResetVehicle();
        return;
    }
    // Only unbroken time counts: one frame upright sets it back to 0.
    tipped_for_ = tipped(*vehicle) ? tipped_for_ + engine().time().delta_time() : 0;
    if (tipped_for_ >= flipSeconds) ResetVehicle();
}

void VehicleReset::ResetVehicle() {
    GameObject* vehicle = driven();
    if (!vehicle) return;
    tipped_for_ = 0;
    // The last checkpoint comes first, then the recorded start; with neither, the vehicle is
    // righted on the spot, one unit higher so that it has room to turn over.
    const Pose* start = start_of(*vehicle);
    Pose to;
    if (checkpoint_) {
        to = *checkpoint_;
        // At the start's height over the ground, not the checkpoint's.
        to.position.y = start ? start->position.y : vehicle->position().y;
    } else if (start) {
        to = *start;
    } else {
        to = {vehicle->position() + Vec3::up(), yaw_of(*vehicle)};
    }
    const Quat facing = Quat::euler({0, to.yaw, 0});
    // Must come before the vehicle moves, since it measures from the present positions. The
    // on-screen button can call this method without Update having noted the hitches this frame.
    note_hitches(*vehicle);
    stand(*vehicle, to.position, facing);
    // The offset is turned with the vehicle. At yaw 0, a rise of 0.5 and 5 behind put the trolley
    // 5 units back along z and 0.5 up.
    for (const Hitch& h : hitches_)
        if (GameObject* t = h.trolley.get())
            stand(*t, to.position + facing * Vec3{0, h.rise, -h.behind}, facing);
    log_info("vehicle reset");
}

void VehicleReset::level_started() {
    VehicleReset* self = instance.get().get();
    if (!self) return;
    // Everything from an earlier level goes, so its checkpoint cannot become this level's return
    // point.
    self->starts_.clear();
    self->hitches_.clear();
    self->checkpoint_.reset();
    self->tipped_for_ = 0;
    // Vehicles switched off are recorded too, so the level may choose between them afterwards.
    for (const auto& v : self->Vehicles)
        if (GameObject* o = v.get()) self->starts_.push_back({v, {o->position(), yaw_of(*o)}});
}

void VehicleReset::passed(const GameObject& checkpoint, const GameObject& vehicle) {
    VehicleReset* self = instance.get().get();
    if (!self) return;
    // Facing the way the driver was going through it.
    self->checkpoint_ = Pose{checkpoint.position(), yaw_of(body_of(vehicle))};
}

} // namespace furrow
