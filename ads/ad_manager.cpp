#include "ads/ad_manager.h"

namespace furrow {

FURROW_COMPONENT(AdmobAdManager);

void AdmobAdManager::declare(Declaration& d) {
    d.operation("InitAds", &AdmobAdManager::InitAds);
}

void AdmobAdManager::Awake() {
    if (!instance.get()) instance = Ref<AdmobAdManager>(this);
}

// Nothing is logged yet: the advertising work adds the start-up and its lines.
void AdmobAdManager::InitAds() {
    ++init_ads_calls;
    if (on_init_ads) on_init_ads();
}

// Placeholders until the advertising work: each request is only recorded.
void AdmobAdManager::ShowAdmobInterstitialAd() {
    requests.push_back({"ShowAdmobInterstitialAd"});
}

void AdmobAdManager::ShowAdmobInterstitialAdExtra() {
    requests.push_back({"ShowAdmobInterstitialAdExtra"});
}

void AdmobAdManager::showAdmobAppOpenAd() {
    requests.push_back({"showAdmobAppOpenAd"});
}

void AdmobAdManager::showBannerAd(int slot) {
    requests.push_back({"showBannerAd", slot});
}

void AdmobAdManager::hideBanner(int slot) {
    requests.push_back({"hideBanner", slot});
}

} // namespace furrow
