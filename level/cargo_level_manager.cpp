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
                   .next_restores_volume = true}) {}

void GameManagecARGO::declare(Declaration& d) {
    core.declare(d);
    d.field("TrollyPostion", TrollyPostion)
        .field("Levelcargo", Levelcargo)
        .field("Props", Props)
        .shared("isLevelOn", isLevelOn)
        .field("Trolly", Trolly)
        .operation("Completed", &GameManagecARGO::Completed)
        .operation("Failed", &GameManagecARGO::Failed)
        .operation("Rainchack", &GameManagecARGO::Rainchack);
}

void GameManagecARGO::Start() {
    core.begin_level();
    Rainchack();
    reset_checkpoints();
    apply_steering_picture(engine(), core.steringSprites, core.steringimage.get());

    const int level = stored_index(engine(), level_key, Levelcargo.size());
    set_active(entry(Levelcargo, level), true);
    set_active(entry(Props, level), true);
    set_active(entry(core.info, level), true);

    GameObject* vehicle = entry(core.Player, 0);
    set_active(vehicle, false);
    set_active(core.farmer, false);
    move_to(vehicle, entry(core.VehiclePosition, level));
    move_to(core.farmer.get(), entry(core.FarmerPosition, level));
    set_active(vehicle, true);
    set_active(core.farmer, true);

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

void GameManagecARGO::Completed() {
    if (completed_) return; // a run pays and reports its completion once
    completed_ = true;

    core.send(&LevelManagerCore::Mode::Events::completed);
    start_sequence(Comp());
    set_drag(entry(core.Player, 0), 10);
    set_active(core.woaimage, true);
    set_active(core.Ui, false);
}

Sequence GameManagecARGO::Comp() {
    co_await wait_seconds(2);
    show_interstitial();
    co_await wait_seconds(3);
    try {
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
        level_rules::progress_not_saved(engine(), core.Panel, e);
    } catch (const std::exception& e) {
        log_error(std::string("Level complete: ") + e.what());
    }
}

void GameManagecARGO::Failed() {
    core.send(&LevelManagerCore::Mode::Events::failed);
    hide_all(core.Panel);
    show_panel(engine(), core.Panel, 0);
    set_volume(engine(), 0);
    core.topSideBanners(true);
    show_interstitial();
}

} // namespace furrow
