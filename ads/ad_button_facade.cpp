/*
 * Forwards button presses to the one AdmobAdManager, so UI scenes need no direct link to it. The
 * manager is looked up at each press rather than stored, and banner calls differ only in the slot
 * number they pass. Start publishes this facade and sets the device's sleep timeout.
 */
#include "ads/ad_button_facade.h"

#include "ads/ad_manager.h"
#include "platform/device/device.h"

namespace furrow {

FURROW_COMPONENT(AdsManager);

namespace {
// Nothing happens while the ad manager does not exist yet.
AdmobAdManager* ads() {
    // The first get() reads the shared slot, the second turns the Ref into a plain pointer, which
    // callers test for null.
    return AdmobAdManager::instance.get().get();
}
} // namespace

void AdsManager::declare(Declaration& d) {
    d.shared("instance", instance)
        .operation("showAdMobBannerTopRight", &AdsManager::showAdMobBannerTopRight)
        .operation("hideAdmobTopRightBanner", &AdsManager::hideAdmobTopRightBanner)
        .operation("hideAdmobBottomRightBanner", &AdsManager::hideAdmobBottomRightBanner)
        .operation("showAdmobBottomRightBanner", &AdsManager::showAdmobBottomRightBanner)
        .operation("showAdmobInterstitial", &AdsManager::showAdmobInterstitial)
        .operation("showAdmobInterstitialLowEnd", &AdsManager::showAdmobInterstitialLowEnd)
        .operation("ShowAdmobRewardVideoRewardInter", &AdsManager::ShowAdmobRewardVideoRewardInter);
}

void AdsManager::Start() {
    instance = Ref<AdsManager>(this);
    Device::of(engine()).set_sleep_timeout(sleep_never);
}

void AdsManager::showAdMobBannerTopRight() {
    if (AdmobAdManager* a = ads()) a->showBannerAd(0);
}
void AdsManager::hideAdmobTopRightBanner() {
    if (AdmobAdManager* a = ads()) a->hideBanner(0);
}
void AdsManager::hideAdmobBottomRightBanner() {
    if (AdmobAdManager* a = ads()) a->hideBanner(1);
}
void AdsManager::showAdmobBottomRightBanner() {
    if (AdmobAdManager* a = ads()) a->showBannerAd(1);
}
void AdsManager::showAdmobInterstitial() {
    if (AdmobAdManager* a = ads()) a->ShowAdmobInterstitialAd();
}
void AdsManager::showAdmobInterstitialLowEnd() {
    // Runs the same flow as the normal button, so the manager records both under one request name.
    showAdmobInterstitial();
}
void AdsManager::ShowAdmobRewardVideoRewardInter() {
    if (AdmobAdManager* a = ads()) a->Show_RewardedVideoAd_RewardedIntersitialAd();
}

} // namespace furrow
