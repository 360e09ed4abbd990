#include "level/tractor_level_manager.h"

#include "ads/banner_layout.h"
#include "core/keys.h"
#include "flow/scene_names.h"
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
const std::string completed_event = "Completed_tractor_Mode_levelNo: ";
const std::string failed_event = "levelFailed_from_tractor_Mode_levelNo: ";
const std::string level_list_event = "goto_Levels_from_tractor_Mode_levelNo: ";
const std::string restart_event = "restart_tractor_Mode_levelNo: ";
const std::string next_event = "nextfrom_tractor_Mode_levelNo: ";
const std::string home_event = "home_from_tractor_Mode_levelNo: ";

constexpr int next_loading_panel = 3;

} // namespace

void GameManagerTractorMode::declare(Declaration& d) {
    d.field("Player", Player)
        .field("VehiclePosition", VehiclePosition)
        .field("FarmerPosition", FarmerPosition)
        .field("LevelNew", LevelNew)
        .field("Panel", Panel)
        .field("info", info)
        .shared("isLevelOn", isLevelOn)
        .field("farmer", farmer)
        .field("progressbBar", progressbBar)
        .field("btnSteering", btnSteering)
        .field("btnTouch", btnTouch)
        .field("loading", loading)
        .field("woaimage", woaimage)
        .field("Ui", Ui)
        .field("musicstopbtn", musicstopbtn)
        .field("musicpanel", musicpanel)
        .field("musicplaybtn", musicplaybtn)
        .field("Rain", Rain)
        .field("audios", audios)
        .field("musicL", musicL)
        .field("musicplay", musicplay)
        .field("myCamera", myCamera)
        .field("steringSprites", steringSprites)
        .field("steringimage", steringimage)
        .field("horn", horn)
        .field("hornclip", hornclip)
        .operation("Completed", &GameManagerTractorMode::Completed)
        .operation("Failed", &GameManagerTractorMode::Failed)
        .operation("Rainchack", &GameManagerTractorMode::Rainchack)
        .operation("Quilty", &GameManagerTractorMode::Quilty)
        .operation("topBannersCombination", &GameManagerTractorMode::topBannersCombination)
        .operation("topSideBanners", &GameManagerTractorMode::topSideBanners)
        .operation("SideAds", &GameManagerTractorMode::SideAds)
        .operation("Paused", &GameManagerTractorMode::Paused)
        .operation("Resume", &GameManagerTractorMode::Resume)
        .operation("Restart", &GameManagerTractorMode::Restart)
        .operation("Next", &GameManagerTractorMode::Next)
        .operation("Home", &GameManagerTractorMode::Home)
        .operation("GoToLevels", &GameManagerTractorMode::GoToLevels)
        .operation("Settings", &GameManagerTractorMode::Settings)
        .operation("SettingsBack", &GameManagerTractorMode::SettingsBack)
        .operation("ControlButton", &GameManagerTractorMode::ControlButton)
        .operation("buttonfunction", &GameManagerTractorMode::buttonfunction)
        .operation("Up", &GameManagerTractorMode::Up)
        .operation("own", &GameManagerTractorMode::own);
}

void GameManagerTractorMode::Start() {
    Device::of(engine()).set_sleep_timeout(sleep_never);
    engine().time().set_time_scale(1);
    isLevelOn = false;
    reset_checkpoints();

    const int level = stored_index(engine(), level_key, LevelNew.size());
    const LevelRow row = level_row(game_object(), level);
    set_active(entry(LevelNew, level), true);
    set_active(entry(info, level), true);
    apply_steering_picture(engine(), steringSprites, steringimage.get());

    // Both vehicles wait at the same start point; the level picks one below.
    GameObject* main_vehicle = entry(Player, 0);
    GameObject* second_vehicle = entry(Player, 1);
    GameObject* start = entry(VehiclePosition, level);
    set_active(main_vehicle, false);
    set_active(second_vehicle, false);
    move_to(main_vehicle, start);
    move_to(second_vehicle, start);
    set_active(main_vehicle, true);
    set_active(second_vehicle, true);
    VehicleReset::level_started();

    set_active(farmer, false);
    move_to(farmer.get(), entry(FarmerPosition, level));
    set_active(farmer, true);

    apply_horn(engine(), hornclip, horn.get());
    Quilty();
    Rainchack();
    set_active(progressbBar, row.progress_bar);

    set_active(main_vehicle, !row.second_vehicle);
    set_active(second_vehicle, row.second_vehicle);

    apply_controller(engine());
    apply_volume(engine());
    topSideBanners(false);
}

void GameManagerTractorMode::Quilty() {
    apply_quality(engine());
}

void GameManagerTractorMode::Rainchack() {
    if (Device::of(engine()).memory_mb() > 2048) {
        if (myCamera) myCamera->far_clip_plane = 500;
    } else {
        // Small devices see less and get no rain.
        if (myCamera) myCamera->far_clip_plane = 80;
        set_active(Rain, false);
    }
}

void GameManagerTractorMode::Completed() {
    if (completed_) return; // a run reports its completion once
    completed_ = true;

    send_level_event(engine(), completed_event, level_key);
    start_sequence(Comp());
    set_drag(entry(Player, 0), 10);
    set_drag(entry(Player, 1), 10);
    set_active(woaimage, true);
    set_active(Ui, false);
    const int level = stored_index(engine(), level_key, LevelNew.size());
    const LevelRow row = level_row(game_object(), level);
    level_rules::save_completion(engine(), keys::word_number(keys::tractor_played, level));
}

// Tractor levels pay nothing, so the panel comes up without a payout.
Sequence GameManagerTractorMode::Comp() {
    co_await wait_seconds(2);
    show_interstitial();
    co_await wait_seconds(3);
    try {
        level_rules::check_progress_saved(engine());
    } catch (const StoreError& e) {
        level_rules::progress_not_saved(engine(), Panel, e);
        co_return;
    }
    set_active(woaimage, false);
    topSideBanners(true);
    hide_all(Panel);
    show_panel(engine(), Panel, 2);
    set_volume(engine(), 0);
}

void GameManagerTractorMode::Failed() {
    send_level_event(engine(), failed_event, level_key);
    hide_all(Panel);
    show_panel(engine(), Panel, 0);
    set_volume(engine(), 0);
    show_interstitial();
    topSideBanners(true);
}

void GameManagerTractorMode::topBannersCombination() {
    banner_layout::topBannersCombination();
}

void GameManagerTractorMode::topSideBanners(bool state) {
    banner_layout::topSideBanners(state);
}

void GameManagerTractorMode::SideAds(bool state) {
    banner_layout::SideAds(state);
}

void GameManagerTractorMode::Paused() {
    hide_all(Panel);
    show_panel(engine(), Panel, 1);
    set_volume(engine(), 0);
    topSideBanners(true);
    show_interstitial();
}

void GameManagerTractorMode::Resume() {
    engine().time().set_time_scale(1);
    hide_all(Panel);
    topSideBanners(false);
    restore_volume(engine());
}

void GameManagerTractorMode::Restart() {
    send_level_event(engine(), restart_event, level_key);
    start_sequence(retartload());
}

Sequence GameManagerTractorMode::retartload() {
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    show_interstitial_extra();
    co_await wait_seconds(3);
    reload_active_scene(engine());
}

void GameManagerTractorMode::Next() {
    send_level_event(engine(), next_event, level_key);
    start_sequence(nextload());
    // The ad comes up together with the loading overlay.
    show_interstitial();
}

Sequence GameManagerTractorMode::nextload() {
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    co_await wait_seconds(3);
    log_info("Level No New::::" + std::to_string(engine().store().get(level_key)));
    if (advance_level(engine(), level_key, LevelNew.size())) {
        hide_all(Panel);
        show_panel(engine(), Panel, next_loading_panel);
        reload_active_scene(engine());
    } else {
        GoToLevels();
    }
    restore_volume(engine());
}

void GameManagerTractorMode::GoToLevels() {
    send_level_event(engine(), level_list_event, level_key);
    isLevelOn = true;
    engine().load_scene(scene_names::main_menu);
}

void GameManagerTractorMode::Home() {
    send_level_event(engine(), home_event, level_key);
    engine().load_scene(scene_names::loading);
    show_interstitial_extra();
}

void GameManagerTractorMode::Settings() {
    show_panel(engine(), Panel, 4);
}

void GameManagerTractorMode::SettingsBack() {
    set_active(entry(Panel, 4), false);
}

void GameManagerTractorMode::ControlButton(int num) {
    engine().store().set(keys::control, num);
    apply_control(engine(), btnSteering.get(), btnTouch.get());
}

void GameManagerTractorMode::buttonfunction(std::string button) {
    music_command({musicstopbtn, musicpanel, musicplaybtn, audios, musicL, musicplay}, button);
}

void GameManagerTractorMode::Up() {
    set_drag(entry(Player, 0), 1);
    set_drag(entry(Player, 1), 1);
}

void GameManagerTractorMode::own() {
    set_drag(entry(Player, 0), 0.01f);
    set_drag(entry(Player, 1), 0.01f);
}

} // namespace furrow
