// The game's single ad manager: started by the remote configuration, reached by
// everyone else through its class-wide `instance`.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <string>
#include <vector>

namespace furrow {

// For now only what the start-up needs: the instance and InitAds. The advertising
// work (surviving scene changes, stop-ads rule, SDK start, banners, full-screen
// ads, next scene) fills it in.
class AdmobAdManager : public Component {
public:
    // Set by the first manager created, never cleared.
    static inline Shared<Ref<AdmobAdManager>> instance{};

    // How often InitAds ran, and a listener called at its end, so tests can see
    // when the start-up reached the ad manager and what was in place by then.
    int init_ads_calls = 0;
    std::function<void()> on_init_ads;

    void declare(Declaration& d) override;
    void Awake() override;

    void InitAds();

    // Called by the level managers, the menus and the banner facade. For now they only
    // record what was asked; the advertising work makes them show and hide real ads.
    void ShowAdmobInterstitialAd();
    void ShowAdmobInterstitialAdExtra();
    void showAdmobAppOpenAd();
    void showBannerAd(int slot);
    void hideBanner(int slot);

    // Every request above, in order, so tests can read what the game asked for.
    struct Request {
        std::string operation;
        int slot = -1; // banner requests only
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
};

} // namespace furrow
