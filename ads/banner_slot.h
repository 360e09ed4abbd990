// One banner slot of the ad manager: its unit, place on screen, size and state.
#pragma once

#include "platform/core/reflection.h"
#include "platform/services/ad_network.h"

#include <string>

namespace furrow {

// The size a slot asks for; values 0-4 in scene data.
enum class BannerAdSize { Banner, MediumRectangle, IABBanner, Leaderboard, adaptiveSize };

// A plain record in the manager's `banner` array; the array's order gives the
// slot indices. In scene data an object whose parts are the fields below;
// BannerPosition and adSize take a number or the name ("TopLeft", "adaptiveSize").
struct bannerView {
    std::string BannerId;
    AdPosition BannerPosition = AdPosition::Top;
    BannerAdSize adSize = BannerAdSize::Banner;
    bool isAlwaysShowingAd = false;
    bool isAlreadyShowing = false; // meant to be visible: set by show requests, cleared by hides
    bool bannerLoaded = false;
    int retryAttemp = 0; // automatic reloads so far, never reset
    AdSize _adsize;

    // The size for the current choice, kept in _adsize; a choice outside the
    // five gives the size kept last.
    AdSize _AdSize(const AdNetwork& network);
};

std::string from_value(const FieldValue& v, const Resolver& r, bannerView& out);
FieldValue to_value(const bannerView& v);
std::string to_text(const bannerView& v);
const char* type_label(const bannerView*);

} // namespace furrow
