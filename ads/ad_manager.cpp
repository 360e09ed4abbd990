/*
 * Loads and shows the game's banners, interstitial, app-open ad and two rewarded kinds through the
 * ad network. InitAds starts the network, whose answer creates the banners, requests the first
 * full-screen ads and begins the timed move to the next scene. A full-screen flow saves the time
 * scale, may stop time behind a loading panel, and shows an ad if one is ready; the ad's event
 * handlers or a fallback then undo both. Handlers belong to one ad object, so they are attached
 * again after each successful load. They hold a Ref to the manager and test it, because an answer
 * can arrive after the component is gone.
 */
#include "ads/ad_manager.h"
#include "platform/core/number_text.h"

#include "ads/startup_remote_config.h"
#include "platform/core/log.h"
#include "platform/device/device.h"

#include <charconv>

namespace furrow {

FURROW_COMPONENT(AdmobAdManager);

namespace {

// The ad network's published test units, one per kind.
constexpr const char* test_banner = "ca-app-pub-3940256099942544/6300978111";
constexpr const char* test_interstitial = "ca-app-pub-3940256099942544/1033173712";
constexpr const char* test_app_open = "ca-app-pub-3940256099942544/9257395921";
constexpr const char* test_rewarded_interstitial = "ca-app-pub-3940256099942544/5354046379";
constexpr const char* test_rewarded = "ca-app-pub-3940256099942544/5224354917";

constexpr const char* rewarded_interstitial_keyword = "gamekit-admob-sample";
constexpr double seconds_before_next_scene = 5;
constexpr double loading_panel_seconds = 2;   // real time: time is stopped behind the panel
constexpr double app_open_check_delay = 0.15; // lets a closing ad clear wentToBackground first
// With 4 retries of 15 seconds, a slot whose loads keep failing is tried five times in all: the
// first load, then four more spread over at least a minute.
constexpr double banner_retry_seconds = 15;
constexpr int banner_retries = 4;

// A panel that the scene leaves unassigned is skipped, so the flows below can switch panels
// without testing them first.
void set_active(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) o->set_active(active);
}

// The test unit replaces an empty id, or every id while test ads are wanted,
// for the rest of the run.
void use_test_unit(std::string& id, bool test_ads, const char* test_unit) {
    if (id.empty() || test_ads) id = test_unit;
}

// False both for an ad that was not loaded and for one the network will no longer show, so callers
// need a single test before show().
template <class Ad> bool showable(const std::shared_ptr<Ad>& ad) {
    return ad && ad->can_show_ad();
}

// destroy() is called explicitly because resetting the pointer frees the object only if nobody
// else shares it. Afterwards the pointer is null and showable() gives false until a new load
// answers.
template <class Ad> void forget(std::shared_ptr<Ad>& ad) {
    if (ad) ad->destroy();
    ad.reset();
}

} // namespace

std::string number_text(double value) {
    char text[64];
    // No terminator is needed: the string is built from the start of the buffer up to result.ptr,
    // the end of the written text.
    const auto result = to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void AdmobAdManager::declare(Declaration& d) {
    // The texts repeat the member names letter for letter, odd spellings included. The loaded ad
    // objects, the request log and the interstitial's busy flags are not declared.
    d.field("blackScreen", blackScreen)
        .field("loadingAdPanel", loadingAdPanel)
        .field("rewardGarentedPanel", rewardGarentedPanel)
        .field("failToLoadAdPanel", failToLoadAdPanel)
        .field("nextSceneName", nextSceneName)
        .field("ShowTestAds", ShowTestAds)
        .field("showLoadingAdsPanel", showLoadingAdsPanel)
        .field("stopShowingAds", stopShowingAds)
        .field("banner", banner)
        .field("interstitialAdID", interstitialAdID)
        .field("RewardeInterstitialAdID", RewardeInterstitialAdID)
        .field("wantToShowRewardedInterstitialAd", wantToShowRewardedInterstitialAd)
        .field("rewardedVideoID", rewardedVideoID)
        .field("wantToShowVideoAd", wantToShowVideoAd)
        .field("appOpenAdID", appOpenAdID)
        .field("showAppOpenAd", showAppOpenAd)
        .shared("instance", instance)
        .field("isLoadingIntersitialAd", isLoadingIntersitialAd)
        .field("currentTimeScale", currentTimeScale)
        .field("wentToBackground", wentToBackground)
        .field("isLoadingRewardedINtersitialAd", isLoadingRewardedINtersitialAd)
        .field("isLoadedRewardedIntersitialAd", isLoadedRewardedIntersitialAd)
        .field("retryAttemptRewarded", retryAttemptRewarded);
    // DelayInAppOpen and LoadRewardedInterstitialAd are also started by name through invoke(), so
    // renaming either one means changing the text here and at the invoke() call together.
    d.operation("InitAds", &AdmobAdManager::InitAds)
        .operation("ShowAdmobInterstitialAd", &AdmobAdManager::ShowAdmobInterstitialAd)
        .operation("ShowAdmobInterstitialAdExtra", &AdmobAdManager::ShowAdmobInterstitialAdExtra)
        .operation("LoadInterstitialAd", &AdmobAdManager::LoadInterstitialAd)
        .operation("LoadAppOpenAd", &AdmobAdManager::LoadAppOpenAd)
        .operation("showAdmobAppOpenAd", &AdmobAdManager::showAdmobAppOpenAd)
        .operation("DelayInAppOpen", &AdmobAdManager::DelayInAppOpen)
        .operation("hideBannerAdsForAppOpen", &AdmobAdManager::hideBannerAdsForAppOpen)
        .operation("showBannersForAppOpenAd", &AdmobAdManager::showBannersForAppOpenAd)
        .operation("showBannerAd", &AdmobAdManager::showBannerAd)
        .operation("hideBanner", &AdmobAdManager::hideBanner)
        .operation("Show_RewardedVideoAd_RewardedIntersitialAd",
                   &AdmobAdManager::Show_RewardedVideoAd_RewardedIntersitialAd)
        .operation("ShowRewardedVideoAd", &AdmobAdManager::ShowRewardedVideoAd)
        .operation("ShowRewardedInterstitialAd", &AdmobAdManager::ShowRewardedInterstitialAd)
        .operation("LoadRewardedAd", &AdmobAdManager::LoadRewardedAd)
        .operation("LoadRewardedInterstitialAd", &AdmobAdManager::LoadRewardedInterstitialAd)
        .operation("failToLoadAdReset", &AdmobAdManager::failToLoadAdReset);
}

void AdmobAdManager::Awake() {
    // The first manager keeps the class-wide place and a later one leaves it alone. The next line
    // runs for both, and names the root object so that the whole tree this component hangs in
    // stays through scene changes.
    if (!instance.get()) instance = Ref<AdmobAdManager>(this);
    engine().dont_destroy_on_load(game_object().root());
}

// Deactivation ends the show sequences; a waiting one must not block the next request.
void AdmobAdManager::OnDisable() {
    // interstitial_on_screen_ is left as it is: an ad already up is ended by its own closed or
    // failed handler, which clears that flag.
    interstitial_waiting_ = false;
}

// This manager's changes to the time scale go through here so that time_scale_left_ stays in step.
// A direct engine call would look to restore_time_scale like a change made by the game, and the
// saved value would not come back.
void AdmobAdManager::set_time_scale(float scale) {
    engine().time().set_time_scale(scale);
    time_scale_left_ = scale;
}

void AdmobAdManager::save_time_scale() {
    // Saved before time is stopped. A flow begun while the game is paused saves 0 and so leaves it
    // paused at the end.
    currentTimeScale = engine().time().time_scale();
    time_scale_left_ = currentTimeScale;
}

// Gives the game back the time scale saved at the start of the flow, unless the game
// has set one of its own while the ad was up (the level was left for a scene that
// starts running, or restarted): putting the old value back then would freeze the
// scene the player is in, such as the menu after Home from a paused level.
void AdmobAdManager::restore_time_scale() {
    // Saved 1, stopped to 0: the scale still equals time_scale_left_, so 1 comes back. Saved 0
    // from a paused level, then set to 1 by a new scene: 1 differs from 0 and stays. A repeated
    // call in the same flow does no harm, since the first one leaves both values equal to the
    // saved scale; several end steps below rely on that.
    if (engine().time().time_scale() == time_scale_left_) set_time_scale(currentTimeScale);
}

// ---------------------------------------------------------------- start-up

void AdmobAdManager::InitAds() {
    ++init_ads_calls;
    // Both must hold: the switch is on and the configured number, as text, equals the device's
    // version exactly. A configured 1.5 matches "1.5", while 2 gives "2" and does not match "2.0".
    // The flag is only ever raised here, so a true from the scene settings stays.
    if (remoteConfig::StopShowingAllAds.get() &&
        number_text(remoteConfig::versionToStopAds.get()) == Device::of(engine()).version())
        stopShowingAds = true;
    Ref<AdmobAdManager> self(this);
    network().initialize([self] {
        if (self) self->sdk_ready();
    });
    // Runs once initialization has been asked for and does not wait for sdk_ready.
    if (on_init_ads) on_init_ads();
}

// With ads stopped, the banner, interstitial, app-open and rewarded video steps return at once,
// while the rewarded interstitial still loads if it is wanted. The scene timer starts in both
// cases and does not wait for any ad to arrive.
void AdmobAdManager::sdk_ready() {
    log_info("startInit");
    CreateBannerView();
    LoadInterstitialAd();
    LoadAppOpenAd();
    LoadRewardedInterstitialAd();
    LoadRewardedAd();
    start_sequence(load_next_scene());
}

// Also with ads stopped: the game must go on.
Sequence AdmobAdManager::load_next_scene() {
    co_await wait_seconds(seconds_before_next_scene);
    engine().load_scene(nextSceneName);
}

// ---------------------------------------------------------------- end steps

void AdmobAdManager::adClosed() {
    // Time comes back before the panel goes. Clearing wentToBackground keeps the return from this
    // ad from being taken for a return of the player, which would bring up an app-open ad.
    restore_time_scale();
    set_active(loadingAdPanel, false);
    wentToBackground = false;
}

void AdmobAdManager::gotReward() {
    log_info("Rewarding User");
}

void AdmobAdManager::rewardGarented() {
    restore_time_scale();
    set_active(rewardGarentedPanel, false);
    set_active(failToLoadAdPanel, false);
}

// Leaves the loading panel alone, so flows that raised it call adClosed first. The second restore
// of the time scale that results changes nothing.
void AdmobAdManager::failToLoadAd() {
    restore_time_scale();
    set_active(rewardGarentedPanel, false);
    set_active(failToLoadAdPanel, true);
}

// Takes down all three panels, so it ends a rewarded flow from whichever of them is up.
void AdmobAdManager::failToLoadAdReset() {
    restore_time_scale();
    set_active(rewardGarentedPanel, false);
    set_active(failToLoadAdPanel, false);
    set_active(loadingAdPanel, false);
}

// ---------------------------------------------------------------- interstitial

void AdmobAdManager::ShowAdmobInterstitialAd() {
    // Recorded before any check, so the log also holds requests that are then ignored.
    // show_interstitial itself records nothing, which keeps the extra variant to one entry under
    // its own name.
    requests.push_back({"ShowAdmobInterstitialAd"});
    show_interstitial();
}

void AdmobAdManager::show_interstitial() {
    if (stopShowingAds || interstitial_busy()) return;
    // Set before the sequence starts, so a second request during the panel's wait finds the
    // manager busy and is dropped.
    interstitial_waiting_ = true;
    start_sequence(interstitial_show());
}

void AdmobAdManager::ShowAdmobInterstitialAdExtra() {
    requests.push_back({"ShowAdmobInterstitialAdExtra"});
    if (remoteConfig::WantToShowExtraIntersitialAds.get()) show_interstitial();
}

Sequence AdmobAdManager::interstitial_show() {
    save_time_scale();
    // Without the panel there is no wait and time keeps running. The scale was saved all the same,
    // because the ad's closing handler restores it on both paths.
    if (showLoadingAdsPanel) {
        set_time_scale(0);
        set_active(loadingAdPanel, true);
        co_await wait_real_seconds(loading_panel_seconds);
    }
    interstitial_waiting_ = false;
    // Tested after the wait, so an ad that finished loading behind the panel is still used.
    if (showable(_interstitialAd)) {
        // The panel and the stopped time stay until the ad's events run adClosed.
        interstitial_on_screen_ = true;
        // The on-screen flag is set before this call, so a handler that runs during show() has the
        // last word and can clear it.
        _interstitialAd->show();
        co_return;
    }
    // Nothing to show: ask for an ad for a later request, then let adClosed take down the panel.
    // The player is not told, unlike in the rewarded flows.
    restore_time_scale();
    LoadInterstitialAd();
    adClosed();
}

void AdmobAdManager::LoadInterstitialAd() {
    // The loading flag also stays set while a loaded ad waits to be shown. Another call then
    // returns here instead of destroying that ad and asking for a new one.
    if (stopShowingAds || isLoadingIntersitialAd) return;
    log_info("loading intersitial ad");
    isLoadingIntersitialAd = true;
    forget(_interstitialAd);
    use_test_unit(interstitialAdID, ShowTestAds, test_interstitial);
    Ref<AdmobAdManager> self(this);
    network().load<InterstitialAd>(
        interstitialAdID, AdRequest{},
        [self](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
            if (!self) return;
            // On success the flag is deliberately not cleared here; the handlers attached below do
            // that when the ad opens, closes or fails to open. On failure it is cleared at once,
            // so the next request can load again.
            if (ad && !error) {
                log_info("Interstitial ad loaded with response : " + ad->response_info());
                self->_interstitialAd = ad;
                self->listen_interstitial(*ad);
                return;
            }
            log_info("interstitial ad failed to load an ad with error : " +
                     (error ? error->text() : std::string()));
            self->isLoadingIntersitialAd = false;
        });
}

void AdmobAdManager::listen_interstitial(InterstitialAd& ad) {
    Ref<AdmobAdManager> self(this);
    ad.on_opened = [self] {
        if (!self) return;
        self->isLoadingIntersitialAd = false;
        self->wentToBackground = false;
        log_info("Intersitial ad opened");
    };
    ad.on_closed = [self] {
        if (!self) return;
        self->interstitial_on_screen_ = false;
        // Must come before LoadInterstitialAd, which would otherwise return at its guard and leave
        // no ad for the next request.
        self->isLoadingIntersitialAd = false;
        self->adClosed();
        self->LoadInterstitialAd();
        log_info("intersitial ad closed");
    };
    ad.on_failed_to_open = [self](const AdError&) {
        if (!self) return;
        self->interstitial_on_screen_ = false;
        self->isLoadingIntersitialAd = false;
        self->adClosed();
        log_info("fail To load");
        self->LoadInterstitialAd();
        log_info("intersitial ad fail to load");
    };
}

// ---------------------------------------------------------------- app-open

void AdmobAdManager::LoadAppOpenAd() {
    if (stopShowingAds) return;
    // The old ad goes before the new one is requested, so IsAdAvailable is false until the answer
    // arrives. A show request in that time shows nothing.
    forget(appOpenAd);
    use_test_unit(appOpenAdID, ShowTestAds, test_app_open);
    Ref<AdmobAdManager> self(this);
    network().load<AppOpenAd>(appOpenAdID, AdRequest{},
                              [self](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                                  // A failure waits for the next attempt to show one.
                                  if (!self || !ad || error) return;
                                  self->appOpenAd = ad;
                                  self->listen_app_open(*ad);
                              });
}

bool AdmobAdManager::IsAdAvailable() const {
    return showable(appOpenAd);
}

void AdmobAdManager::OnApplicationPause(bool paused) {
    if (stopShowingAds || !showAppOpenAd) return;
    if (paused) {
        wentToBackground = true;
        return;
    }
    // Leaving and returning twice in quick succession leaves one pending check, counted from the
    // last return. The check is delayed so that a closing ad's handler can clear wentToBackground
    // before it is read.
    cancel_invoke("DelayInAppOpen");
    invoke("DelayInAppOpen", app_open_check_delay);
}

void AdmobAdManager::DelayInAppOpen() {
    // Calls the inner flow rather than showAdmobAppOpenAd, so this automatic show does not appear
    // among the game's requests.
    if (wentToBackground) show_app_open();
}

void AdmobAdManager::showAdmobAppOpenAd() {
    requests.push_back({"showAdmobAppOpenAd"});
    show_app_open();
}

void AdmobAdManager::show_app_open() {
    if (stopShowingAds) return;
    if (IsAdAvailable()) {
        // The black screen goes up before the ad is shown; the closed and failed handlers take it
        // down again.
        set_active(blackScreen, true);
        appOpenAd->show();
        return;
    }
    // The ad loaded here is kept for a later request and does not pop up when it arrives, since
    // the player may be in the middle of something else by then.
    LoadAppOpenAd();
    log_info("App open ad is not ready yet.");
}

void AdmobAdManager::listen_app_open(AppOpenAd& ad) {
    Ref<AdmobAdManager> self(this);
    ad.on_opened = [self] {
        if (!self) return;
        self->hideBannerAdsForAppOpen();
        log_info("App open ad full screen content opened.");
    };
    ad.on_closed = [self] {
        if (!self) return;
        set_active(self->blackScreen, false);
        self->showBannersForAppOpenAd();
        log_info("App open ad full screen content closed.");
        self->wentToBackground = false;
        self->LoadAppOpenAd();
    };
    ad.on_failed_to_open = [self](const AdError& error) {
        if (!self) return;
        self->LoadAppOpenAd();
        set_active(self->blackScreen, false);
        log_info("App open ad failed to open full screen content with error : " + error.text());
    };
}

// The showing banners step aside for the app-open ad, keeping their marks.
void AdmobAdManager::hideBannerAdsForAppOpen() {
    // With slot 0 showing and slot 1 hidden, only slot 0 is hidden here, and its mark stays true.
    // showBannersForAppOpenAd reads the same marks and so brings back slot 0 alone. Both sizes
    // bound the loop because the views do not exist before start-up.
    set_active(blackScreen, true);
    for (std::size_t i = 0; i < _bannerView.size() && i < banner.size(); ++i)
        if (_bannerView[i] && banner[i].isAlreadyShowing) _bannerView[i]->hide();
}

void AdmobAdManager::showBannersForAppOpenAd() {
    set_active(blackScreen, false);
    for (std::size_t i = 0; i < _bannerView.size() && i < banner.size(); ++i)
        if (_bannerView[i] && banner[i].isAlreadyShowing) _bannerView[i]->show();
}

// ---------------------------------------------------------------- banners

void AdmobAdManager::CreateBannerView() {
    if (stopShowingAds) return;
    const int count = static_cast<int>(banner.size());
    for (int i = 0; i < count; ++i) {
        log_info(std::to_string(i) + " + " + std::to_string(count));
        log_info("Creating Banner With Index" + std::to_string(i));
        if (static_cast<int>(_bannerView.size()) < i + 1) _bannerView.resize(i + 1);
        CreateBannerViewCustom(i);
        // Handlers are attached between creating the view and loading it, so that an early answer
        // to the load is not missed.
        if (BannerView* view = _bannerView[i].get()) ListenToAdEvents(*view, i);
        LoadBannerAd(i);
    }
}

void AdmobAdManager::CreateBannerViewCustom(int index) {
    if (stopShowingAds || !slot_in_range(index)) return;
    const auto i = static_cast<std::size_t>(index);
    if (_bannerView.size() < i + 1) _bannerView.resize(i + 1);
    bannerView& slot = banner[i];
    use_test_unit(slot.BannerId, ShowTestAds, test_banner);
    // An existing view is destroyed before its slot is reused, so two views do not occupy the same
    // place.
    if (_bannerView[i]) _bannerView[i]->destroy();
    _bannerView[i] =
        network().create_banner(slot.BannerId, slot._AdSize(network()), slot.BannerPosition);
}

void AdmobAdManager::ListenToAdEvents(BannerView& view, int index) {
    Ref<AdmobAdManager> self(this);
    const auto i = static_cast<std::size_t>(index);
    view.on_loaded = [self, i, index] {
        // The slot is looked up by index on each event rather than held by reference, because the
        // vector may have changed since the view was created.
        if (!self || i >= self->banner.size()) return;
        bannerView& slot = self->banner[i];
        slot.bannerLoaded = true;
        // Three cases: an always-showing slot is marked as showing, a slot already marked stays
        // up, and a slot nobody has asked for is hidden as soon as its ad arrives, ready for
        // showBannerAd.
        if (slot.isAlwaysShowingAd)
            slot.isAlreadyShowing = true;
        else if (!slot.isAlreadyShowing && i < self->_bannerView.size() && self->_bannerView[i])
            self->_bannerView[i]->hide();
        log_info("Banner ad loaded: " + std::to_string(index));
    };
    view.on_load_failed = [self, i, index](const AdError& error) {
        if (!self || i >= self->banner.size()) return;
        // Without network a retry would fail the same way; a show request loads again.
        if (!Device::of(self->engine()).network_reachable()) return;
        bannerView& slot = self->banner[i];
        slot.bannerLoaded = false;
        // A count of 0 to 3 schedules another load and 4 ends the series.
        if (slot.retryAttemp < banner_retries)
            self->start_sequence(self->LoadBanerAfterInterval(index));
        log_error("fail to load banner: " + std::to_string(index) + error.text());
    };
    view.on_impression = [] { log_info("banner recorded impression"); };
    view.on_paid = [index](const AdValue& value) {
        log_info("admob Banner " + std::to_string(index) + " paid " + std::to_string(value.value) +
                 ".");
    };
}

void AdmobAdManager::LoadBannerAd(int index) {
    if (stopShowingAds || !slot_in_range(index)) return;
    const auto i = static_cast<std::size_t>(index);
    if (i >= _bannerView.size() || !_bannerView[i]) CreateBannerViewCustom(index);
    _bannerView[i]->load(AdRequest{});
}

Sequence AdmobAdManager::LoadBanerAfterInterval(int index) {
    // Counted before the wait, so the attempt is used up even if the sequence ends early. The
    // index is not checked here: the failure handler has already done so.
    banner[static_cast<std::size_t>(index)].retryAttemp += 1;
    co_await wait_seconds(banner_retry_seconds);
    LoadBannerAd(index);
}

void AdmobAdManager::showBannerAd(int index) {
    requests.push_back({"showBannerAd", index});
    // Before start-up has made the views there is nothing to show.
    if (stopShowingAds || !slot_in_range(index) || _bannerView.empty()) return;
    const auto i = static_cast<std::size_t>(index);
    if (i >= _bannerView.size() || !_bannerView[i]) {
        CreateBannerViewCustom(index);
        return;
    }
    bannerView& slot = banner[i];
    if (slot.isAlreadyShowing) return;
    if (!slot.bannerLoaded) {
        // Not marked showing: the loaded handler keeps it hidden until the next request.
        LoadBannerAd(index);
        return;
    }
    // The mark records that the slot is wanted on screen. The loaded handler and the app-open
    // steps decide by it, so it has to change together with show() and hide().
    slot.isAlreadyShowing = true;
    _bannerView[i]->show();
    log_info("Banner Showing: " + std::to_string(index));
}

void AdmobAdManager::hideBanner(int index) {
    requests.push_back({"hideBanner", index});
    if (stopShowingAds || !slot_in_range(index)) return;
    const auto i = static_cast<std::size_t>(index);
    if (i >= _bannerView.size() || !_bannerView[i]) return;
    // Clearing the mark also keeps the end of an app-open ad from bringing this banner back.
    banner[i].isAlreadyShowing = false;
    _bannerView[i]->hide();
    log_info("Banner Hidden: " + std::to_string(index));
}

// ---------------------------------------------------------------- rewarded

void AdmobAdManager::Show_RewardedVideoAd_RewardedIntersitialAd() {
    // Saved here as well as in the show sequences, because the last branch goes straight to
    // failToLoadAd, whose restore would otherwise work with values from an earlier flow.
    save_time_scale();
    // The rewarded video comes first and the rewarded interstitial stands in for it; only when
    // neither can be shown does the failure panel appear.
    if (showable(_rewardedAd)) {
        ShowRewardedVideoAd();
        return;
    }
    if (showable(_rewardedInterstitialAd)) {
        ShowRewardedInterstitialAd();
        return;
    }
    failToLoadAd();
}

void AdmobAdManager::ShowRewardedVideoAd() {
    if (stopShowingAds || !wantToShowVideoAd) return;
    start_sequence(rewarded_show());
}

Sequence AdmobAdManager::rewarded_show() {
    save_time_scale();
    // Unlike the interstitial, a rewarded show raises the panel and stops time whatever
    // showLoadingAdsPanel says.
    set_time_scale(0);
    set_active(loadingAdPanel, true);
    co_await wait_real_seconds(loading_panel_seconds);
    // Checked again, since the ad may have changed during the two-second wait.
    if (showable(_rewardedAd)) {
        Ref<AdmobAdManager> self(this);
        _rewardedAd->show([self](const Reward&) {
            if (!self) return;
            self->gotReward();
            // Gives time back as soon as the reward is earned. The loading panel stays until the
            // ad's closed handler runs adClosed.
            self->rewardGarented();
        });
        co_return;
    }
    adClosed();
    failToLoadAd();
}

void AdmobAdManager::LoadRewardedAd() {
    if (stopShowingAds || !wantToShowVideoAd) return;
    use_test_unit(rewardedVideoID, ShowTestAds, test_rewarded);
    // Until the new ad arrives, a combined rewarded request falls through to the rewarded
    // interstitial.
    forget(_rewardedAd);
    log_info("Loading the rewarded ad.");
    Ref<AdmobAdManager> self(this);
    network().load<RewardedAd>(
        rewardedVideoID, AdRequest{},
        [self](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
            if (!self) return;
            if (error || !ad) {
                log_error("Rewarded ad failed to load an ad with error : " +
                          (error ? error->text() : std::string()));
                return;
            }
            log_info("Rewarded ad loaded with response : " + ad->response_info());
            self->_rewardedAd = ad;
            self->listen_rewarded(*ad);
        });
}

void AdmobAdManager::listen_rewarded(RewardedAd& ad) {
    Ref<AdmobAdManager> self(this);
    ad.on_paid = [](const AdValue& value) {
        log_info("Rewarded ad paid " + std::to_string(value.value) + " " + value.currency_code +
                 ".");
    };
    ad.on_impression = [] { log_info("Rewarded ad recorded an impression."); };
    ad.on_clicked = [] { log_info("Rewarded ad was clicked."); };
    ad.on_opened = [] { log_info("Rewarded ad full screen content opened."); };
    ad.on_closed = [self] {
        if (!self) return;
        self->adClosed();
        log_info("Rewarded ad full screen content closed.");
        self->LoadRewardedAd();
    };
    ad.on_failed_to_open = [self](const AdError& error) {
        if (!self) return;
        self->adClosed();
        // Follows adClosed, so the loading panel is gone when the failure panel appears.
        self->failToLoadAd();
        log_error("Rewarded ad failed to open full screen content with error : " + error.text());
        self->LoadRewardedAd();
    };
}

void AdmobAdManager::ShowRewardedInterstitialAd() {
    if (stopShowingAds) return;
    start_sequence(rewarded_interstitial_show());
}

Sequence AdmobAdManager::rewarded_interstitial_show() {
    save_time_scale();
    set_time_scale(0);
    set_active(loadingAdPanel, true);
    co_await wait_real_seconds(loading_panel_seconds);
    if (showable(_rewardedInterstitialAd)) {
        Ref<AdmobAdManager> self(this);
        _rewardedInterstitialAd->show([self](const Reward& reward) {
            if (!self) return;
            log_info("Rewarded interstitial ad rewarded the user. Type: " + reward.type +
                     ", amount: " + number_text(reward.amount) + ".");
            self->isLoadedRewardedIntersitialAd = false;
            self->gotReward();
            self->rewardGarented();
        });
        co_return;
    }
    adClosed();
    failToLoadAd();
    // The closed handler requests no replacement, so this path does: the load follows after a
    // delay of 1, and its own guard drops it if another load is already running.
    ++retryAttemptRewarded;
    invoke("LoadRewardedInterstitialAd", 1);
}

// Not held back by the stop-ads switch.
void AdmobAdManager::LoadRewardedInterstitialAd() {
    if (!wantToShowRewardedInterstitialAd) return;
    use_test_unit(RewardeInterstitialAdID, ShowTestAds, test_rewarded_interstitial);
    // An ad that can still be shown is kept. A used one fails this test, is destroyed below and
    // replaced.
    if (isLoadingRewardedINtersitialAd || showable(_rewardedInterstitialAd)) return;
    isLoadedRewardedIntersitialAd = false;
    forget(_rewardedInterstitialAd);
    // Set before the request, so that the answer, which clears it on success and on failure, comes
    // after it.
    isLoadingRewardedINtersitialAd = true;
    log_info("Loading the rewarded interstitial ad.");
    AdRequest request;
    request.add_keyword(rewarded_interstitial_keyword);
    Ref<AdmobAdManager> self(this);
    network().load<RewardedInterstitialAd>(
        RewardeInterstitialAdID, request,
        [self](std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error) {
            if (!self) return;
            if (ad && !error) {
                log_info("Rewarded interstitial ad loaded with response : " + ad->response_info());
                self->isLoadingRewardedINtersitialAd = false;
                self->isLoadedRewardedIntersitialAd = true;
                self->_rewardedInterstitialAd = ad;
                self->listen_rewarded_interstitial(*ad);
                return;
            }
            log_error("rewarded interstitial ad failed to load an ad with error : " +
                      (error ? error->text() : std::string()));
            self->isLoadingRewardedINtersitialAd = false;
            self->isLoadedRewardedIntersitialAd = false;
        });
}

void AdmobAdManager::listen_rewarded_interstitial(RewardedInterstitialAd& ad) {
    Ref<AdmobAdManager> self(this);
    ad.on_paid = [self](const AdValue& value) {
        if (!self) return;
        self->wentToBackground = false;
        log_info("Rewarded interstitial ad paid " + std::to_string(value.value) + " " +
                 value.currency_code + ".");
    };
    ad.on_impression = [self] {
        if (!self) return;
        // Time returns at the impression, before the ad closes. If the game then sets another
        // scale, the later restores in the closing handler see the difference and leave it alone.
        self->restore_time_scale();
        self->wentToBackground = false;
        log_info("Rewarded interstitial ad recorded an impression.");
    };
    ad.on_clicked = [] { log_info("Rewarded interstitial ad was clicked."); };
    ad.on_opened = [self] {
        if (!self) return;
        self->wentToBackground = false;
        log_info("Rewarded interstitial ad full screen content opened.");
    };
    // The used ad stays held but cannot be shown again; a later request that
    // finds nothing showable loads the next one.
    ad.on_closed = [self] {
        if (!self) return;
        self->adClosed();
        self->rewardGarented();
        log_info("Rewarded interstitial ad full screen content closed.");
        self->isLoadedRewardedIntersitialAd = false;
    };
    ad.on_failed_to_open = [self](const AdError& error) {
        if (!self) return;
        self->adClosed();
        self->failToLoadAd();
        self->isLoadingRewardedINtersitialAd = false;
        log_error("Rewarded interstitial ad failed to open full screen content with error : " +
                  error.text());
    };
}

} // namespace furrow
