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

} // namespace furrow
