/*
 * Sorts the vehicle's contacts by tag and passes them to the level manager in LevelNew; without
 * one, no result is reported.
 */
#include "level/cargo_vehicle_triggers.h"

#include "level/cargo_level_manager.h"
#include "platform/physics/collider.h"

namespace furrow {

FURROW_COMPONENT(PlayerCargo);

void PlayerCargo::declare(Declaration& d) {
    d.field("LevelNew", LevelNew);
}

void PlayerCargo::OnTriggerEnter(Collider& other) {
    GameObject& object = other.game_object();
    if (object.compare_tag("Finish")) {
        // Switched off before the report, and even when LevelNew is empty, so this finish is used
        // up by its first contact.
        object.set_active(false);
        if (LevelNew) LevelNew->Completed();
    }
    if (object.compare_tag("Fail") && LevelNew) LevelNew->core.Failed();
}

void PlayerCargo::OnCollisionEnter(const Collision& collision) {
    if (collision.compare_tag("Fail") && LevelNew) LevelNew->core.Failed();
}

} // namespace furrow
