/*
 * Does the work of a level that does not depend on the mode, on behalf of an owning component;
 * what differs comes from the Mode settings. The owner calls begin_level and place_at_start when
 * the level starts and complete_once when it is won, while the buttons reach the other methods
 * through the operations bound in declare. Restart and Next run as sequences on the owner, and
 * their waits need running game time. Panels go by index: 0 is failed, 1 pause and 4 settings.
 */
#include "level/level_manager_core.h"

#include "ads/banner_layout.h"
#include "core/keys.h"
#include "flow/scene_names.h"
#include "level/level_rules.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

namespace furrow {

using namespace level_rules;

// The owner passes in its own Declaration, so these names sit beside the owner's and must not
// clash with them. The operations are bound to this core, not to the component that holds it.
void LevelManagerCore::declare(Declaration& d) {
    d.field("Player", Player)
        .field("VehiclePosition", VehiclePosition)
        .field("FarmerPosition", FarmerPosition)
        .field("Panel", Panel)
        .field("info", info)
        .field("farmer", farmer)
        .field("btnSteering", btnSteering)
        .field("btnTouch", btnTouch)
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
        .operation("Failed", this, &LevelManagerCore::Failed)
        .operation("topBannersCombination", this, &LevelManagerCore::topBannersCombination)
        .operation("topSideBanners", this, &LevelManagerCore::topSideBanners)
        .operation("SideAds", this, &LevelManagerCore::SideAds)
        .operation("Paused", this, &LevelManagerCore::Paused)
        .operation("Resume", this, &LevelManagerCore::Resume)
        .operation("Restart", this, &LevelManagerCore::Restart)
        .operation("Next", this, &LevelManagerCore::Next)
        .operation("Home", this, &LevelManagerCore::Home)
        .operation("GoToLevels", this, &LevelManagerCore::GoToLevels)
        .operation("Settings", this, &LevelManagerCore::Settings)
        .operation("SettingsBack", this, &LevelManagerCore::SettingsBack)
        .operation("ControlButton", this, &LevelManagerCore::ControlButton)
        .operation("buttonfunction", this, &LevelManagerCore::buttonfunction)
        .operation("Up", this, &LevelManagerCore::Up)
        .operation("own", this, &LevelManagerCore::own);
}

// Undoes what an earlier run can leave behind: a time scale stopped by a panel, and the flag that
// GoToLevels sets.
void LevelManagerCore::begin_level() {
    Device::of(engine()).set_sleep_timeout(sleep_never);
    engine().time().set_time_scale(1);
    *mode_.isLevelOn = false;
}

// Both are switched off before either moves and come back only when both are in place, so neither
// is active while the other still stands at its old spot.
void LevelManagerCore::place_at_start(GameObject* vehicle, int level) {
    set_active(vehicle, false);
    set_active(farmer, false);
    move_to(vehicle, entry(VehiclePosition, level));
    move_to(farmer.get(), entry(FarmerPosition, level));
    set_active(vehicle, true);
    set_active(farmer, true);
}

// Tells the caller whether this is the first completion. Later calls return false and send no
// event, so one-time work such as the payout should hang on the result.
bool LevelManagerCore::complete_once() {
    if (completed_) return false;
    completed_ = true;
    send(&Mode::Events::completed);
    return true;
}

void LevelManagerCore::Failed() {
    send(&Mode::Events::failed);
    hide_all(Panel);
    show_panel(engine(), Panel, 0);
    set_volume(engine(), 0);
    // Whether an ad is shown, and whether it comes before or after the banners, is the mode's
    // choice; cargo asks for the banners first.
    switch (mode_.failed_ads) {
    case Mode::FailedAds::none:
        break;
    case Mode::FailedAds::ad_then_banners:
        show_interstitial();
        topSideBanners(true);
        break;
    case Mode::FailedAds::banners_then_ad:
        topSideBanners(true);
        show_interstitial();
        break;
    }
}

void LevelManagerCore::topBannersCombination() {
    banner_layout::topBannersCombination();
}

void LevelManagerCore::topSideBanners(bool state) {
    banner_layout::topSideBanners(state);
}

void LevelManagerCore::SideAds(bool state) {
    banner_layout::SideAds(state);
}

void LevelManagerCore::play_click() {
    // The click is optional: a mode that sets none, such as cargo, stays silent here.
    if (mode_.click) play(mode_.click->get());
}

// The member pointer picks this mode's wording, so one sender serves all modes: for cargo, failed
// selects "failed_from_trolly_Mode_levelNo: ".
void LevelManagerCore::send(std::string_view Mode::Events::*event) {
    send_level_event(engine(), mode_.events.*event, mode_.level_key);
}

void LevelManagerCore::Paused() {
    // A panel that has stopped the game (failed, complete, paused already, settings) has its own
    // way back: a second pause would put the pause panel in its place, and Resume would then
    // carry on a level that had ended.
    if (engine().time().time_scale() <= 0) return;
    hide_all(Panel);
    show_panel(engine(), Panel, 1);
    play_click();
    topSideBanners(true);
    show_interstitial();
    set_volume(engine(), 0);
}

void LevelManagerCore::Resume() {
    engine().time().set_time_scale(1);
    hide_all(Panel);
    topSideBanners(false);
    play_click();
    restore_volume(engine());
}

// Gets time running before the event is sent, in modes that ask for it. The restart and next
// sequences set the scale again themselves; Home has no other line that does.
void LevelManagerCore::time_first() {
    if (mode_.time_first) engine().time().set_time_scale(1);
}

// The ad setting is tested here and, negated, in restart_steps, so each restart requests one ad:
// right away or a second later.
void LevelManagerCore::Restart() {
    time_first();
    send(&Mode::Events::restart);
    owner_.start_sequence(restart_steps());
    if (mode_.restart_ad_at_once) show_interstitial_extra();
}

Sequence LevelManagerCore::restart_steps() {
    // The button may be pressed on a panel that has stopped the game; at scale 0 the game-time
    // waits below would not end. The reload follows four seconds later.
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    if (!mode_.restart_ad_at_once) show_interstitial_extra();
    co_await wait_seconds(3);
    play_click();
    reload_active_scene(engine());
}

void LevelManagerCore::Next() {
    time_first();
    send(&Mode::Events::next);
    owner_.start_sequence(next_steps());
    if (mode_.next_ad_at_once) show_interstitial();
}

Sequence LevelManagerCore::next_steps() {
    engine().time().set_time_scale(1);
    set_active(loading, true);
    co_await wait_seconds(1);
    if (!mode_.next_ad_at_once) show_interstitial();
    co_await wait_seconds(3);
    // Logged before advance_level runs, so the number is the one stored for the level being left.
    log_info(std::string(mode_.next_log) +
             std::to_string(engine().store().get(mode_.progress_key)));
    play_click();
    // When this returns false there is no reload, and the player is sent to the level list
    // instead.
    if (advance_level(engine(), mode_.progress_key, mode_.levels->size())) {
        // Copied after the advance, so the picked level matches the number now in the store.
        if (mode_.picked_level) *mode_.picked_level = engine().store().get(mode_.progress_key);
        // A negative next_panel means that the mode shows no panel before the reload.
        if (mode_.next_panel >= 0) {
            hide_all(Panel);
            show_panel(engine(), Panel, mode_.next_panel);
        }
        reload_active_scene(engine());
    } else {
        GoToLevels();
    }
    // Applies to both outcomes. A cargo payout has turned the volume to 0, and this brings it back
    // for what follows.
    if (mode_.next_restores_volume) restore_volume(engine());
}

void LevelManagerCore::Home() {
    time_first();
    send(&Mode::Events::home);
    play_click();
    engine().load_scene(scene_names::loading);
    show_interstitial_extra();
}

// Sets the mode's flag before asking for the menu scene, so it is already true when that scene
// starts; begin_level clears it again.
void LevelManagerCore::GoToLevels() {
    send(&Mode::Events::level_list);
    *mode_.isLevelOn = true;
    play_click();
    engine().load_scene(scene_names::main_menu);
}

void LevelManagerCore::Settings() {
    play_click();
    show_panel(engine(), Panel, 4);
}

// Hides the settings panel only. The time scale is left as it is, so a stopped game waits for
// Resume.
void LevelManagerCore::SettingsBack() {
    set_active(entry(Panel, 4), false);
}

// apply_control is given the engine and buttons but not the number, so the choice has to be stored
// first.
void LevelManagerCore::ControlButton(int num) {
    engine().store().set(keys::control, num);
    play_click();
    apply_control(engine(), btnSteering.get(), btnTouch.get());
}

void LevelManagerCore::buttonfunction(std::string button) {
    music_command({musicstopbtn, musicpanel, musicplaybtn, audios, musicL, musicplay}, button);
}

// Sets a drag a hundred times that of own, which lets the vehicle roll almost freely. Modes with
// drags_second treat a second vehicle the same way; cargo has only Player[0].
void LevelManagerCore::Up() {
    set_drag(entry(Player, 0), 1);
    if (mode_.drags_second) set_drag(entry(Player, 1), 1);
}

void LevelManagerCore::own() {
    set_drag(entry(Player, 0), 0.01f);
    if (mode_.drags_second) set_drag(entry(Player, 1), 0.01f);
}

} // namespace furrow
