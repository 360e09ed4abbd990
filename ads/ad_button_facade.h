// The ad facade for UI buttons: two banners, the interstitial and the rewarded request.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class AdsManager : public Component {
public:
    // The facade whose scene started last.
    static inline Shared<Ref<AdsManager>> instance{};

    void declare(Declaration& d) override;
    void Start() override;

    // Slots 0 and 1 under the names the buttons were given; where they really
    // stand is the slot's own setting.
    void showAdMobBannerTopRight();
    void hideAdmobTopRightBanner();
    void hideAdmobBottomRightBanner();
    void showAdmobBottomRightBanner();
    void showAdmobInterstitial();
    void showAdmobInterstitialLowEnd();
    void ShowAdmobRewardVideoRewardInter();
};

} // namespace furrow
