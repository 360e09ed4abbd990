/*
 * Brings up the tractor level whose number is in the store and ends it once its task is done.
 * Start switches on the level's objects, stands the vehicles and the farmer at their places, then
 * applies the player's settings. Completed accepts one finish, saves it and starts Comp, which
 * waits, shows an ad and opens the result panel. Controls, panels and vehicles are held by the
 * shared core, which is given this mode's level list and running flag by address.
 */
#include "level/tractor_level_manager.h"

#include "core/keys.h"
#include "level/level_rules.h"
#include "level/level_table.h"
#include "level/vehicle_reset.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

namespace furrow {

FURROW_COMPONENT(GameManagerTractorMode);

using namespace level_rules;

namespace {

constexpr std::string_view level_key = keys::tractor_level;

} // namespace

// LevelNew is declared after core and so is not constructed yet here: only its address may be
// taken, and the list must not be read before this constructor is done.
GameManagerTractorMode::GameManagerTractorMode()
    : core(*this, {.level_key = level_key,
                   .events = {.completed = "Completed_tractor_Mode_levelNo: ",
                              .failed = "levelFailed_from_tractor_Mode_levelNo: ",
                              .level_list = "goto_Levels_from_tractor_Mode_levelNo: ",
                              .restart = "restart_tractor_Mode_levelNo: ",
                              .next = "nextfrom_tractor_Mode_levelNo: ",
                              .home = "home_from_tractor_Mode_levelNo: "},
                   .isLevelOn = &isLevelOn,
                   .levels = &LevelNew,
                   .progress_key = level_key,
                   .next_log = "Level No New::::",
                   .next_ad_at_once = true,
                   .next_panel = 3,
                   .next_restores_volume = true,
                   .failed_ads = LevelManagerCore::Mode::FailedAds::ad_then_banners}) {}

void GameManagerTractorMode::declare(Declaration& d) {
    core.declare(d);
    d.field("LevelNew", LevelNew)
        .shared("isLevelOn", isLevelOn)
        .field("progressbBar", progressbBar)
        .field("Rain", Rain)
        .operation("Completed", &GameManagerTractorMode::Completed)
        .operation("Rainchack", &GameManagerTractorMode::Rainchack)
        .operation("Quilty", &GameManagerTractorMode::Quilty);
}

void GameManagerTractorMode::Start() {
    core.begin_level();
    reset_checkpoints();

    // One index picks the level, its info, the vehicles' start and the farmer's place, so those
    // lists must keep the same order.
    const int level = stored_index(engine(), level_key, LevelNew.size());
    const LevelRow row = level_row(game_object(), level);
    set_active(entry(LevelNew, level), true);
    set_active(entry(core.info, level), true);
    apply_steering_picture(engine(), core.steringSprites, core.steringimage.get());

    // Both vehicles wait at the same start point; the level picks one below.
    GameObject* main_vehicle = entry(core.Player, 0);
    GameObject* second_vehicle = entry(core.Player, 1);
    GameObject* start = entry(core.VehiclePosition, level);
    // The vehicles are moved while switched off and come on already standing at the start.
    set_active(main_vehicle, false);
    set_active(second_vehicle, false);
    move_to(main_vehicle, start);
    move_to(second_vehicle, start);
    set_active(main_vehicle, true);
    set_active(second_vehicle, true);
    // Must follow the moves: the reset records where each vehicle stands now as the place to bring
    // it back to.
    VehicleReset::level_started();

    set_active(core.farmer, false);
    move_to(core.farmer.get(), entry(core.FarmerPosition, level));
    set_active(core.farmer, true);

    apply_horn(engine(), core.hornclip, core.horn.get());
    Quilty();
    Rainchack();
    set_active(progressbBar, row.progress_bar);

    // One vehicle stays on, the other goes off, by the level's table row.
    set_active(main_vehicle, !row.second_vehicle);
    set_active(second_vehicle, row.second_vehicle);

    apply_controller(engine());
    apply_volume(engine());
    core.topSideBanners(false);
}

void GameManagerTractorMode::Quilty() {
    apply_quality(engine());
}

void GameManagerTractorMode::Rainchack() {
    // Exactly 2048 MB still counts as small. Rain is switched off below but never on here, so a
    // larger device keeps it as the scene has it.
    if (Device::of(engine()).memory_mb() > 2048) {
        if (core.myCamera) core.myCamera->far_clip_plane = 500;
    } else {
        // Small devices see less and get no rain.
        if (core.myCamera) core.myCamera->far_clip_plane = 80;
        set_active(Rain, false);
    }
}

void GameManagerTractorMode::Completed() {
    // A second finish in the same level stops here, so it is neither saved again nor given a
    // second panel.
    if (!core.complete_once()) return;
    start_sequence(Comp());
    // Either vehicle may be the one in use, so both get the drag that slows them down.
    set_drag(entry(core.Player, 0), 10);
    set_drag(entry(core.Player, 1), 10);
    set_active(core.woaimage, true);
    set_active(core.Ui, false);
    const int level = stored_index(engine(), level_key, LevelNew.size());
    const LevelRow row = level_row(game_object(), level);
    level_rules::save_completion(engine(), keys::word_number(keys::tractor_played, level));
}

// Tractor levels pay nothing, so the panel comes up without a payout.
Sequence GameManagerTractorMode::Comp() {
    // The panel comes after two waits, 2 seconds before the ad and 3 after it.
    co_await wait_seconds(2);
    show_interstitial();
    co_await wait_seconds(3);
    try {
        // Completed has already asked for the save; a StoreError here means it did not hold, and
        // the sequence ends without opening panel 2.
        level_rules::check_progress_saved(engine());
    } catch (const StoreError& e) {
        level_rules::progress_not_saved(engine(), core.Panel, e);
        co_return;
    }
    set_active(core.woaimage, false);
    core.topSideBanners(true);
    hide_all(core.Panel);
    show_panel(engine(), core.Panel, 2);
    set_volume(engine(), 0);
}

} // namespace furrow
