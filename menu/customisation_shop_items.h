// What the customisation shop sells, one table per row: the price, the pictures, the store
// keys and the names of every item. The shop's rows lay out one button per entry, the shops
// fill their picture and clip lists from it, the art generator paints each entry's picture
// from its look and the sound generator makes each horn from its tone. Adding an item is one
// more entry here (and its catalogue lines in scenes/assets.json); see docs/architecture.md.
//
// Plain data with no engine types, so the generators read it too.
#pragma once

#include "core/keys.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace furrow::shop {

// How the art generator paints an item: one of the row's drawings, in the row's colours
// (0xRRGGBB). What `pattern` and the colours mean is the row's own (tools/art/pictures.cpp).
struct Look {
    int pattern = 0;
    std::uint32_t base = 0;
    std::uint32_t accent = 0;
    std::uint32_t detail = 0;
};

// How the sound generator makes a horn: two tones (Hz) sounding together for `seconds`,
// split into `beeps` blasts.
struct Tone {
    double low = 0, high = 0;
    double seconds = 0;
    int beeps = 1;
};

struct Item {
    std::string_view name; // under its button, as the player reads it
    Look look{};           // a picture's
    Tone tone{};           // a sound's
};

// One row of the shop: a category the player dresses the tractor in.
struct Row {
    std::string_view id;      // the row's name in scene data ("paint")
    std::string_view word;    // store key: the selection, and item n + word = 1 once bought
    int unit_price;           // item n costs n x unit_price; 0: every item is free
    std::string_view picture; // asset name stem: item n is "<picture><n>"; empty: no pictures
    std::string_view file;    // generated PNG stem: "<file><n>.png"
    int width, height;        // the picture's size in pixels
    std::string_view sound;   // clip name stem: item n sounds "<sound><n>"; empty: silent
    std::span<const Item> items;

    int count() const { return static_cast<int>(items.size()); }
    // The asset name of item n's picture ("TractorPaint2").
    std::string picture_of(int n) const { return std::string(picture) + std::to_string(n); }
    std::string sound_of(int n) const { return std::string(sound) + std::to_string(n); }
    long long price_of(int n) const { return static_cast<long long>(n) * unit_price; }
};

// The palette the looks use (the art generator's own).
namespace colour {
inline constexpr std::uint32_t ink = 0x3b2a1e, cream = 0xfff4dc, straw = 0xf4c95d, barn = 0xc8442f,
                               leaf = 0x5fa73a, sky_deep = 0x2f7fc1, soil_dark = 0x5e3b20,
                               orange = 0xf08a24, steel = 0x9aa5ae, rubber = 0x2a2a2e,
                               white = 0xffffff, wood = 0xb07a3c;
} // namespace colour

// Paint patterns: 0 a band across (accent) with a dark line, 1 two stripes, 2 chevrons,
// 3 blotches.
inline constexpr Item paints[] = {
    {"Paint 1", {0, colour::barn, colour::cream}},
    {"Paint 2", {1, colour::leaf, colour::straw}},
    {"Paint 3", {2, colour::sky_deep, colour::white}},
    {"Paint 4", {3, colour::orange, colour::soil_dark}},
};

// Wheels: the rim is `base`; the tread and the holes grow with the item number.
inline constexpr Item wheels[] = {
    {"Wheel 1", {0, colour::straw}},
    {"Wheel 2", {0, colour::barn}},
    {"Wheel 3", {0, colour::steel}},
    {"Wheel 4", {0, colour::leaf}},
};

// Flag patterns: 0 a sun (detail) over a lower band (accent), 1 a band (accent) and a star
// (detail), 2 checks (accent on base), 3 a diagonal (accent) with a diamond (detail).
inline constexpr Item flags[] = {
    {"Flag 1", {0, colour::leaf, colour::straw, colour::barn}},
    {"Flag 2", {1, colour::sky_deep, colour::cream, colour::white}},
    {"Flag 3", {2, colour::cream, colour::barn}},
    {"Flag 4", {3, colour::orange, colour::leaf, colour::cream}},
};

// Steering wheels: the rim is `base`, the spokes `accent`. Patterns: 0 plain, 1 with grips,
// 2 a thick wooden rim, 3 a sporty two-spoke wheel with a top marker.
inline constexpr Item steering_wheels[] = {
    {"Steering 1", {0, colour::ink, colour::steel}},
    {"Steering 2", {1, colour::barn, colour::steel}},
    {"Steering 3", {2, colour::wood, colour::cream}},
    {"Steering 4", {3, colour::rubber, colour::steel}},
};

// Horns are sounds (tools/sounds writes "Horn<n>" from the tone), all free.
inline constexpr Item horns[] = {
    {"Horn 1", {}, {415, 523, 0.7, 1}}, // a car's two-tone horn
    {"Horn 2", {}, {185, 233, 0.9, 1}}, // a deep lorry horn
    {"Horn 3", {}, {659, 880, 0.8, 2}}, // two high, quick beeps
};

inline constexpr std::array<Row, 5> rows{{
    {"paint", keys::tractor_texture, 200, "TractorPaint", "tractor_paint_", 256, 256, "", paints},
    {"wheels", keys::wheel_texture, 200, "TractorWheel", "tractor_wheel_", 256, 256, "", wheels},
    {"flags", keys::flag_texture, 200, "TractorFlag", "tractor_flag_", 256, 128, "", flags},
    {"steering", keys::steering_picture, 200, "SteeringWheel", "steering_wheel_", 256, 256, "",
     steering_wheels},
    {"horn", keys::horn, 0, "", "", 0, 0, "Horn", horns},
}};

// The menu's quick paint sells the paint row at its own price.
inline constexpr int quick_paint_unit_price = 100;

inline const Row* row_named(std::string_view id) {
    for (const Row& r : rows)
        if (r.id == id) return &r;
    return nullptr;
}

} // namespace furrow::shop
