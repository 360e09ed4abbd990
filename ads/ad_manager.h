// The game's single ad manager: started by the remote configuration, reached by
// everyone else through its class-wide `instance`.
#pragma once

#include "platform/engine.h"

#include <functional>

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
};

} // namespace furrow
