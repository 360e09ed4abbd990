/*
 * Passes the vehicle's contacts to Level through Completed() or the core's Failed(); with no Level
 * set, the finish is still hidden and the "Animation" pair still swapped.
 */
#include "level/story_vehicle_triggers.h"

#include "core/keys.h"
#include "level/level_rules.h"
#include "level/story_level_manager.h"
#include "platform/physics/collider.h"

namespace furrow {

using level_rules::set_active;

FURROW_COMPONENT(PlayerController);

void PlayerController::declare(Declaration& d) {
    d.field("_Prop", _Prop).field("Hg1", Hg1).field("Hgainm", Hgainm).field("Level", Level);
}

void PlayerController::Start() {
    for (const auto& prop : _Prop)
        set_active(prop, false);
    // The bound is this list's own size, not the number of levels, since the index picks from
    // _Prop.
    const int level = level_rules::stored_index(engine(), keys::story_level, _Prop.size());
    set_active(level_rules::entry(_Prop, level), true);
}

// Each tag is tested in turn.
void PlayerController::OnTriggerEnter(Collider& other) {
    GameObject& object = other.game_object();
    if (object.compare_tag("Finish")) {
        // Hidden, the finish completes the level once.
        object.set_active(false);
        if (Level) Level->Completed();
    }
    if (object.compare_tag("Fail") && Level) Level->core.Failed();
    if (object.compare_tag("Animation")) {
        set_active(Hg1, false);
        set_active(Hgainm, true);
    }
}

// Solid fail objects arrive here and trigger ones in OnTriggerEnter(), so both kinds fail the
// level.
void PlayerController::OnCollisionEnter(const Collision& collision) {
    if (collision.compare_tag("Fail") && Level) Level->core.Failed();
}

} // namespace furrow
