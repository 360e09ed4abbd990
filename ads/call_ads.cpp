/*
 * Translates banner requests made by name into slot numbers and forwards them to the ad manager.
 * The named operations go through show_slot or hide_slot with a constant from banner_layout, and
 * the layout code calls those two directly. No record of what is showing is kept here.
 */
#include "ads/call_ads.h"

#include "ads/ad_manager.h"
#include "ads/banner_layout.h"

namespace furrow {

FURROW_COMPONENT(CallAds);

void CallAds::declare(Declaration& d) {
    d.shared("instance", instance)
        .operation("showAdaptiveBannerTop", &CallAds::showAdaptiveBannerTop)
        .operation("hideAdaptiveBannerTop", &CallAds::hideAdaptiveBannerTop)
        .operation("showBannerTopLeft", &CallAds::showBannerTopLeft)
        .operation("hideBannerTopLeft", &CallAds::hideBannerTopLeft)
        .operation("showRectangleBannerbottomLeft", &CallAds::showRectangleBannerbottomLeft)
        .operation("hideRectangleBannerbottomLeft", &CallAds::hideRectangleBannerbottomLeft)
        .operation("showBannerTopRight", &CallAds::showBannerTopRight)
        .operation("hideBannerTopRight", &CallAds::hideBannerTopRight);
}

// The root is handed over rather than this object, so the facade may sit anywhere in its
// hierarchy.
void CallAds::Awake() {
    instance = Ref<CallAds>(this);
    // Banners outlive scenes, so the facade that names them does too.
    engine().dont_destroy_on_load(game_object().root());
}

void CallAds::show_slot(int slot) {
    // The manager is looked up at the time of the call. A request made while there is none is
    // dropped, not queued, so it has to be repeated once the manager exists.
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get()) ads->showBannerAd(slot);
}

void CallAds::hide_slot(int slot) {
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get()) ads->hideBanner(slot);
}

void CallAds::showAdaptiveBannerTop() {
    show_slot(banner_layout::adaptive_top);
}
void CallAds::hideAdaptiveBannerTop() {
    hide_slot(banner_layout::adaptive_top);
}
void CallAds::showBannerTopLeft() {
    show_slot(banner_layout::top_left);
}
void CallAds::hideBannerTopLeft() {
    hide_slot(banner_layout::top_left);
}
void CallAds::showRectangleBannerbottomLeft() {
    show_slot(banner_layout::rectangle_bottom_left);
}
void CallAds::hideRectangleBannerbottomLeft() {
    hide_slot(banner_layout::rectangle_bottom_left);
}
void CallAds::showBannerTopRight() {
    show_slot(banner_layout::top_right);
}
void CallAds::hideBannerTopRight() {
    hide_slot(banner_layout::top_right);
}

} // namespace furrow
