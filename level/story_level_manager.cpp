/*
 * Sets up a story level in Start() from the stored level number, which picks the table row, the
 * level object and the start point. After that it reacts to calls: a contact hands over to the
 * milking scene, the sound switch stores and applies its setting, and Completed() ends the level.
 * Completed() reacts at once and leaves the panel and the saving to the delayed sequence Comp().
 * Vehicles, panels and the shared handlers live in core, which works on this manager's own level
 * list.
 */
#include "level/story_level_manager.h"

#include "core/keys.h"
#include "level/level_rules.h"
#include "level/level_table.h"
#include "level/vehicle_reset.h"
#include "menu/level_selection.h"
#include "platform/physics/collider.h"
#include "platform/store/store.h"

#include <exception>

namespace furrow {

FURROW_COMPONENT(GameManagertracOld);

using namespace level_rules;

namespace {

// Story events carry the cargo level number; the reports built on them expect it.
constexpr std::string_view event_level = keys::cargo_level;

} // namespace

// Level and clickSound are declared after core and so are not constructed yet at this point. Only
// their addresses may be taken here, not their contents.
GameManagertracOld::GameManagertracOld()
    : core(*this, {.level_key = event_level,
                   .events = {.completed = "completed_trolly_Mode_levelNo: ",
                              .failed = "failed_trolly_Mode_levelNo: ",
                              .level_list = "goToLevel_from_trolly_Mode_levelNo: ",
                              .restart = "restart_trolly_Mode_levelNo: ",
                              .next = "nextLevel_trolly_Mode_levelNo: ",
                              .home = "home_from_trolly_Mode_levelNo: "},
                   .isLevelOn = &isLevelOn,
                   .levels = &Level,
                   .progress_key = keys::story_level,
                   .next_log = "Level NO::::",
                   .picked_level = &levelSelection::levelNo,
                   .click = &clickSound}) {}

// The core's fields come first, then the manager's own in the order of their declaration, which
// follows the scene data.
void GameManagertracOld::declare(Declaration& d) {
    core.declare(d);
    d.field("trolleyPosition", trolleyPosition)
        .field("Harvesterpostion", Harvesterpostion)
        .field("Level", Level)
        .shared("isLevelOn", isLevelOn)
        .field("tutorial", tutorial)
        .field("milkfarmer", milkfarmer)
        .field("trolley", trolley)
        .field("HarvesterG", HarvesterG)
        .field("waterTank", waterTank)
        .field("animals", animals)
        .field("progressbBar", progressbBar)
        .field("fertilizers", fertilizers)
        .field("btnOn", btnOn)
        .field("btnOff", btnOff)
        .field("Wood", Wood)
        .field("gandum", gandum)
        .field("straw", straw)
        .field("Mango", Mango)
        .field("joystic", joystic)
        .field("Balti", Balti)
        .field("StrawBale", StrawBale)
        .field("startbtn", startbtn)
        .field("clickSound", clickSound)
        .operation("Completed", &GameManagertracOld::Completed)
        .operation("SoundsButton", &GameManagertracOld::SoundsButton);
}

void GameManagertracOld::Start() {
    core.begin_level();

    const int level = stored_index(engine(), keys::story_level, Level.size());
    const LevelRow row = level_row(game_object(), level);
    place_task(row);
    apply_sound();

    GameObject* main_vehicle = entry(core.Player, 0);
    GameObject* second_vehicle = entry(core.Player, 1);
    // Both vehicles are set from the same flag, so the row leaves just one of them switched on.
    set_active(main_vehicle, !row.second_vehicle);
    set_active(second_vehicle, row.second_vehicle);

    apply_control(engine(), core.btnSteering.get(), core.btnTouch.get());
    set_active(progressbBar, row.progress_bar);

    // The value 2 marks the tutorial as shown. The first start finds something else, stores 2 and
    // leaves the tutorial as the scene has it; the next start reads 2 and hides it.
    if (engine().store().get(keys::tutorial) == 2)
        set_active(tutorial, false);
    else
        engine().store().set(keys::tutorial, 2);

    reset_checkpoints();
    set_active(entry(Level, level), true);
    set_active(entry(core.info, level), true);

    // The main vehicle is placed and shown in every level, also where the second one drives.
    core.place_at_start(main_vehicle, level);
    VehicleReset::level_started();

    apply_steering_picture(engine(), core.steringSprites, core.steringimage.get());
    apply_horn(engine(), core.hornclip, core.horn.get());

    apply_far_clip(engine(), core.myCamera.get());
    apply_quality(engine());

    core.topSideBanners(false);
}

// The animals are independent of the task, while the branches below exclude one another. A row
// with neither named task and a negative trolley point leaves the trolley as the scene has it.
void GameManagertracOld::place_task(const LevelRow& row) {
    if (row.animals) set_active(animals, true);
    if (row.task == "water_tank") {
        set_active(trolley, false);
        move_to(waterTank.get(), entry(trolleyPosition, row.trolley_point));
        set_active(waterTank, true);
    } else if (row.task == "harvester") {
        set_active(trolley, false);
        // The harvester is only moved here, not switched on, unlike the water tank above.
        move_to(HarvesterG.get(), entry(Harvesterpostion, row.harvester_at));
    } else if (row.trolley_point >= 0) {
        // Hide, move, show the load, show: the trolley never appears at its old place.
        set_active(trolley, false);
        move_to(trolley.get(), entry(trolleyPosition, row.trolley_point));
        // An empty load name means the trolley goes out bare.
        if (!row.load.empty()) set_active(load_named(row.load), true);
        set_active(trolley, true);
    }
}

// Names are compared exactly with the table's spelling. An unknown one is logged and gives null,
// so the level still starts.
GameObject* GameManagertracOld::load_named(const std::string& name) {
    const std::pair<std::string_view, Ref<GameObject>*> loads[] = {{"fertilizers", &fertilizers},
                                                                   {"Wood", &Wood},
                                                                   {"gandum", &gandum},
                                                                   {"straw", &straw},
                                                                   {"Mango", &Mango},
                                                                   {"StrawBale", &StrawBale}};
    for (const auto& [field, load] : loads)
        if (field == name) return load->get();
    log_error("level table: no trolley load \"" + name + "\"");
    return nullptr;
}

void GameManagertracOld::apply_sound() {
    const bool muted = sound_muted(engine());
    // The switch stays live beside the panels: muting there is heard at once, but the sound comes
    // back only when the game runs again (the panel's way out restores what the switch says).
    if (muted || engine().time().time_scale() > 0) set_volume(engine(), muted ? 0.0f : 1.0f);
    // The buttons follow the setting even when the volume was left alone above, so one of the two
    // is always the one shown.
    set_active(btnOff, !muted);
    set_active(btnOn, muted);
}

// Swaps the walking farmer and his stick for the milking figures. A second contact just sets the
// same four states again.
void GameManagertracOld::OnTriggerEnter(Collider& other) {
    if (other.game_object().tag() != "milkfarmer") return;
    set_active(core.farmer, false);
    set_active(joystic, false);
    set_active(milkfarmer, true);
    set_active(Balti, true);
}

// complete_once() lets a single call through, so touching several finishes starts one sequence and
// pays once. The drag slows the main vehicle during the five seconds before Comp() makes it
// kinematic.
void GameManagertracOld::Completed() {
    if (!core.complete_once()) return;
    start_sequence(Comp());
    set_drag(entry(core.Player, 0), 10);
    set_active(core.woaimage, true);
    set_active(startbtn, false);
    set_active(core.Ui, false);
}

Sequence GameManagertracOld::Comp() {
    co_await wait_seconds(2);
    show_interstitial();
    co_await wait_seconds(3);
    // The store is checked before anything on screen changes, so a StoreError from that check
    // skips the complete panel and goes straight to progress_not_saved(). Other exceptions are
    // only logged.
    try {
        level_rules::check_progress_saved(engine());
        set_active(core.woaimage, false);
        core.topSideBanners(true);
        set_kinematic(entry(core.Player, 0));
        // All panels are cleared first, so that panel 2 does not come up over one still open.
        hide_all(core.Panel);
        show_panel(engine(), core.Panel, 2);
        set_volume(engine(), 0);
        // Read again from the store, because Start() keeps the index only in a local.
        const int level = stored_index(engine(), keys::story_level, Level.size());
        level_rules::save_completion_and_pay(engine(),
                                             keys::word_number(keys::story_played, level));
    } catch (const StoreError& e) {
        level_rules::progress_not_saved(engine(), core.Panel, e);
    } catch (const std::exception& e) {
        log_error(std::string("Level complete: ") + e.what());
    }
}

void GameManagertracOld::SoundsButton(int num) {
    // Stored before apply_sound() runs, since that takes the mute state from the engine and not
    // from num.
    engine().store().set(keys::sound, num);
    play(clickSound.get());
    apply_sound();
}

} // namespace furrow
