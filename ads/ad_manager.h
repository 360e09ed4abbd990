// The game's single ad manager: started by the remote configuration, reached by
// everyone else through its class-wide `instance`; it outlives every scene.
#pragma once

#include "ads/banner_slot.h"
#include "platform/core/engine.h"
#include "platform/services/ad_network.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace furrow {

class AdmobAdManager : public Component {
public:
    // Scene settings.
    Ref<GameObject> blackScreen;         // covers the screen while an app-open ad is up
    Ref<GameObject> loadingAdPanel;      // stands in front of the 2-second wait
    Ref<GameObject> rewardGarentedPanel; // only ever hidden here
    Ref<GameObject> failToLoadAdPanel;   // a rewarded request found nothing to show
    std::string nextSceneName;
    bool ShowTestAds = false;
    bool showLoadingAdsPanel = false;
    bool stopShowingAds = false; // decided once in InitAds, never cleared
    std::vector<bannerView> banner;
    std::vector<std::shared_ptr<BannerView>> _bannerView; // same index as `banner`
    std::string interstitialAdID;
    std::string RewardeInterstitialAdID;
    bool wantToShowRewardedInterstitialAd = false;
    std::shared_ptr<RewardedInterstitialAd> _rewardedInterstitialAd;
    std::shared_ptr<RewardedAd> _rewardedAd;
    std::string rewardedVideoID;
    bool wantToShowVideoAd = false;
    std::string appOpenAdID;
    bool showAppOpenAd = false;
    std::shared_ptr<AppOpenAd> appOpenAd;

    // Set by the first manager created, never cleared.
    static inline Shared<Ref<AdmobAdManager>> instance{};

    // Run-time state.
    std::shared_ptr<InterstitialAd> _interstitialAd;
    bool isLoadingIntersitialAd = false; // from a load's start until its ad opens, closes or fails
    float currentTimeScale = 1;          // saved at the start of a full-screen flow
    bool wentToBackground = false;
    bool isLoadingRewardedINtersitialAd = false;
    bool isLoadedRewardedIntersitialAd = false;
    int retryAttemptRewarded = 0; // failed rewarded-interstitial shows; nothing reads it

    // How often InitAds ran, and a listener called at its end, so tests can see
    // when the start-up reached the ad manager and what was in place by then.
    int init_ads_calls = 0;
    std::function<void()> on_init_ads;

    void declare(Declaration& d) override;
    void Awake() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

    void InitAds();

    void ShowAdmobInterstitialAd();
    void ShowAdmobInterstitialAdExtra();
    void LoadInterstitialAd();
    void LoadAppOpenAd();
    void showAdmobAppOpenAd();
    void DelayInAppOpen();
    void hideBannerAdsForAppOpen();
    void showBannersForAppOpenAd();
    bool IsAdAvailable() const;

    void showBannerAd(int index);
    void hideBanner(int index);

    void Show_RewardedVideoAd_RewardedIntersitialAd();
    void ShowRewardedVideoAd();
    void ShowRewardedInterstitialAd();
    void LoadRewardedAd();
    void LoadRewardedInterstitialAd();
    void failToLoadAdReset();

    // Every request from the rest of the game, in order, so tests can read what
    // the game asked for; the manager's own calls are not in it.
    struct Request {
        std::string operation;
        int slot = -1; // banner requests only
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;

    // Whether an interstitial show is under way (its wait, or its ad on screen):
    // a second request meanwhile is ignored.
    bool interstitial_busy() const { return interstitial_waiting_ || interstitial_on_screen_; }

private:
    AdNetwork& network() { return AdNetwork::of(engine()); }
    void set_time_scale(float scale);
    void save_time_scale();
    void restore_time_scale();
    void sdk_ready();
    // The flows behind the call-site requests, which alone are recorded.
    void show_interstitial();
    void show_app_open();
    Sequence load_next_scene();

    void adClosed();
    void gotReward();
    void rewardGarented();
    void failToLoadAd();

    Sequence interstitial_show();
    Sequence rewarded_show();
    Sequence rewarded_interstitial_show();
    void listen_interstitial(InterstitialAd& ad);
    void listen_app_open(AppOpenAd& ad);
    void listen_rewarded(RewardedAd& ad);
    void listen_rewarded_interstitial(RewardedInterstitialAd& ad);

    void CreateBannerView();
    void CreateBannerViewCustom(int index);
    void ListenToAdEvents(BannerView& view, int index);
    void LoadBannerAd(int index);
    Sequence LoadBanerAfterInterval(int index);
    bool slot_in_range(int index) const {
        return index >= 0 && index < static_cast<int>(banner.size());
    }

    bool interstitial_waiting_ = false;
    bool interstitial_on_screen_ = false;
    float time_scale_left_ = 1; // the time scale this manager last set or saved
};

// The runtime's default text of a double: shortest form, no trailing zeros
// (2 gives "2", 1.5 gives "1.5").
std::string number_text(double value);

} // namespace furrow
