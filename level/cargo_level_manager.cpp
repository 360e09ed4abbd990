/*
 * Runs a cargo level by handing a LevelManagerCore the settings of this mode and adding the steps
 * that only this mode has. Start lays the scene out for the stored level number: the core places
 * the vehicle and farmer, then the trolley follows. Completed accepts the finish once and starts
 * Comp, which waits, opens the result panel, then saves and pays. Start and Comp both read the
 * level number from the store under the same key, so it must not change while the level is being
 * played.
 */
#include "level/cargo_level_manager.h"

#include "core/keys.h"
#include "level/level_rules.h"
#include "level/vehicle_reset.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

#include <exception>

namespace furrow {

FURROW_COMPONENT(GameManagecARGO);

using namespace level_rules;

namespace {

constexpr std::string_view level_key = keys::cargo_level;

} // namespace

// The core keeps the address of Levelcargo, which is declared after it and so is not constructed
// yet: the address may be stored here but not read through until this constructor has finished.
// The core is also given *this, so the component has to stay where it was built.
GameManagecARGO::GameManagecARGO()
    : core(*this, {.level_key = level_key,
                   .events = {.completed = "Completed_trolly_Mode_levelNo: ",
                              .failed = "failed_from_trolly_Mode_levelNo: ",
                              .level_list = "gotoLevels_from_trolly_Mode_levelNo: ",
                              .restart = "levelRestart_from_trolly_Mode_levelNo: ",
                              .next = "next_from_trolly_Mode_levelNo: ",
                              .home = "home_from_trolly_Mode_levelNo: "},
                   .isLevelOn = &isLevelOn,
                   .levels = &Levelcargo,
                   .progress_key = level_key,
                   .next_log = "Level No New::::",
                   .drags_second = false,
                   .time_first = true,
                   .restart_ad_at_once = true,
                   .next_restores_volume = true,
                   .failed_ads = LevelManagerCore::Mode::FailedAds::banners_then_ad}) {}

void GameManagecARGO::declare(Declaration& d) {
    core.declare(d);
    d.field("TrollyPostion", TrollyPostion)
        .field("Levelcargo", Levelcargo)
        .field("Props", Props)
        .shared("isLevelOn", isLevelOn)
        .field("Trolly", Trolly)
        .operation("Completed", &GameManagecARGO::Completed)
        .operation("Rainchack", &GameManagecARGO::Rainchack);
}

void GameManagecARGO::Start() {
    core.begin_level();
    Rainchack();
    reset_checkpoints();
    apply_steering_picture(engine(), core.steringSprites, core.steringimage.get());

    // One index picks from several parallel lists: level, prop, info, and the vehicle, farmer and
    // trolley start points. Only the size of Levelcargo goes into finding it, so the other lists
    // must follow the same order.
    const int level = stored_index(engine(), level_key, Levelcargo.size());
    set_active(entry(Levelcargo, level), true);
    set_active(entry(Props, level), true);
    set_active(entry(core.info, level), true);

    core.place_at_start(entry(core.Player, 0), level);

    // The trolley is switched off for the move, as the core does with the vehicle and farmer.
    // VehicleReset hears of the start only when all of them stand at their start points.
    set_active(Trolly, false);
    move_to(Trolly.get(), entry(TrollyPostion, level));
    set_active(Trolly, true);
    VehicleReset::level_started();

    apply_horn(engine(), core.hornclip, core.horn.get());
    apply_controller(engine());
    apply_volume(engine());
    core.topSideBanners(false);
}

// The cargo levels have no rain; the name stays for the boarding walker that calls it.
void GameManagecARGO::Rainchack() {
    apply_far_clip(engine(), core.myCamera.get());
    apply_quality(engine());
}

// A second finish contact returns at the guard, before another Comp could start and pay again. The
// drag of 10 brakes the vehicle hard, against the 1 that the core's Up sets.
void GameManagecARGO::Completed() {
    if (!core.complete_once()) return;
    start_sequence(Comp());
    set_drag(entry(core.Player, 0), 10);
    set_active(core.woaimage, true);
    set_active(core.Ui, false);
}

// The waits add up to five seconds of game time between the finish and the panel, with the
// interstitial requested after the first two.
Sequence GameManagecARGO::Comp() {
    co_await wait_seconds(2);
    show_interstitial();
    co_await wait_seconds(3);
    try {
        // This comes before any panel changes: if it throws, the complete panel is not shown and
        // nothing is paid.
        level_rules::check_progress_saved(engine());
        set_active(core.woaimage, false);
        core.topSideBanners(true);
        hide_all(core.Panel);
        show_panel(engine(), core.Panel, 2);
        // Paid before the sound goes off: a failed payout leaves the volume as it was.
        const int level = stored_index(engine(), level_key, Levelcargo.size());
        level_rules::save_completion_and_pay(engine(),
                                             keys::word_number(keys::cargo_played, level));
        set_volume(engine(), 0);
    } catch (const StoreError& e) {
        // A store failure is passed on together with the panels; other exceptions are only logged,
        // which leaves the panels as they were when the step broke off.
        level_rules::progress_not_saved(engine(), core.Panel, e);
    } catch (const std::exception& e) {
        log_error(std::string("Level complete: ") + e.what());
    }
}

} // namespace furrow
