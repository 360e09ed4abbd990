/*
 * Runs the main menu. Start applies the stored control and sound settings, opens a mode's level
 * list if a level or the garage asked for it, then places and unlocks the mode buttons. Button
 * handlers switch between panels by hiding them all and showing one, and a chosen level is written
 * to the store before its loading panel appears. Timed effects such as the birds, the camera swing
 * and the closing of the thanks panel run as sequences. Scene references are checked before use,
 * so a scene may leave them empty.
 */
#include "menu/main_menu.h"

#include "ads/ad_manager.h"
#include "ads/analytics_events.h"
#include "ads/banner_layout.h"
#include "ads/startup_remote_config.h"
#include "core/keys.h"
#include "level/cargo_level_manager.h"
#include "level/story_level_manager.h"
#include "level/tractor_level_manager.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_settings.h"

#include <algorithm>
#include <cmath>

namespace furrow {

FURROW_COMPONENT(MySelection);

namespace {
// Level numbers looked at when counting a mode's completed levels: far more than any
// mode's list holds.
constexpr int levels_scanned = 100;
} // namespace

void MySelection::declare(Declaration& d) {
    d.field("Panel", Panel)
        .field("bg", bg)
        .field("btnOn", btnOn)
        .field("btnOff", btnOff)
        .field("btnSteering", btnSteering)
        .field("btnTouch", btnTouch)
        .field("Ratepanl", Ratepanl)
        .field("Star", Star)
        .field("Thankspanl", Thankspanl)
        .field("clickSound", clickSound)
        .field("myCanvas", myCanvas)
        .field("drvCam", drvCam)
        .field("birds", birds)
        .field("trollyMode", trollyMode)
        .field("TractorMode", TractorMode)
        .field("StoryMode", StoryMode)
        .field("trollyModeLock", trollyModeLock)
        .field("TractorModeLock", TractorModeLock)
        .field("StoryModeLock", StoryModeLock)
        .field("placements", placements)
        .operation("ButtonFunction", &MySelection::ButtonFunction)
        .operation("HideAllPanels", &MySelection::HideAllPanels)
        .operation("ShowPanel", &MySelection::ShowPanel)
        .operation("Levels", &MySelection::Levels)
        .operation("LevelsNew", &MySelection::LevelsNew)
        .operation("Levelscago", &MySelection::Levelscago)
        .operation("ControlButton", &MySelection::ControlButton)
        .operation("SoundsButton", &MySelection::SoundsButton)
        .operation("playcam", &MySelection::playcam)
        .operation("ClickSound", &MySelection::ClickSound)
        .operation("RatePAnl", &MySelection::RatePAnl)
        .operation("RatePAnlClose", &MySelection::RatePAnlClose)
        .operation("Thnaks", &MySelection::Thnaks)
        .operation("RateUs", &MySelection::RateUs)
        .operation("Open_URL", &MySelection::Open_URL)
        .operation("garageEvent", &MySelection::garageEvent)
        .operation("ExitGame", &MySelection::ExitGame)
        .operation("showIns", &MySelection::showIns)
        .operation("showInsExtra", &MySelection::showInsExtra)
        .operation("topSideBanners", &MySelection::topSideBanners)
        .operation("SideAds", &MySelection::SideAds)
        .operation("topBannersCombination", &MySelection::topBannersCombination);
}

void MySelection::Start() {
    Device::of(engine()).set_sleep_timeout(sleep_never);
    engine().time().set_time_scale(1);

    start_sequence(birdLoop());
    land_birds();

    apply_control(engine().store().get(keys::control));
    // A stored 1 means muted; any other value leaves the sound on.
    apply_sound(engine().store().get(keys::sound) == 1);

    // Back from a level's level-list action: open that mode's list. Each flag is read once.
    const bool story = GameManagertracOld::isLevelOn;
    // The flags are static and outlive a scene change, which is how another scene asks for a list.
    // They are copied and then all cleared before any is acted on, so a leftover one can't reopen
    // a list on a later visit. If several are up, story wins over tractor and tractor over cargo.
    const bool tractor = GameManagerTractorMode::isLevelOn;
    const bool cargo = GameManagecARGO::isLevelOn;
    GameManagertracOld::isLevelOn = false;
    GameManagerTractorMode::isLevelOn = false;
    GameManagecARGO::isLevelOn = false;
    if (story)
        ButtonFunction(story_levels_panel);
    else if (tractor)
        ButtonFunction(tractor_levels_panel);
    else if (cargo)
        ButtonFunction(cargo_levels_panel);

    modePlacements();

    topBannersCombination();
    SideAds(false);
}

// ---------------------------------------------------------------- mode buttons

namespace {

// The remote configuration's placement as a slot of the three mode buttons: truncated, and
// a value from the network outside 0..2 (or not a number) held to the nearest slot. The
// layout and the lock test both read this, so the button shown first is the one unlocked;
// the layout says what it changed.
std::size_t placement_slot(double placement, const char* which) {
    // NaN is handled first because neither clamp nor the cast to an index gives a usable result
    // for it. For example, 1.9 gives slot 1, 5 gives slot 2 and -3 gives slot 0.
    const double slot = std::isnan(placement) ? 0.0 : std::clamp(std::trunc(placement), 0.0, 2.0);
    // Compared with the truncated value, so 1.9 passes silently while 5 is logged. NaN is unequal
    // to everything and so is logged too. A null `which` keeps the lock test from logging the same
    // value again.
    if (which && slot != std::trunc(placement))
        log_error(std::string(which) + " placement " + std::to_string(placement) +
                  " is not one of the slots 0 to 2; using " + std::to_string(int(slot)));
    return static_cast<std::size_t>(slot);
}

} // namespace

void MySelection::place(const Ref<RectTransform>& button, double placement, const char* which) {
    RectTransform* mode = button.get();
    if (!mode) return;
    // A scene with fewer anchors than slots falls back to the first rather than reading past
    // the list.
    std::size_t anchor = placement_slot(placement, which);
    // With two anchors, slot 2 is past the end and becomes anchor 0.
    if (anchor >= placements.size()) {
        log_error(std::string(which) + " placement " + std::to_string(anchor) +
                  " is not one of the " + std::to_string(placements.size()) +
                  " anchors; using the first");
        anchor = 0;
    }
    // The size is tested again because anchor 0 doesn't exist either when the list is empty; the
    // button then stays where it is.
    if (anchor >= placements.size() || !placements[anchor]) return;
    mode->game_object().set_position(placements[anchor]->game_object().position());
}

void MySelection::modePlacements() {
    // Until the remote configuration has arrived the buttons keep their places from the scene. The
    // locks are worked out either way, from whatever placement values are held at that moment.
    if (remoteConfig::dataFetched) {
        place(trollyMode, remoteConfig::trollyModePlacement, "trollyMode");
        place(TractorMode, remoteConfig::tractorModePlacement, "TractorMode");
        place(StoryMode, remoteConfig::storyModePlacement, "StoryMode");
    }
    defaultOnMode();
}

// Counts keys numbered 0 to 99 whose stored value is exactly 1, and stops as soon as `enough` is
// reached, so the result is never above `enough` and is not a full total.
int MySelection::completed_levels(std::string_view completion_word, int enough) const {
    int done = 0;
    for (int n = 0; n < levels_scanned && done < enough; ++n)
        done += engine().store().get(keys::word_number(completion_word, n)) == 1;
    return done;
}

// Only hides locks and never shows one, so a mode not opened here keeps the lock state the scene
// gave it.
void MySelection::defaultOnMode() {
    auto hide = [](const Ref<GameObject>& lock) {
        if (GameObject* o = lock.get()) o->set_active(false);
    };
    // Opens the mode standing in the first slot. With story at 1, tractor at 0 and trolly at 2,
    // only the tractor lock goes. If several modes share slot 0, the first in this order is the
    // one opened.
    if (placement_slot(remoteConfig::storyModePlacement.get(), nullptr) == 0)
        hide(StoryModeLock);
    else if (placement_slot(remoteConfig::tractorModePlacement.get(), nullptr) == 0)
        hide(TractorModeLock);
    else if (placement_slot(remoteConfig::trollyModePlacement.get(), nullptr) == 0)
        hide(trollyModeLock);

    // Progress opens every mode: more than three levels completed in story or tractor mode.
    const int enough = levels_to_open_all_modes + 1;
    // Four completed levels are needed within a single mode, since the two counts are not added
    // together: three in story plus three in tractor open nothing. Cargo levels don't count
    // towards this.
    if (completed_levels(keys::story_played, enough) >= enough ||
        completed_levels(keys::tractor_played, enough) >= enough) {
        hide(StoryModeLock);
        hide(TractorModeLock);
        hide(trollyModeLock);
    }
}

// ---------------------------------------------------------------- panels

void MySelection::ButtonFunction(int num) {
    // Hiding comes first because ShowPanel only switches a panel on and leaves the others as they
    // are.
    HideAllPanels();
    ShowPanel(num);
    // Panel 0 is the one shown without the background image, and it also has its own canvas
    // scaling; every other number gets the background and the expand mode.
    if (Image* back = bg.get()) back->set_enabled(num != 0);
    if (GameObject* canvas = myCanvas.get())
        if (auto* scaler = canvas->get_component<CanvasScaler>())
            scaler->screen_match_mode =
                num != 0 ? ScreenMatchMode::expand : ScreenMatchMode::match_width_or_height;
    ClickSound();
}

void MySelection::HideAllPanels() {
    for (const Ref<GameObject>& panel : Panel)
        if (GameObject* o = panel.get()) o->set_active(false);
}

void MySelection::ShowPanel(int _index) {
    // The number comes from callers such as scene buttons, so one outside the list is logged
    // instead of indexing past it. Callers that hid every panel beforehand are then left with none
    // showing.
    if (_index < 0 || _index >= static_cast<int>(Panel.size())) {
        log_error("MySelection has no panel " + std::to_string(_index) + " (it has " +
                  std::to_string(Panel.size()) + ")");
        return;
    }
    if (GameObject* o = Panel[static_cast<std::size_t>(_index)].get()) o->set_active(true);
}

// ---------------------------------------------------------------- level buttons

void MySelection::Levels(int lvl) {
    firebaseAnylyticsEvents::sendEventLevels("storyMode_LevelNo: ", lvl);
    // The store is how the chosen level reaches the level scene, so it is written before the
    // loading panel is shown. The tractor and cargo handlers below follow the same order, each
    // with its own key and panel.
    engine().store().set(keys::story_level, lvl);
    HideAllPanels();
    ShowPanel(story_loading_panel);
    ClickSound();
}

void MySelection::LevelsNew(int lvls) {
    firebaseAnylyticsEvents::sendEventLevels("tractorMode_LevelNo: ", lvls);
    engine().store().set(keys::tractor_level, lvls);
    HideAllPanels();
    ShowPanel(tractor_loading_panel);
    ClickSound();
}

void MySelection::Levelscago(int lvles) {
    firebaseAnylyticsEvents::sendEventLevels("LevelNocargos_LevelNo: ", lvles);
    engine().store().set(keys::cargo_level, lvles);
    HideAllPanels();
    ShowPanel(cargo_loading_panel);
    ClickSound();
}

// ---------------------------------------------------------------- settings

void MySelection::apply_control(int control) {
    const bool touch = control == 1;
    if (GameObject* o = btnSteering.get()) o->set_active(touch);
    if (GameObject* o = btnTouch.get()) o->set_active(!touch);
    VehicleSettings::mobile_controller =
        touch ? VehicleSettings::touch_screen_buttons : VehicleSettings::steering_wheel;
}

// Mutes through the listener's volume, which affects all sound and not just the menu's. btnOn
// shows while muted and btnOff while the sound is on.
void MySelection::apply_sound(bool muted) {
    AudioListener::of(engine()).set_volume(muted ? 0.0f : 1.0f);
    if (GameObject* o = btnOff.get()) o->set_active(!muted);
    if (GameObject* o = btnOn.get()) o->set_active(muted);
}

void MySelection::ControlButton(int num) {
    engine().store().set(keys::control, num);
    // Read back from the store so that the menu shows what was kept, by the same path as Start.
    apply_control(engine().store().get(keys::control));
    ClickSound();
}

void MySelection::SoundsButton(int num) {
    // `num` is stored as the mute value: 1 mutes and 0 turns the sound on.
    engine().store().set(keys::sound, num);
    apply_sound(num != 0);
    ClickSound();
}

void MySelection::ClickSound() {
    if (AudioSource* click = clickSound.get()) click->play();
}

// ---------------------------------------------------------------- birds and camera

void MySelection::land_birds() {
    if (BirdFlock* flock = birds.get()) flock->land_all();
}

// Repeats a twelve-second cycle: the birds land, sit for seven seconds, are scared up and fly for
// five. The flock is looked up again after each wait rather than held across it, as the reference
// may have emptied meanwhile.
Sequence MySelection::birdLoop() {
    for (;;) {
        land_birds();
        co_await wait_seconds(7);
        if (BirdFlock* flock = birds.get()) flock->scare_all();
        co_await wait_seconds(5);
    }
}

void MySelection::playcam() {
    firebaseAnylyticsEvents::sendEventLevels("play", 1);
    start_sequence(camSwing());
}

// Sets the camera's orbit angles after a short delay; the camera reference is resolved only once
// the wait is over.
Sequence MySelection::camSwing() {
    co_await wait_seconds(0.1);
    if (OrbitCamera* cam = drvCam.get()) {
        cam->orbit_x = -150;
        cam->orbit_y = -45;
    }
}

// ---------------------------------------------------------------- rate-us, links, quit

void MySelection::RatePAnl() {
    if (GameObject* o = Ratepanl.get()) o->set_active(true);
    if (GameObject* o = Star.get()) o->set_active(true);
}

void MySelection::RatePAnlClose() {
    if (GameObject* o = Ratepanl.get()) o->set_active(false);
}

void MySelection::Thnaks() {
    start_sequence(thanks());
}

// Leaves the thanks panel up for three seconds, then closes it together with the rate-us panel
// beneath, so the player returns straight to the menu.
Sequence MySelection::thanks() {
    co_await wait_seconds(3);
    if (GameObject* o = Thankspanl.get()) o->set_active(false);
    if (GameObject* o = Ratepanl.get()) o->set_active(false);
}

void MySelection::RateUs() {
    ClickSound();
    Device& device = Device::of(engine());
    // The store page is built from the running app's own identifier, so the link follows the
    // package name without a change here.
    device.open_url("https://play.google.com/store/apps/details?id=" +
                    std::string(device.identifier()));
}

void MySelection::Open_URL(std::string link) {
    ClickSound();
    Device::of(engine()).open_url(link); // refuses anything but http and https, and logs it
}

void MySelection::garageEvent(std::string val) {
    firebaseAnylyticsEvents::sendEvent(val);
}

void MySelection::ExitGame() {
    Device::of(engine()).quit();
}

// ---------------------------------------------------------------- ads

void MySelection::showIns() {
    // The ad manager is a shared instance that may not exist; the call then does nothing and the
    // menu carries on without an ad.
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get()) ads->ShowAdmobInterstitialAd();
}

void MySelection::showInsExtra() {
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get())
        ads->ShowAdmobInterstitialAdExtra();
}

// These three only forward to banner_layout, so that scene buttons can reach the shared banner
// rules through this component's operations.
void MySelection::topSideBanners(bool state) {
    banner_layout::topSideBanners(state);
}

void MySelection::SideAds(bool state) {
    banner_layout::SideAds(state);
}

void MySelection::topBannersCombination() {
    banner_layout::topBannersCombination();
}

} // namespace furrow
