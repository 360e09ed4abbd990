#include "level/story_level_manager.h"

#include "ads/banner_layout.h"
#include "core/keys.h"
#include "flow/scene_names.h"
#include "level/level_rules.h"
#include "level/level_table.h"
#include "level/vehicle_reset.h"
#include "platform/device/device.h"
#include "platform/physics/collider.h"
#include "platform/store/store.h"

#include <exception>

namespace furrow {

FURROW_COMPONENT(GameManagertracOld);

using namespace level_rules;

namespace {

// Story events carry the cargo level number; the reports built on them expect it.
constexpr std::string_view event_level = keys::cargo_level;
const std::string completed_event = "completed_trolly_Mode_levelNo: ";
const std::string failed_event = "failed_trolly_Mode_levelNo: ";
const std::string level_list_event = "goToLevel_from_trolly_Mode_levelNo: ";
const std::string restart_event = "restart_trolly_Mode_levelNo: ";
const std::string next_event = "nextLevel_trolly_Mode_levelNo: ";
const std::string home_event = "home_from_trolly_Mode_levelNo: ";

} // namespace

void GameManagertracOld::declare(Declaration& d) {
    d.field("Player", Player)
        .field("VehiclePosition", VehiclePosition)
        .field("FarmerPosition", FarmerPosition)
        .field("trolleyPosition", trolleyPosition)
        .field("Harvesterpostion", Harvesterpostion)
        .field("Level", Level)
        .field("Panel", Panel)
        .field("info", info)
        .shared("isLevelOn", isLevelOn)
        .field("tutorial", tutorial)
        .field("farmer", farmer)
        .field("milkfarmer", milkfarmer)
        .field("trolley", trolley)
        .field("HarvesterG", HarvesterG)
        .field("waterTank", waterTank)
        .field("animals", animals)
        .field("progressbBar", progressbBar)
        .field("fertilizers", fertilizers)
        .field("btnOn", btnOn)
        .field("btnOff", btnOff)
        .field("btnSteering", btnSteering)
        .field("btnTouch", btnTouch)
        .field("Wood", Wood)
        .field("gandum", gandum)
        .field("straw", straw)
        .field("Mango", Mango)
        .field("joystic", joystic)
        .field("Balti", Balti)
        .field("StrawBale", StrawBale)
        .field("musicstopbtn", musicstopbtn)
        .field("musicpanel", musicpanel)
        .field("musicplaybtn", musicplaybtn)
        .field("woaimage", woaimage)
        .field("Ui", Ui)
        .field("startbtn", startbtn)
        .field("loading", loading)
        .field("audios", audios)
        .field("musicL", musicL)
        .field("musicplay", musicplay)
        .field("clickSound", clickSound)
        .field("myCamera", myCamera)
        .field("steringSprites", steringSprites)
        .field("steringimage", steringimage)
        .field("horn", horn)
        .field("hornclip", hornclip)
        .operation("Completed", &GameManagertracOld::Completed)
        .operation("Failed", &GameManagertracOld::Failed)
        .operation("topBannersCombination", &GameManagertracOld::topBannersCombination)
        .operation("topSideBanners", &GameManagertracOld::topSideBanners)
        .operation("SideAds", &GameManagertracOld::SideAds)
        .operation("Paused", &GameManagertracOld::Paused)
        .operation("Resume", &GameManagertracOld::Resume)
        .operation("Restart", &GameManagertracOld::Restart)
        .operation("Next", &GameManagertracOld::Next)
        .operation("Home", &GameManagertracOld::Home)
        .operation("GoToLevels", &GameManagertracOld::GoToLevels)
        .operation("Settings", &GameManagertracOld::Settings)
        .operation("SettingsBack", &GameManagertracOld::SettingsBack)
        .operation("ControlButton", &GameManagertracOld::ControlButton)
        .operation("SoundsButton", &GameManagertracOld::SoundsButton)
        .operation("buttonfunction", &GameManagertracOld::buttonfunction)
        .operation("Up", &GameManagertracOld::Up)
        .operation("own", &GameManagertracOld::own);
}

void GameManagertracOld::Start() {
    Device::of(engine()).set_sleep_timeout(sleep_never);
    engine().time().set_time_scale(1);
    isLevelOn = false;

    const int level = stored_index(engine(), keys::story_level, Level.size());
    const LevelRow row = level_row(game_object(), level);
    place_task(row);
    apply_sound();

    GameObject* main_vehicle = entry(Player, 0);
    GameObject* second_vehicle = entry(Player, 1);
    set_active(main_vehicle, !row.second_vehicle);
    set_active(second_vehicle, row.second_vehicle);

    apply_control();
    set_active(progressbBar, row.progress_bar);

    if (engine().store().get(keys::tutorial) == 2)
        set_active(tutorial, false);
    else
        engine().store().set(keys::tutorial, 2);

    reset_checkpoints();
    set_active(entry(Level, level), true);
    set_active(entry(info, level), true);

    // The main vehicle is placed and shown in every level, the second vehicle's included.
    set_active(main_vehicle, false);
    set_active(farmer, false);
    move_to(main_vehicle, entry(VehiclePosition, level));
    move_to(farmer.get(), entry(FarmerPosition, level));
    set_active(main_vehicle, true);
    set_active(farmer, true);
    VehicleReset::level_started();

    apply_steering_picture(engine(), steringSprites, steringimage.get());
    apply_horn(engine(), hornclip, horn.get());

    apply_far_clip(engine(), myCamera.get());
    apply_quality(engine());

    topSideBanners(false);
}

void GameManagertracOld::place_task(const LevelRow& row) {
    if (row.animals) set_active(animals, true);
    if (row.task == "water_tank") {
        set_active(trolley, false);
        move_to(waterTank.get(), entry(trolleyPosition, row.trolley_point));
        set_active(waterTank, true);
    } else if (row.task == "harvester") {
        set_active(trolley, false);
        move_to(HarvesterG.get(), entry(Harvesterpostion, row.harvester_at));
    } else if (row.trolley_point >= 0) {
        // Hide, move, show the load, show: the trolley never appears at its old place.
        set_active(trolley, false);
        move_to(trolley.get(), entry(trolleyPosition, row.trolley_point));
        if (!row.load.empty()) set_active(load_named(row.load), true);
        set_active(trolley, true);
    }
}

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
    set_volume(engine(), muted ? 0.0f : 1.0f);
    set_active(btnOff, !muted);
    set_active(btnOn, muted);
}

void GameManagertracOld::apply_control() {
    level_rules::apply_control(engine(), btnSteering.get(), btnTouch.get());
}

void GameManagertracOld::OnTriggerEnter(Collider& other) {
    if (other.game_object().tag() != "milkfarmer") return;
    set_active(farmer, false);
    set_active(joystic, false);
    set_active(milkfarmer, true);
    set_active(Balti, true);
}

void GameManagertracOld::Completed() {
    // A run completes once: a second finish must not pay or report the level again.
    if (completed_) return;
    completed_ = true;

    send_level_event(engine(), completed_event, event_level);
    start_sequence(Comp());
    set_drag(entry(Player, 0), 10);
    set_active(woaimage, true);
    set_active(startbtn, false);
    set_active(Ui, false);
}

Sequence GameManagertracOld::Comp() {
    co_await wait_seconds(2);
    show_interstitial();
    co_await wait_seconds(3);
    try {
        level_rules::check_progress_saved(engine());
        set_active(woaimage, false);
        topSideBanners(true);
        set_kinematic(entry(Player, 0));
        hide_all(Panel);
        show_panel(engine(), Panel, 2);
        set_volume(engine(), 0);
        const int level = stored_index(engine(), keys::story_level, Level.size());
        level_rules::save_completion_and_pay(engine(),
                                             keys::word_number(keys::story_played, level));
    } catch (const StoreError& e) {
        level_rules::progress_not_saved(engine(), Panel, e);
    } catch (const std::exception& e) {
        log_error(std::string("Level complete: ") + e.what());
    }
}

void GameManagertracOld::Failed() {
    send_level_event(engine(), failed_event, event_level);
    hide_all(Panel);
    show_panel(engine(), Panel, 0);
    set_volume(engine(), 0);
}

void GameManagertracOld::topBannersCombination() {
    banner_layout::topBannersCombination();
}

void GameManagertracOld::topSideBanners(bool state) {
    banner_layout::topSideBanners(state);
}

void GameManagertracOld::SideAds(bool state) {
    banner_layout::SideAds(state);
}

void GameManagertracOld::Paused() {
    hide_all(Panel);
    show_panel(engine(), Panel, 1);
    play(clickSound.get());
    topSideBanners(true);
    show_interstitial();
    set_volume(engine(), 0);
}

void GameManagertracOld::Resume() {
    engine().time().set_time_scale(1);
    hide_all(Panel);
    topSideBanners(false);
    play(clickSound.get());
    restore_volume(engine());
}

void GameManagertracOld::Restart() {
    send_level_event(engine(), restart_event, event_level);
    start_sequence(retartloading());
}

Sequence GameManagertracOld::retartloading() {
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    show_interstitial_extra();
    co_await wait_seconds(3);
    play(clickSound.get());
    reload_active_scene(engine());
}

void GameManagertracOld::Next() {
    send_level_event(engine(), next_event, event_level);
    start_sequence(nextloading());
}

Sequence GameManagertracOld::nextloading() {
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    show_interstitial();
    co_await wait_seconds(3);
    log_info("Level NO::::" + std::to_string(engine().store().get(keys::story_level)));
    play(clickSound.get());
    if (advance_level(engine(), keys::story_level, Level.size()))
        reload_active_scene(engine());
    else
        GoToLevels();
}

void GameManagertracOld::GoToLevels() {
    send_level_event(engine(), level_list_event, event_level);
    isLevelOn = true;
    play(clickSound.get());
    engine().load_scene(scene_names::main_menu);
}

void GameManagertracOld::Home() {
    send_level_event(engine(), home_event, event_level);
    play(clickSound.get());
    engine().load_scene(scene_names::loading);
    show_interstitial_extra();
}

void GameManagertracOld::Settings() {
    play(clickSound.get());
    show_panel(engine(), Panel, 4);
}

void GameManagertracOld::SettingsBack() {
    set_active(entry(Panel, 4), false);
}

void GameManagertracOld::ControlButton(int num) {
    engine().store().set(keys::control, num);
    play(clickSound.get());
    apply_control();
}

void GameManagertracOld::SoundsButton(int num) {
    engine().store().set(keys::sound, num);
    play(clickSound.get());
    apply_sound();
}

void GameManagertracOld::buttonfunction(std::string button) {
    music_command({musicstopbtn, musicpanel, musicplaybtn, audios, musicL, musicplay}, button);
}

void GameManagertracOld::Up() {
    set_drag(entry(Player, 0), 1);
    set_drag(entry(Player, 1), 1);
}

void GameManagertracOld::own() {
    set_drag(entry(Player, 0), 0.01f);
    set_drag(entry(Player, 1), 0.01f);
}

} // namespace furrow
