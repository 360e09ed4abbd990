/*
 * Reads, writes and prints one banner slot record and works out the ad size it asks for. Scene
 * data comes in through from_value, which hands a part to the reader for its type and sends the
 * two enum parts through enum_part. Printing goes the other way through name_of, using the same
 * two name tables. Readers report failure as a non-empty error text; an empty string means
 * success.
 */
#include "ads/banner_slot.h"

#include "platform/core/log.h"

#include <array>
#include <string_view>

namespace furrow {

namespace {

// The index in the table is the enum's number: enum_part turns "TopLeft" into 2 and name_of turns
// 2 back into "TopLeft". Reordering the names would change what scene data means.
constexpr std::array<std::string_view, 7> position_names{
    "Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center"};
// Must stay in the order of BannerAdSize, whose values 0 to 4 index this table.
constexpr std::array<std::string_view, 5> size_names{"Banner", "MediumRectangle", "IABBanner",
                                                     "Leaderboard", "adaptiveSize"};

// An enum part written as its number or its name.
template <class E, std::size_t N>
std::string enum_part(const FieldValue& v, const Resolver& r,
                      const std::array<std::string_view, N>& names, E& out) {
    // Text is matched exactly, case included, and is not tried as a number: the string "3" fails
    // as an unknown name.
    if (const auto* name = v.as<std::string>()) {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == *name) {
                out = static_cast<E>(i);
                return {};
            }
        return "no such name: " + *name;
    }
    int i = 0;
    if (std::string error = from_value(v, r, i); !error.empty()) return error;
    // Checked before the cast so that no number outside the table becomes an enum value: with five
    // sizes, 4 passes and 5 is refused. On failure out keeps its old value.
    if (i < 0 || i >= static_cast<int>(N)) return "out of range: " + std::to_string(i);
    out = static_cast<E>(i);
    return {};
}

template <class E, std::size_t N>
std::string name_of(E value, const std::array<std::string_view, N>& names) {
    // Converting to size_t turns a negative value into a huge one, so one comparison covers both
    // ends of the table.
    const auto i = static_cast<std::size_t>(value);
    return i < N ? std::string(names[i]) : std::to_string(i);
}

} // namespace

AdSize bannerView::_AdSize(const AdNetwork& network) {
    switch (adSize) {
    case BannerAdSize::Banner:
        _adsize = AdSize::banner();
        log_info(_adsize.text());
        break;
    case BannerAdSize::MediumRectangle:
        _adsize = AdSize::medium_rectangle();
        break;
    case BannerAdSize::IABBanner:
        _adsize = AdSize::iab_banner();
        break;
    case BannerAdSize::Leaderboard:
        _adsize = AdSize::leaderboard();
        break;
    case BannerAdSize::adaptiveSize:
        _adsize = network.anchored_adaptive_size(AdSize::full_width);
        break;
    }
    return _adsize;
}

std::string from_value(const FieldValue& v, const Resolver& r, bannerView& out) {
    const auto* parts = v.as<FieldValue::Map>();
    if (!parts) return "expected an object with the parts of a banner slot";
    // Filled apart and moved to out at the end, so an error in a later part leaves out untouched.
    // Absent parts take the record's defaults, not what out held before. _adsize is not a part and
    // is refused as unknown.
    bannerView slot;
    for (const FieldValue::Member& part : *parts) {
        std::string error;
        if (part.name == "BannerId")
            error = from_value(part.value, r, slot.BannerId);
        else if (part.name == "BannerPosition")
            error = enum_part(part.value, r, position_names, slot.BannerPosition);
        else if (part.name == "adSize")
            error = enum_part(part.value, r, size_names, slot.adSize);
        else if (part.name == "isAlwaysShowingAd")
            error = from_value(part.value, r, slot.isAlwaysShowingAd);
        else if (part.name == "isAlreadyShowing")
            error = from_value(part.value, r, slot.isAlreadyShowing);
        else if (part.name == "bannerLoaded")
            error = from_value(part.value, r, slot.bannerLoaded);
        else if (part.name == "retryAttemp")
            error = from_value(part.value, r, slot.retryAttemp);
        else
            error = "no such part";
        // The first bad part ends the reading, and its name leads the message, as in "adSize: out
        // of range: 5".
        if (!error.empty()) return part.name + ": " + error;
    }
    out = std::move(slot);
    return {};
}

FieldValue to_value(const bannerView& v) {
    return FieldValue(FieldValue::Map{
        {"BannerId", to_value(v.BannerId)},
        {"BannerPosition", to_value(v.BannerPosition)},
        {"adSize", to_value(v.adSize)},
        {"isAlwaysShowingAd", to_value(v.isAlwaysShowingAd)},
        {"isAlreadyShowing", to_value(v.isAlreadyShowing)},
        {"bannerLoaded", to_value(v.bannerLoaded)},
        {"retryAttemp", to_value(v.retryAttemp)},
    });
}

std::string to_text(const bannerView& v) {
    return "{BannerId: " + to_text(v.BannerId) +
           ", BannerPosition: " + name_of(v.BannerPosition, position_names) +
           ", adSize: " + name_of(v.adSize, size_names) +
           ", isAlwaysShowingAd: " + to_text(v.isAlwaysShowingAd) +
           ", isAlreadyShowing: " + to_text(v.isAlreadyShowing) +
           ", bannerLoaded: " + to_text(v.bannerLoaded) +
           ", retryAttemp: " + to_text(v.retryAttemp) + "}";
}

const char* type_label(const bannerView*) {
    return "bannerView";
}

} // namespace furrow
