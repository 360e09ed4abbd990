/*
 * Turns the tractor's contacts into level events, told apart by the tag of the object touched.
 * Finish and fail go to the level manager; the other tags swap idle objects for working ones or
 * start a cut-scene. The cut-scene takes the driving camera and controls away in the trigger
 * handler, and a timed sequence gives them back.
 */
#include "level/tractor_vehicle_triggers.h"

#include "core/keys.h"
#include "level/level_rules.h"
#include "level/tractor_level_manager.h"
#include "platform/physics/collider.h"

namespace furrow {

using level_rules::set_active;

FURROW_COMPONENT(PlayerController1);

void PlayerController1::declare(Declaration& d) {
    d.field("_Prop", _Prop)
        .field("waterfallIdeal", waterfallIdeal)
        .field("waterfall", waterfall)
        .field("cultivatorIdeal", cultivatorIdeal)
        .field("cultivator", cultivator)
        .field("chackpoint", chackpoint)
        .field("camdrv", camdrv)
        .field("camanilevel", camanilevel)
        .field("camanicold", camanicold)
        .field("ui", ui)
        .field("Hg1", Hg1)
        .field("Hgainm", Hgainm)
        .field("LevelNew", LevelNew);
}

// The other levels' props stay as the scene has them.
void PlayerController1::Start() {
    // The index is bounded by the prop list, not by the manager's level list, so _Prop needs an
    // entry for each level in the same order.
    const int level = level_rules::stored_index(engine(), keys::tractor_level, _Prop.size());
    set_active(level_rules::entry(_Prop, level), true);
}

// Each tag is tested in turn.
void PlayerController1::OnTriggerEnter(Collider& other) {
    GameObject& object = other.game_object();
    if (object.compare_tag("Finish")) {
        // The finish is hidden before the manager is told, so it cannot be entered a second time.
        object.set_active(false);
        if (LevelNew) LevelNew->Completed();
    }
    if (object.compare_tag("Fail") && LevelNew) LevelNew->core.Failed();
    // The checkpoints appear together with the working implement, so the route shows only once
    // there is something to work with.
    if (object.compare_tag("cultivator")) {
        set_active(cultivator, true);
        set_active(chackpoint, true);
        set_active(cultivatorIdeal, false);
    }
    if (object.compare_tag("WaterTank")) {
        set_active(waterfall, true);
        set_active(waterfallIdeal, false);
    }
    if (object.compare_tag("camanimation")) {
        set_active(camdrv, false);
        set_active(camanilevel, true);
        set_active(ui, false);
        start_sequence(cut_scene());
    }
    if (object.compare_tag("Animation")) {
        set_active(Hg1, false);
        set_active(Hgainm, true);
    }
}

// Solid obstacles arrive here and trigger volumes in OnTriggerEnter; a fail tag ends the level
// through either.
void PlayerController1::OnCollisionEnter(const Collision& collision) {
    if (collision.compare_tag("Fail") && LevelNew) LevelNew->core.Failed();
}

Sequence PlayerController1::cut_scene() {
    co_await wait_seconds(cut_scene_seconds);
    // Undoes what the trigger did. camanicold is not switched on by this class, but it goes off
    // too, so neither cut-scene camera is left over the driving view.
    set_active(camdrv, true);
    set_active(ui, true);
    set_active(camanilevel, false);
    set_active(camanicold, false);
}

} // namespace furrow
