#include "level/cargo_level_manager.h"

#include "ads/banner_layout.h"
#include "core/keys.h"
#include "flow/scene_names.h"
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
const std::string completed_event = "Completed_trolly_Mode_levelNo: ";
const std::string failed_event = "failed_from_trolly_Mode_levelNo: ";
const std::string level_list_event = "gotoLevels_from_trolly_Mode_levelNo: ";
const std::string restart_event = "levelRestart_from_trolly_Mode_levelNo: ";
const std::string next_event = "next_from_trolly_Mode_levelNo: ";
const std::string home_event = "home_from_trolly_Mode_levelNo: ";

} // namespace

void GameManagecARGO::declare(Declaration& d) {
    d.field("Player", Player)
        .field("VehiclePosition", VehiclePosition)
        .field("FarmerPosition", FarmerPosition)
        .field("TrollyPostion", TrollyPostion)
        .field("Levelcargo", Levelcargo)
        .field("Panel", Panel)
        .field("info", info)
        .field("Props", Props)
        .shared("isLevelOn", isLevelOn)
        .field("farmer", farmer)
        .field("btnSteering", btnSteering)
        .field("btnTouch", btnTouch)
        .field("Trolly", Trolly)
        .field("loading", loading)
        .field("woaimage", woaimage)
        .field("Ui", Ui)
        .field("musicstopbtn", musicstopbtn)
        .field("musicpanel", musicpanel)
        .field("musicplaybtn", musicplaybtn)
        .field("audios", audios)
        .field("musicL", musicL)
        .field("musicplay", musicplay)
        .field("myCamera", myCamera)
        .field("steringSprites", steringSprites)
        .field("steringimage", steringimage)
        .field("horn", horn)
        .field("hornclip", hornclip)
        .operation("Completed", &GameManagecARGO::Completed)
        .operation("Failed", &GameManagecARGO::Failed)
        .operation("Rainchack", &GameManagecARGO::Rainchack)
        .operation("topBannersCombination", &GameManagecARGO::topBannersCombination)
        .operation("topSideBanners", &GameManagecARGO::topSideBanners)
        .operation("SideAds", &GameManagecARGO::SideAds)
        .operation("Paused", &GameManagecARGO::Paused)
        .operation("Resume", &GameManagecARGO::Resume)
        .operation("Restart", &GameManagecARGO::Restart)
        .operation("Next", &GameManagecARGO::Next)
        .operation("Home", &GameManagecARGO::Home)
        .operation("GoToLevels", &GameManagecARGO::GoToLevels)
        .operation("Settings", &GameManagecARGO::Settings)
        .operation("SettingsBack", &GameManagecARGO::SettingsBack)
        .operation("ControlButton", &GameManagecARGO::ControlButton)
        .operation("buttonfunction", &GameManagecARGO::buttonfunction)
        .operation("Up", &GameManagecARGO::Up)
        .operation("own", &GameManagecARGO::own);
}

void GameManagecARGO::Start() {
    Device::of(engine()).set_sleep_timeout(sleep_never);
    engine().time().set_time_scale(1);
    isLevelOn = false;
    Rainchack();
    reset_checkpoints();
    apply_steering_picture(engine(), steringSprites, steringimage.get());

    const int level = stored_index(engine(), level_key, Levelcargo.size());
    set_active(entry(Levelcargo, level), true);
    set_active(entry(Props, level), true);
    set_active(entry(info, level), true);

    GameObject* vehicle = entry(Player, 0);
    set_active(vehicle, false);
    set_active(farmer, false);
    move_to(vehicle, entry(VehiclePosition, level));
    move_to(farmer.get(), entry(FarmerPosition, level));
    set_active(vehicle, true);
    set_active(farmer, true);

    set_active(Trolly, false);
    move_to(Trolly.get(), entry(TrollyPostion, level));
    set_active(Trolly, true);
    VehicleReset::level_started();

    apply_horn(engine(), hornclip, horn.get());
    apply_controller(engine());
    apply_volume(engine());
    topSideBanners(false);
}

// The cargo levels have no rain; the name stays for the boarding walker that calls it.
void GameManagecARGO::Rainchack() {
    apply_far_clip(engine(), myCamera.get());
    apply_quality(engine());
}

void GameManagecARGO::Completed() {
    if (completed_) return; // a run pays and reports its completion once
    completed_ = true;

    send_level_event(engine(), completed_event, level_key);
    start_sequence(Comp());
    set_drag(entry(Player, 0), 10);
    set_active(woaimage, true);
    set_active(Ui, false);
}

Sequence GameManagecARGO::Comp() {
    co_await wait_seconds(2);
    show_interstitial();
    co_await wait_seconds(3);
    try {
        level_rules::check_progress_saved(engine());
        set_active(woaimage, false);
        topSideBanners(true);
        hide_all(Panel);
        show_panel(engine(), Panel, 2);
        // Paid before the sound goes off: a failed payout leaves the volume as it was.
        const int level = stored_index(engine(), level_key, Levelcargo.size());
        level_rules::save_completion_and_pay(engine(),
                                             keys::word_number(keys::cargo_played, level));
        set_volume(engine(), 0);
    } catch (const StoreError& e) {
        level_rules::progress_not_saved(engine(), Panel, e);
    } catch (const std::exception& e) {
        log_error(std::string("Level complete: ") + e.what());
    }
}

void GameManagecARGO::Failed() {
    send_level_event(engine(), failed_event, level_key);
    hide_all(Panel);
    show_panel(engine(), Panel, 0);
    set_volume(engine(), 0);
    topSideBanners(true);
    show_interstitial();
}

void GameManagecARGO::topBannersCombination() {
    banner_layout::topBannersCombination();
}

void GameManagecARGO::topSideBanners(bool state) {
    banner_layout::topSideBanners(state);
}

void GameManagecARGO::SideAds(bool state) {
    banner_layout::SideAds(state);
}

void GameManagecARGO::Paused() {
    hide_all(Panel);
    show_panel(engine(), Panel, 1);
    topSideBanners(true);
    show_interstitial();
    set_volume(engine(), 0);
}

void GameManagecARGO::Resume() {
    engine().time().set_time_scale(1);
    topSideBanners(false);
    hide_all(Panel);
    restore_volume(engine());
}

void GameManagecARGO::Restart() {
    engine().time().set_time_scale(1);
    send_level_event(engine(), restart_event, level_key);
    start_sequence(retartload());
    show_interstitial_extra();
}

Sequence GameManagecARGO::retartload() {
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    co_await wait_seconds(3);
    reload_active_scene(engine());
}

void GameManagecARGO::Next() {
    engine().time().set_time_scale(1);
    send_level_event(engine(), next_event, level_key);
    start_sequence(nextload());
}

Sequence GameManagecARGO::nextload() {
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    show_interstitial();
    co_await wait_seconds(3);
    log_info("Level No New::::" + std::to_string(engine().store().get(level_key)));
    if (advance_level(engine(), level_key, Levelcargo.size()))
        reload_active_scene(engine());
    else
        GoToLevels();
    restore_volume(engine());
}

void GameManagecARGO::GoToLevels() {
    send_level_event(engine(), level_list_event, level_key);
    isLevelOn = true;
    engine().load_scene(scene_names::main_menu);
}

void GameManagecARGO::Home() {
    engine().time().set_time_scale(1);
    send_level_event(engine(), home_event, level_key);
    engine().load_scene(scene_names::loading);
    show_interstitial_extra();
}

void GameManagecARGO::Settings() {
    show_panel(engine(), Panel, 4);
}

void GameManagecARGO::SettingsBack() {
    set_active(entry(Panel, 4), false);
}

void GameManagecARGO::ControlButton(int num) {
    engine().store().set(keys::control, num);
    apply_control(engine(), btnSteering.get(), btnTouch.get());
}

void GameManagecARGO::buttonfunction(std::string button) {
    music_command({musicstopbtn, musicpanel, musicplaybtn, audios, musicL, musicplay}, button);
}

void GameManagecARGO::Up() {
    set_drag(entry(Player, 0), 1);
}

void GameManagecARGO::own() {
    set_drag(entry(Player, 0), 0.01f);
}

} // namespace furrow
