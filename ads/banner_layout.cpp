#include "ads/banner_layout.h"

#include "ads/call_ads.h"
#include "ads/startup_remote_config.h"

namespace furrow::banner_layout {

// The slots are requested straight through the facade's slot calls, so a level scene
// started without the start-up chain (no facade yet) still lays out nothing harmful.
void topBannersCombination() {
    const double combination = remoteConfig::BannersCombinationVal;
    if (combination == 0) {
        CallAds::hide_slot(top_left);
        CallAds::show_slot(adaptive_top);
        CallAds::hide_slot(top_right);
    } else if (combination == 1) {
        CallAds::hide_slot(adaptive_top);
        CallAds::show_slot(top_right);
        CallAds::show_slot(top_left);
    } else {
        CallAds::hide_slot(adaptive_top);
        CallAds::hide_slot(top_right);
        CallAds::show_slot(top_left);
    }
}

void SideAds(bool state) {
    if (state)
        CallAds::show_slot(rectangle_bottom_left);
    else
        CallAds::hide_slot(rectangle_bottom_left);
}

void topSideBanners(bool state) {
    if (state) {
        CallAds::show_slot(top_left);
        CallAds::hide_slot(top_right);
        CallAds::hide_slot(adaptive_top);
    } else {
        topBannersCombination();
    }
    SideAds(state);
}

} // namespace furrow::banner_layout
