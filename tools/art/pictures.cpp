/*
 * Draws the game's pictures from code: each is a paint function run on a fresh Canvas, laying
 * shapes from back to front so that later fills cover earlier ones. build() makes the catalogue,
 * which pairs a name and a PNG file name with a size and a paint callable; the shop's entries come
 * from the shop's own tables. pictures() builds that catalogue once, on the first call, and
 * write_all() walks it, painting and saving one entry at a time. Most measures are fractions of
 * the canvas, with y growing downwards, and the noise seeds are fixed or derived from item and
 * level numbers.
 */
#include "tools/art/pictures.h"

#include "menu/customisation_shop_items.h"

#include <algorithm>
#include <cmath>

namespace furrow::art {
namespace {

// The farm's palette: warm straw and barn red on cream, outlined in dark brown.
namespace palette {
// These colours are shared, so a change to one shows in several pictures: straw is the sun, the
// coin's face, the plain button and the wheat.
constexpr Rgba ink = hex(0x3b2a1e);
constexpr Rgba cream = hex(0xfff4dc);
constexpr Rgba straw = hex(0xf4c95d);
constexpr Rgba barn = hex(0xc8442f);
constexpr Rgba leaf = hex(0x5fa73a);
constexpr Rgba meadow = hex(0x8cc751);
constexpr Rgba sky = hex(0x79c3ec);
constexpr Rgba sky_deep = hex(0x2f7fc1);
constexpr Rgba soil = hex(0x8a5a32);
constexpr Rgba soil_dark = hex(0x5e3b20);
constexpr Rgba orange = hex(0xf08a24);
constexpr Rgba steel = hex(0x9aa5ae);
constexpr Rgba rubber = hex(0x2a2a2e);
constexpr Rgba white = hex(0xffffff);
} // namespace palette

using namespace palette;
constexpr float pi = 3.14159265f;

// Sizes are handed out as floats so that fractions of them are not cut to whole pixels.
float fw(const Canvas& c) {
    return static_cast<float>(c.width());
}
float fh(const Canvas& c) {
    return static_cast<float>(c.height());
}
P mid(const Canvas& c) {
    return {fw(c) / 2, fh(c) / 2};
}

// A tiling base colour with a little grain, so large faces do not look flat.
void grain(Canvas& c, Rgba base, float amount, std::uint32_t seed, float cell = 32) {
    // The number of noise cells across the width, so the grain meets itself at the right edge: 256
    // / 32 = 8. The cell size should divide the width evenly. The same period serves both axes,
    // which suits square pictures.
    const int period = static_cast<int>(fw(c) / cell);
    c.fill_all([=](P p) {
        // Noise runs from 0 to 1, so the brightness varies evenly around the base: an amount of
        // 0.25 gives factors from 0.875 to 1.125.
        return shade(base, 1 + (fractal(p.x, p.y, cell, period, seed) - 0.5f) * amount);
    });
}

// ------------------------------------------------------------ tractor paints

Rgba colour_of(std::uint32_t rgb) {
    return hex(rgb);
}

// Paints one tractor paint, with look.pattern choosing the design; values other than 0, 1 and 2
// give blotches. Each case lays its own grain first, because grain() covers the whole canvas.
void paint_body(Canvas& c, int item, const shop::Look& look) {
    const float w = fw(c), h = fh(c);
    const Rgba base = colour_of(look.base), accent = colour_of(look.accent);
    // Each item gets its own seed, so two paints with the same pattern still differ in their
    // grain.
    const auto seed = static_cast<std::uint32_t>(11 + item);
    switch (look.pattern) {
    case 0: // a band across with a dark line through it
        grain(c, base, 0.25f, seed);
        // rounded_box takes half sizes, so a half width of w reaches past both sides and the band
        // shows no ends. The half height of 0.08 makes it 16% of the height, and the ink line on
        // it 4%.
        c.fill(shape::rounded_box({w / 2, h * 0.5f}, {w, h * 0.08f}, 0), accent);
        c.fill(shape::rounded_box({w / 2, h * 0.5f}, {w, h * 0.02f}, 0), ink);
        break;
    case 1: // two stripes
        grain(c, base, 0.25f, seed);
        // The stripes are centred at 30% and 70% of the height, each a tenth of the height thick.
        for (float y : {0.3f, 0.7f})
            c.fill(shape::rounded_box({w / 2, h * y}, {w, h * 0.05f}, 0), accent);
        break;
    case 2: // chevrons
        grain(c, base, 0.2f, seed);
        // Steps of half the width put chevrons at x = 0 and 0.5w. A point reaches 0.43w to the
        // right of its start, so the second ends at 0.93w and the right edge cuts through neither.
        for (int i = -1; i < 3; ++i) {
            const float x = w * (0.5f * static_cast<float>(i));
            c.fill(shape::polygon({{x, 0},
                                   {x + w * 0.18f, 0},
                                   {x + w * 0.43f, h / 2},
                                   {x + w * 0.18f, h},
                                   {x, h},
                                   {x + w * 0.25f, h / 2}}),
                   with_alpha(accent, 0.85f));
        }
        break;
    default: { // blotches
        grain(c, base, 0.15f, seed);
        // As in grain(), the period is the number of cells across, here of 64 pixels, so blotches
        // join at the side edges.
        const int period = static_cast<int>(w / 64);
        c.fill_all([=](P p) {
            // The seed is one above the grain's, so the blotches do not follow the grain.
            const float n = fractal(p.x, p.y, 64, period, seed + 1);
            // Steepens the noise into patches with a narrow soft edge: 0.5 or less gives alpha 0,
            // 0.525 gives 0.5, and 0.55 or more gives 1.
            const float edge = std::clamp((n - 0.5f) * 20, 0.0f, 1.0f);
            return with_alpha(accent, edge);
        });
    }
    }
}

// ------------------------------------------------------------------- wheels
// A wheel picture is the whole wheel seen from the side: the caps show it as it
// is, the tread samples the rubber ring near the edge.

void paint_wheel(Canvas& c, int item, const shop::Look& look) {
    const P m = mid(c);
    const float r = fw(c) / 2;
    const Rgba rim = colour_of(look.base);
    // The corners outside the wheel are rubber too, so sampling close to the edge does not pick up
    // a foreign colour.
    c.clear(rubber);
    // A slightly lighter disc, against which the lugs in plain rubber stand out.
    c.fill(shape::circle(m, r * 0.98f), shade(rubber, 1.15f));
    // Tread lugs around the edge, a different pattern per wheel.
    const int lugs = 18 + item * 4;
    for (int i = 0; i < lugs; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(lugs);
        const float skew = item % 2 == 0 ? 0.25f : -0.25f;
        // Items 0 and 1 keep straight lugs. From item 2 on, the outer end is turned by a quarter
        // radian, one way for even items and the other for odd.
        const float bend = item >= 2 ? skew : 0;
        const P inner{m.x + std::cos(a) * r * 0.72f, m.y + std::sin(a) * r * 0.72f};
        const P outer{m.x + std::cos(a + bend) * r * 0.99f, m.y + std::sin(a + bend) * r * 0.99f};
        c.fill(shape::segment(inner, outer, r * (item == 3 ? 0.06f : 0.1f)), rubber);
    }
    // The ink disc is 0.04r larger than the rim painted over it, and what stays visible is the
    // rim's dark outline.
    c.fill(shape::circle(m, r * 0.62f), ink);
    c.fill(shape::circle(m, r * 0.58f), rim);
    c.fill(shape::ring(m, r * 0.46f, r * 0.04f), shade(rim, 0.75f));
    // Spokes or holes, so the wheels read apart even when small.
    const int holes = 4 + item;
    for (int i = 0; i < holes; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(holes);
        // At 0.34r with a radius of 0.07r the holes span 0.27r to 0.41r, clear of both the hub at
        // 0.18r and the ring at 0.46r.
        c.fill(shape::circle({m.x + std::cos(a) * r * 0.34f, m.y + std::sin(a) * r * 0.34f},
                             r * 0.07f),
               shade(rim, 0.55f));
    }
    c.fill(shape::circle(m, r * 0.18f), shade(rim, 0.8f));
    c.fill(shape::circle(m, r * 0.08f), ink);
}

// -------------------------------------------------------------------- flags

void paint_flag(Canvas& c, const shop::Look& look) {
    // Patterns 0, 1 and 2 have their own cases and other values get the diagonal. Each case clears
    // the canvas itself, and the hem after the switch is common to them all, so it must stay last
    // to lie on top.
    const float w = fw(c), h = fh(c);
    const Rgba base = colour_of(look.base), accent = colour_of(look.accent),
               detail = colour_of(look.detail);
    switch (look.pattern) {
    case 0: // a sun over a lower band
        c.clear(base);
        // Centred at 0.75h with a half height of 0.25h, the band fills exactly the lower half.
        c.fill(shape::rounded_box({w / 2, h * 0.75f}, {w, h * 0.25f}, 0), accent);
        // The cream disc is 0.05h larger than the sun painted on it, which leaves a pale halo.
        c.fill(shape::circle({w * 0.5f, h * 0.5f}, h * 0.26f), cream);
        c.fill(shape::circle({w * 0.5f, h * 0.5f}, h * 0.21f), detail);
        break;
    case 1: // a band and a star
        c.clear(base);
        c.fill(shape::rounded_box({w / 2, h / 2}, {w, h * 0.12f}, 0), accent);
        c.fill(shape::star({w * 0.22f, h * 0.5f}, 5, h * 0.3f, h * 0.13f), detail);
        c.fill(shape::grown(shape::star({w * 0.22f, h * 0.5f}, 5, h * 0.3f, h * 0.13f), -0.5f),
               detail);
        break;
    case 2: { // checks
        c.clear(base);
        // Four square checks fit the height. The column count is rounded down and one is added to
        // cover a partial last column: a flag of 100 by 64 has cells of 16, and 100 / 16 gives 6,
        // so 7 columns are painted.
        const float cell = h / 4;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < static_cast<int>(w / cell) + 1; ++x)
                if ((x + y) % 2 == 0)
                    c.fill(shape::rounded_box({(static_cast<float>(x) + 0.5f) * cell,
                                               (static_cast<float>(y) + 0.5f) * cell},
                                              {cell / 2, cell / 2}, 0),
                           accent);
        break;
    }
    default: // a diagonal with a diamond
        c.clear(base);
        // With y growing downwards, this runs from the bottom left corner to the top right.
        c.fill(shape::segment({0, h}, {w, 0}, h * 0.35f), accent);
        c.fill(shape::polygon({{w * 0.5f, h * 0.2f},
                               {w * 0.6f, h * 0.5f},
                               {w * 0.5f, h * 0.8f},
                               {w * 0.4f, h * 0.5f}}),
               detail);
    }
    // A dark hem on the pole side.
    c.fill(shape::rounded_box({0, h / 2}, {w * 0.03f, h}, 0), ink);
}

// ---------------------------------------------------------- steering wheels

void paint_steering(Canvas& c, const shop::Look& look) {
    // The pattern number picks the kind of wheel: it sets the rim's width, the spokes, the trim
    // and the cap's colour.
    const int kind = look.pattern;
    const P m = mid(c);
    const float r = fw(c) / 2;
    const Rgba ring = colour_of(look.base), spoke = colour_of(look.accent);
    const float ring_width = r * (kind == 3 ? 0.2f : kind == 2 ? 0.22f : 0.16f);
    // The shadow goes down first and a little lower than the rim, so it shows beneath it.
    c.glow(shape::ring({m.x, m.y + r * 0.04f}, r * 0.8f, ring_width), with_alpha(ink, 0.35f),
           r * 0.06f);
    // Spokes: three, except the sporty one with two.
    const int spokes = kind == 3 ? 2 : 3;
    for (int i = 0; i < spokes; ++i) {
        // Two spokes lie level, at 0 and 180 degrees. Three start at 90 degrees, which points
        // straight down here because y grows downwards, and the others rise to the upper left and
        // upper right.
        const float a = spokes == 2 ? pi * static_cast<float>(i) : pi / 2 + 2 * pi * i / 3.0f;
        c.fill(shape::segment(m, {m.x + std::cos(a) * r * 0.8f, m.y + std::sin(a) * r * 0.8f},
                              r * (kind == 2 ? 0.24f : 0.16f)),
               spoke);
    }
    // Painted after the spokes, which end on the rim's centre line at 0.8r, so the rim hides their
    // round ends.
    c.fill(shape::ring(m, r * 0.8f, ring_width), ring);
    if (kind == 2) { // wood grain on the rim
        for (int i = 0; i < 40; ++i) {
            const float a = 2 * pi * static_cast<float>(i) / 40;
            // The flecks cycle through radii of 0.76r, 0.78r and 0.80r, so they do not line up in
            // a single circle.
            const float rr = r * (0.76f + 0.02f * static_cast<float>(i % 3));
            c.fill(shape::circle({m.x + std::cos(a) * rr, m.y + std::sin(a) * rr}, r * 0.012f),
                   shade(soil, 0.7f));
        }
    }
    if (kind == 1) { // cream grips left and right
        // Pairs of dots 18 degrees above and below the level, around 180 degrees for the left hand
        // and 0 for the right.
        for (float a : {pi * 0.9f, pi * 1.1f, -pi * 0.1f, pi * 0.1f})
            c.fill(shape::circle({m.x + std::cos(a) * r * 0.8f, m.y + std::sin(a) * r * 0.8f},
                                 ring_width * 0.45f),
                   cream);
    }
    if (kind == 3) // a marker at the top
        c.fill(shape::rounded_box({m.x, m.y - r * 0.8f}, {r * 0.05f, ring_width * 0.5f}, r * 0.02f),
               orange);
    c.fill(shape::circle(m, r * 0.2f), ink);
    c.fill(shape::circle(m, r * 0.15f), kind == 0 ? straw : shade(ring, 1.3f));
}

// ----------------------------------------------------------- level pictures

enum class Mode { story, tractor, cargo };

// Paints a level's picture from its mode and number alone, so the same pair gives the same scene
// each time. The layers go from far to near: sky, sun, far hills, the mode's foreground, trees,
// then the badge and frame.
void paint_level(Canvas& c, Mode mode, int number) {
    const float w = fw(c), h = fh(c);
    // Steps of 7 leave room for seed + 1 and seed + 5 below, so neighbouring levels of a mode do
    // not share noise. The enum's value goes in as well: reordering Mode would change the
    // landscapes.
    const auto seed = static_cast<std::uint32_t>(number * 7 + static_cast<int>(mode) * 101);
    // Sky: day, morning or evening by the level number.
    const Rgba tops[] = {sky_deep, hex(0x7b8fd6), hex(0x3e5fa8)};
    const Rgba horizons[] = {sky, hex(0xf7c9b0), hex(0xf3a35c)};
    // The same index serves both tables, so they must stay in step. Levels 1, 2 and 3 take entries
    // 1, 2 and 0.
    const Rgba top = tops[number % 3], horizon = horizons[number % 3];
    // The blend reaches the horizon colour at 60% of the height; min() holds it there for the rows
    // below.
    c.fill_all([=](P p) { return mix(top, horizon, std::min(1.0f, p.y / (h * 0.6f))); });
    // The sun moves with the level number.
    const float sun_x = w * (0.15f + 0.7f * static_cast<float>((number * 37) % 10) / 10);
    c.glow(shape::circle({sun_x, h * 0.2f}, h * 0.07f), with_alpha(straw, 0.6f), h * 0.08f);
    c.fill(shape::circle({sun_x, h * 0.2f}, h * 0.07f), straw);
    // Rolling hills, their shape from the level number.
    auto hill = [=](float base, float amp, std::uint32_t s) {
        // Returns the ridge's y at a given x. The noise is subtracted because smaller y is higher,
        // so the far ridge lies between 0.40h and 0.55h and the near one between 0.58h and 0.70h.
        return [=](P p) { return base - amp * noise(p.x, 0, w / 3, 0, s); };
    };
    const auto far = hill(h * 0.55f, h * 0.15f, seed);
    const auto near = hill(h * 0.7f, h * 0.12f, seed + 1);
    // A shape is negative inside, and ridge minus y is negative for points below the ridge, so
    // this fills all the ground under it.
    c.fill([=](P p) { return far(p) - p.y; }, shade(meadow, 0.9f));
    switch (mode) {
    case Mode::story:
        c.fill([=](P p) { return near(p) - p.y; }, leaf);
        // A small barn on the hill.
        c.fill(shape::rounded_box({w * 0.78f, h * 0.62f}, {w * 0.08f, h * 0.07f}, 2), barn);
        // The roof's base at 0.56h overlaps the walls, whose top is at 0.55h, so no gap shows, and
        // it overhangs them by 0.02w on each side.
        c.fill(shape::polygon(
                   {{w * 0.68f, h * 0.56f}, {w * 0.78f, h * 0.47f}, {w * 0.88f, h * 0.56f}}),
               shade(barn, 0.7f));
        break;
    case Mode::tractor:
        // Soil goes down before the furrows. Those are 0.03w apart at 0.62h and 0.2w apart just
        // past the bottom edge, and this fanning out makes the field recede.
        c.fill([=](P p) { return near(p) - p.y; }, soil);
        // Furrows towards the viewer.
        for (int i = -6; i <= 6; ++i)
            c.fill(shape::segment({w / 2 + static_cast<float>(i) * w * 0.03f, h * 0.62f},
                                  {w / 2 + static_cast<float>(i) * w * 0.2f, h * 1.05f}, w * 0.02f),
                   soil_dark);
        break;
    case Mode::cargo:
        // The road on this meadow widens from a tenth of the width at 0.62h to 80% of it at the
        // bottom, for the same sense of depth.
        c.fill([=](P p) { return near(p) - p.y; }, meadow);
        // A road with hay bales beside it.
        c.fill(shape::polygon(
                   {{w * 0.45f, h * 0.62f}, {w * 0.55f, h * 0.62f}, {w * 0.9f, h}, {w * 0.1f, h}}),
               hex(0xb9a27a));
        c.fill(shape::circle({w * 0.18f, h * 0.78f}, h * 0.06f), straw);
        // The second bale is higher in the picture and smaller, so it looks further away.
        c.fill(shape::circle({w * 0.83f, h * 0.72f}, h * 0.05f), straw);
        break;
    }
    // Trees along the skyline, as many and where the level number says.
    for (int i = 0; i < 1 + number % 4; ++i) {
        // Keeps trunks between 0.08w and 0.92w. With a cell of one pixel, samples 13 apart come
        // from different lattice points, so the trees do not bunch in a pattern.
        const float x = w * (0.08f + 0.84f * noise(static_cast<float>(i) * 13, 0, 1, 0, seed + 5));
        // The foot is set 0.02h below the far ridge, so the trunk stands in the hill and does not
        // float on its edge.
        const float y = far({x, 0}) + h * 0.02f;
        c.fill(shape::rounded_box({x, y - h * 0.04f}, {w * 0.012f, h * 0.05f}, 1), soil_dark);
        c.fill(shape::circle({x, y - h * 0.11f}, h * 0.06f), shade(leaf, 0.8f));
    }
    // The number on a round badge.
    const P centre{w / 2, h * 0.52f};
    c.glow(shape::circle({centre.x, centre.y + h * 0.02f}, h * 0.24f), with_alpha(ink, 0.4f),
           h * 0.04f);
    c.fill(shape::circle(centre, h * 0.24f), ink);
    c.fill(shape::circle(centre, h * 0.21f), cream);
    const std::string digits = std::to_string(number);
    // Numbers of two digits are drawn smaller so that they stay inside the cream disc.
    c.number(digits, centre, h * (digits.size() > 1 ? 0.18f : 0.22f), ink);
    // A thin frame so the picture sits on any background.
    c.fill(shape::cut(shape::rounded_box(mid(c), {w / 2, h / 2}, 0),
                      shape::rounded_box(mid(c), {w / 2 - 4, h / 2 - 4}, 0)),
           ink);
}

// ----------------------------------------------------------- effects, sky

// `shine` is the second frame of the menu sign's blink: a golden centre star.
void paint_badge(Canvas& c, bool shine) {
    // Ribbons are painted first and the rosette over them, so it hides where they start.
    const P m = mid(c);
    const float r = fw(c) / 2;
    // The side's sign mirrors the ribbon. Each one crosses the middle by up to 0.15r, and the
    // right one, painted second and darker, lies on top.
    for (float side : {-1.0f, 1.0f})
        c.fill(shape::polygon({{m.x + side * r * 0.1f, m.y},
                               {m.x + side * r * 0.55f, m.y + r * 0.95f},
                               {m.x + side * r * 0.35f, m.y + r * 0.82f},
                               {m.x + side * r * 0.2f, m.y + r * 0.98f},
                               {m.x - side * r * 0.15f, m.y + r * 0.2f}}),
               side < 0 ? barn : shade(barn, 0.8f));
    // Sixteen points with nearly equal radii give a notched rim, not a star. The centre is raised
    // by 0.12r to leave room for the ribbon ends.
    const auto rosette = shape::star({m.x, m.y - r * 0.12f}, 16, r * 0.72f, r * 0.62f);
    c.fill(shape::grown(rosette, r * 0.04f), ink);
    c.fill(rosette, straw);
    c.fill(shape::circle({m.x, m.y - r * 0.12f}, r * 0.5f), ink);
    c.fill(shape::circle({m.x, m.y - r * 0.12f}, r * 0.46f), cream);
    c.fill(shape::star({m.x, m.y - r * 0.12f}, 5, r * 0.36f, r * 0.15f), shine ? straw : barn);
}

// `grow` scales the star: the sign's frames twinkle from small to full.
void paint_sparkle(Canvas& c, float grow) {
    const P m = mid(c);
    // The whole star is scaled through this one radius, so its glow shrinks along with it.
    const float r = fw(c) / 2 * grow;
    const auto star = shape::star(m, 4, r * 0.9f, r * 0.18f);
    c.glow(shape::circle(m, r * 0.1f), with_alpha(straw, 0.8f), r * 0.6f);
    c.glow(star, with_alpha(cream, 0.7f), r * 0.12f);
    c.fill(star, white);
    // The main star's rays start at the default -90 degrees. This smaller one starts at -45, so
    // its four rays fall between them.
    c.fill(shape::star(m, 4, r * 0.45f, r * 0.1f, -45), with_alpha(white, 0.8f));
}

// A gradient in two parts that share the colour sky at t = 0.7, so no seam shows. In a picture 256
// high they meet near y = 179; at t = 0.9 the blend is two thirds of the way to cream.
void paint_sky(Canvas& c) {
    const float h = fh(c);
    c.fill_all([=](P p) {
        const float t = p.y / h;
        return t < 0.7f ? mix(sky_deep, sky, t / 0.7f) : mix(sky, cream, (t - 0.7f) / 0.3f);
    });
}

// -------------------------------------------------------------------- UI

void paint_button(Canvas& c, Rgba face) {
    // The insets are fixed pixels while the radius follows the height, so a much smaller button
    // would lose its face to the border.
    const float w = fw(c), h = fh(c);
    const float radius = h * 0.4f;
    const auto outer = shape::rounded_box(mid(c), {w / 2 - 2, h / 2 - 2}, radius);
    c.fill(outer, ink);
    // This darker layer and the face painted over it share a top edge but not a bottom one. At 96
    // high it spans y 8 to 82 and the face 8 to 76, which leaves a lip 6 pixels deep that makes
    // the button look raised.
    c.fill(shape::rounded_box({w / 2, h / 2 - 3}, {w / 2 - 8, h / 2 - 11}, radius - 6),
           shade(face, 0.8f));
    c.fill(shape::rounded_box({w / 2, h / 2 - 6}, {w / 2 - 8, h / 2 - 14}, radius - 6),
           [=](P p) { return mix(shade(face, 1.25f), face, p.y / h); });
    // A highlight along the top edge.
    c.fill(shape::rounded_box({w / 2, h * 0.25f}, {w / 2 - radius, h * 0.05f}, h * 0.05f),
           with_alpha(white, 0.45f));
}

// The arrow keys of a shop row that scrolls: a straw key with a dark triangle pointing along
// `dir` (x to the right, y down).
void paint_arrow_key(Canvas& c, P dir) {
    const float w = fw(c), h = fh(c);
    // The shorter side sets the corner and the triangle, so tall keys and square ones both fit.
    const float radius = std::min(w, h) * 0.3f;
    c.fill(shape::rounded_box(mid(c), {w / 2 - 2, h / 2 - 2}, radius), ink);
    c.fill(shape::rounded_box(mid(c), {w / 2 - 6, h / 2 - 6}, radius - 4),
           [=](P p) { return mix(shade(straw, 1.25f), straw, p.y / h); });
    const P m = mid(c);
    const float s = std::min(w, h) * 0.3f;
    // The direction turned by a quarter, used for the triangle's two back corners. `dir` must have
    // length 1, or the triangle changes size.
    const P side{-dir.y, dir.x};
    // For a key of 48 by 96 pointing right, s is 14.4 and the centre (24, 48): the tip lands at x
    // = 38.4, and the back corners at x = 15.36 with y = 62.4 and 33.6.
    const P back{m.x - dir.x * s * 0.6f, m.y - dir.y * s * 0.6f};
    c.fill(shape::polygon({{m.x + dir.x * s, m.y + dir.y * s},
                           {back.x + side.x * s, back.y + side.y * s},
                           {back.x - side.x * s, back.y - side.y * s}}),
           ink);
}

void paint_panel(Canvas& c) {
    const float w = fw(c), h = fh(c);
    // Insets of 8, 16, 26 and 29 pixels go with radii of 36, 28, 18 and 15. Each radius shrinks by
    // as much as the inset grows, which keeps the rounded corners concentric; change them
    // together.
    const float radius = 36;
    // The shadow sits 4 pixels lower than the panel and spreads into the 8 pixel margin left
    // around it.
    c.glow(shape::rounded_box({w / 2, h / 2 + 4}, {w / 2 - 8, h / 2 - 8}, radius),
           with_alpha(ink, 0.3f), 8);
    c.fill(shape::rounded_box(mid(c), {w / 2 - 8, h / 2 - 8}, radius), ink);
    c.fill(shape::rounded_box(mid(c), {w / 2 - 16, h / 2 - 16}, radius - 8),
           [=](P p) { return mix(cream, shade(cream, 0.93f), p.y / h); });
    // A stitched inner line.
    c.fill(shape::cut(shape::rounded_box(mid(c), {w / 2 - 26, h / 2 - 26}, radius - 18),
                      shape::rounded_box(mid(c), {w / 2 - 29, h / 2 - 29}, radius - 21)),
           with_alpha(soil, 0.5f));
}

void paint_lock(Canvas& c) {
    const float w = fw(c), h = fh(c);
    // The shackle is an outer box with a smaller one cut from it. Its legs run down to 0.64h,
    // behind the body that starts at 0.42h, so the body has to be painted afterwards.
    c.fill(shape::cut(shape::rounded_box({w / 2, h * 0.36f}, {w * 0.26f, h * 0.28f}, w * 0.26f),
                      shape::rounded_box({w / 2, h * 0.4f}, {w * 0.15f, h * 0.22f}, w * 0.15f)),
           ink);
    // A thinner steel loop inside the ink one, which leaves ink showing along both of its sides.
    c.fill(shape::cut(shape::rounded_box({w / 2, h * 0.36f}, {w * 0.22f, h * 0.25f}, w * 0.22f),
                      shape::rounded_box({w / 2, h * 0.4f}, {w * 0.18f, h * 0.24f}, w * 0.18f)),
           steel);
    c.fill(shape::rounded_box({w / 2, h * 0.68f}, {w * 0.36f, h * 0.26f}, w * 0.08f), ink);
    // The face spans 0.47h to 0.89h, so subtracting 0.47h and dividing by 0.42h makes the blend
    // run from 0 at its top to 1 at its bottom.
    c.fill(shape::rounded_box({w / 2, h * 0.68f}, {w * 0.31f, h * 0.21f}, w * 0.06f),
           [=](P p) { return mix(shade(straw, 1.2f), orange, (p.y - h * 0.47f) / (h * 0.42f)); });
    c.fill(shape::circle({w / 2, h * 0.64f}, w * 0.07f), ink);
    c.fill(shape::rounded_box({w / 2, h * 0.73f}, {w * 0.03f, h * 0.07f}, w * 0.02f), ink);
}

void paint_coin(Canvas& c) {
    const P m = mid(c);
    const float r = fw(c) / 2;
    // Shifted down and slightly larger than the next disc, this one thickens the lower edge so the
    // coin seems to have depth.
    c.fill(shape::circle({m.x, m.y + r * 0.05f}, r * 0.92f), ink);
    c.fill(shape::circle(m, r * 0.9f), ink);
    c.fill(shape::circle(m, r * 0.84f), orange);
    // Raising the face by 0.03r makes the orange rim uneven: about 0.01r at the top and 0.07r at
    // the bottom.
    c.fill(shape::circle({m.x, m.y - r * 0.03f}, r * 0.8f), straw);
    c.fill(shape::ring(m, r * 0.62f, r * 0.05f), orange);
    c.fill(shape::star({m.x, m.y}, 5, r * 0.42f, r * 0.18f), orange);
    c.fill(shape::circle({m.x - r * 0.35f, m.y - r * 0.4f}, r * 0.1f), with_alpha(white, 0.7f));
}

void paint_bar_frame(Canvas& c) {
    const float w = fw(c), h = fh(c);
    // The radius equals the outer box's half height, so the ends are full half circles.
    const float radius = h / 2 - 2;
    c.fill(shape::rounded_box(mid(c), {w / 2 - 2, h / 2 - 2}, radius), ink);
    c.fill(shape::rounded_box(mid(c), {w / 2 - 8, h / 2 - 8}, radius - 6),
           [=](P p) { return mix(shade(soil_dark, 0.8f), soil, p.y / h); });
}

void paint_bar_fill(Canvas& c) {
    const float w = fw(c), h = fh(c);
    // The inset of 8 and this radius match the inner trough of paint_bar_frame(): at 64 high both
    // have a radius of 24. The two pictures have the same size in build(), so the fill laid over
    // the frame fits; change both together.
    const float radius = h / 2 - 8;
    c.fill(shape::rounded_box(mid(c), {w / 2 - 8, h / 2 - 8}, radius),
           [=](P p) { return mix(shade(meadow, 1.2f), leaf, p.y / h); });
    // The highlight stops where the round ends begin: in a bar of 512 by 64 it runs from x = 32 to
    // 480.
    c.fill(shape::rounded_box({w / 2, h * 0.32f}, {w / 2 - radius - 8, h * 0.06f}, h * 0.06f),
           with_alpha(white, 0.4f));
}

// `dir` -1 points it left.
Shape arrow_right(P m, float s, float dir = 1) {
    // The sign goes into the x offsets alone, so -1 mirrors the arrow and keeps its height.
    const float k = s * dir;
    return shape::polygon({{m.x - k * 0.5f, m.y - s * 0.2f},
                           {m.x + k * 0.05f, m.y - s * 0.2f},
                           {m.x + k * 0.05f, m.y - s * 0.5f},
                           {m.x + k * 0.55f, m.y},
                           {m.x + k * 0.05f, m.y + s * 0.5f},
                           {m.x + k * 0.05f, m.y + s * 0.2f},
                           {m.x - k * 0.5f, m.y + s * 0.2f}});
}

void paint_joystick_base(Canvas& c) {
    const P m = mid(c);
    const float r = fw(c) / 2;
    // Both discs are partly transparent, so the base does not fully hide what is under it.
    c.fill(shape::circle(m, r * 0.96f), with_alpha(ink, 0.55f));
    c.fill(shape::circle(m, r * 0.9f), with_alpha(cream, 0.35f));
    c.fill(shape::ring(m, r * 0.55f, r * 0.03f), with_alpha(cream, 0.5f));
    // Four arrowheads at quarter turns. Each has its tip at 0.78r and two back corners at 0.64r,
    // 0.18 radians to either side.
    for (int i = 0; i < 4; ++i) {
        const float a = pi / 2 * static_cast<float>(i);
        const P tip{m.x + std::cos(a) * r * 0.78f, m.y + std::sin(a) * r * 0.78f};
        const P l{m.x + std::cos(a - 0.18f) * r * 0.64f, m.y + std::sin(a - 0.18f) * r * 0.64f};
        const P rr{m.x + std::cos(a + 0.18f) * r * 0.64f, m.y + std::sin(a + 0.18f) * r * 0.64f};
        c.fill(shape::polygon({tip, l, rr}), with_alpha(white, 0.85f));
    }
}

void paint_joystick_knob(Canvas& c) {
    const P m = mid(c);
    const float r = fw(c) / 2;
    c.glow(shape::circle({m.x, m.y + r * 0.06f}, r * 0.8f), with_alpha(ink, 0.5f), r * 0.12f);
    c.fill(shape::circle(m, r * 0.84f), ink);
    // The blend runs over the whole picture's height, not the knob's own, so the knob shows
    // slightly less than the full range.
    c.fill(shape::circle(m, r * 0.78f),
           [=](P p) { return mix(shade(cream, 1.1f), shade(straw, 0.9f), p.y / fh(c)); });
    c.fill(shape::ring(m, r * 0.45f, r * 0.06f), with_alpha(soil, 0.4f));
}

void paint_pad_arrow(Canvas& c, float dir) {
    const float w = fw(c), h = fh(c);
    c.fill(shape::rounded_box(mid(c), {w / 2 - 4, h / 2 - 4}, w * 0.22f), with_alpha(ink, 0.6f));
    c.fill(shape::rounded_box(mid(c), {w / 2 - 10, h / 2 - 10}, w * 0.18f),
           with_alpha(cream, 0.3f));
    c.fill(arrow_right(mid(c), w * 0.56f, dir), white);
}

// The HUD's pointer and the minimap's tractor: a bold arrow pointing up (ahead), outlined so
// it reads over a bright sky and a dark night alike.
Shape arrow_up(P m, float s) {
    return shape::polygon({{m.x, m.y - s * 0.5f},
                           {m.x + s * 0.42f, m.y + s * 0.02f},
                           {m.x + s * 0.16f, m.y + s * 0.02f},
                           {m.x + s * 0.16f, m.y + s * 0.46f},
                           {m.x - s * 0.16f, m.y + s * 0.46f},
                           {m.x - s * 0.16f, m.y + s * 0.02f},
                           {m.x - s * 0.42f, m.y + s * 0.02f}});
}

void paint_pointer_arrow(Canvas& c) {
    const float w = fw(c);
    // The outline is the same arrow at a larger scale, painted first. Its tip is 0.48w above the
    // middle against 0.40w for the straw one, about 10 pixels of ink at a width of 128.
    c.fill(arrow_up(mid(c), w * 0.96f), ink);
    c.fill(arrow_up(mid(c), w * 0.8f), straw);
}

void paint_pedal(Canvas& c, Rgba face) {
    const float w = fw(c), h = fh(c);
    c.fill(shape::rounded_box(mid(c), {w / 2 - 4, h / 2 - 4}, w * 0.2f), ink);
    c.fill(shape::rounded_box(mid(c), {w / 2 - 12, h / 2 - 12}, w * 0.14f),
           [=](P p) { return mix(shade(face, 1.2f), shade(face, 0.85f), p.y / h); });
    for (int i = 0; i < 5; ++i) {
        // Five ribs from 0.25h to 0.75h, evenly spaced about the middle.
        const float y = h * (0.25f + 0.125f * static_cast<float>(i));
        c.fill(shape::rounded_box({w / 2, y}, {w * 0.3f, h * 0.02f}, h * 0.02f),
               with_alpha(ink, 0.55f));
    }
}

void paint_horn(Canvas& c) {
    const P m = mid(c);
    const float r = fw(c) / 2;
    c.fill(shape::circle(m, r * 0.95f), ink);
    c.fill(shape::circle(m, r * 0.87f),
           [=](P p) { return mix(shade(barn, 1.25f), barn, p.y / fh(c)); });
    // A horn: a mouthpiece widening into a bell, with sound waves in front.
    c.fill(shape::polygon({{m.x - r * 0.5f, m.y - r * 0.1f},
                           {m.x + r * 0.05f, m.y - r * 0.4f},
                           {m.x + r * 0.05f, m.y + r * 0.4f},
                           {m.x - r * 0.5f, m.y + r * 0.1f}}),
           cream);
    c.fill(shape::rounded_box({m.x - r * 0.55f, m.y}, {r * 0.08f, r * 0.14f}, r * 0.04f), cream);
    for (int i = 0; i < 2; ++i) {
        // The rings have radii of 0.3r and 0.48r around the bell's mouth. The triangle has its tip
        // at their centre and cuts out a wedge about 102 degrees wide on the mouthpiece side, so
        // the waves are open behind the horn.
        const float rr = r * (0.3f + 0.18f * static_cast<float>(i));
        c.fill(shape::cut(shape::ring({m.x + r * 0.05f, m.y}, rr, r * 0.07f),
                          shape::polygon({{m.x + r * 0.05f, m.y},
                                          {m.x - r, m.y - r * 1.3f},
                                          {m.x - r, m.y + r * 1.3f}})),
               cream);
    }
}

// -------------------------------------------------------- ground textures

void paint_grass(Canvas& c) {
    grain(c, leaf, 0.35f, 21, 64);
    // The 256 is this picture's width as given in build(). If that size changes, the period must
    // follow or the tufts no longer meet at the edges.
    const int period = 256 / 8;
    c.fill_all([=](P p) {
        const float n = noise(p.x, p.y, 8, period, 22);
        // A hard threshold, so tufts have distinct outlines: noise above 0.7 gets meadow at 60%
        // and the rest gets alpha 0.
        return with_alpha(meadow, n > 0.7f ? 0.6f : 0);
    });
}

void paint_earth(Canvas& c) {
    grain(c, soil, 0.45f, 31, 32);
}

void paint_furrows(Canvas& c) {
    grain(c, soil_dark, 0.3f, 41, 32);
    const float w = fw(c);
    c.fill_all([=](P p) {
        // Eight whole waves across the width, so the left and right edges match; at 256 pixels a
        // ridge and its trough take 32.
        const float s = std::sin(p.x / w * 2 * pi * 8);
        // The sign chooses the light ridge or the dark trough. The alpha falls to 0 where the sign
        // changes, so the two colours meet without a hard line.
        return with_alpha(s > 0 ? shade(soil, 1.1f) : shade(soil_dark, 0.7f), std::fabs(s) * 0.7f);
    });
}

void paint_wheat(Canvas& c) {
    grain(c, straw, 0.3f, 51, 16);
    const float w = fw(c);
    c.fill_all([=](P p) {
        // Noise bends the rows by up to 3 radians. It repeats after 8 cells of 32 pixels, which is
        // this picture's 256, and 24 is a whole number of waves, so the bent rows still join when
        // tiled.
        const float s = std::sin(p.x / w * 2 * pi * 24 + noise(p.x, p.y, 32, 8, 52) * 3);
        return with_alpha(shade(orange, 0.9f), s > 0.6f ? 0.5f : 0);
    });
}

void paint_road(Canvas& c) {
    grain(c, hex(0xb9a27a), 0.3f, 61, 16);
    // The ruts span 0.23w to 0.37w and 0.63w to 0.77w. Their half height is the full height, so
    // they run off both ends and continue in the next tile.
    const float w = fw(c), h = fh(c);
    // Wheel ruts along the road, a worn middle strip.
    for (float x : {0.3f, 0.7f})
        c.fill(shape::rounded_box({w * x, h / 2}, {w * 0.07f, h}, 0),
               with_alpha(hex(0x8f7a55), 0.6f));
}

void paint_planks(Canvas& c) {
    grain(c, barn, 0.2f, 71, 32);
    const float w = fw(c), h = fh(c);
    // Counts to 8 inclusive, so there are seams on both side edges. Half of each 4 pixel seam
    // falls outside, and two tiles side by side make one whole seam.
    for (int i = 0; i <= 8; ++i)
        c.fill(shape::rounded_box({w * static_cast<float>(i) / 8, h / 2}, {2, h}, 0),
               shade(barn, 0.55f));
}

void paint_hay(Canvas& c) {
    grain(c, straw, 0.4f, 81, 8);
    const float w = fw(c);
    c.fill_all([=](P p) {
        // Adding 0.3 of y slants the straws: 10 pixels further down, a stripe has moved 3 to the
        // left. Twelve whole waves match at the side edges.
        const float s = std::sin((p.x + p.y * 0.3f) / w * 2 * pi * 12);
        return with_alpha(shade(straw, 0.75f), s > 0.8f ? 0.6f : 0);
    });
}

void paint_water(Canvas& c) {
    grain(c, hex(0x3f7fa6), 0.25f, 91, 16);
    const float w = fw(c);
    // Ripples across the stream, so a texture sliding along it reads as flowing water.
    c.fill_all([=](P p) {
        // The noise shifts the ripples by up to 18 pixels. Dividing y by the width gives six whole
        // waves from top to bottom because the picture is square, and the noise repeats after 256
        // pixels.
        const float s = std::sin((p.y + noise(p.x, p.y, 32, 8, 92) * 18) / w * 2 * pi * 6);
        return with_alpha(hex(0xbfe3f2), s > 0.85f ? 0.55f : 0);
    });
}

std::vector<Picture> build() {
    std::vector<Picture> out;
    // Takes plain functions and lambdas alike, as long as they can be called with a Canvas. The
    // file name is passed without its extension, which is added here.
    auto add = [&](std::string name, std::string file, int w, int h, auto paint) {
        out.push_back({std::move(name), std::move(file) + ".png", w, h, paint});
    };
    // The shop's pictures, one per item of each row that has them.
    for (const shop::Row& row : shop::rows) {
        // A row with no picture name has nothing to draw.
        if (row.picture.empty()) continue;
        for (int i = 0; i < row.count(); ++i) {
            // A copy, and the lambda below captures it by value too: painting happens after
            // build() has returned, when these locals are gone.
            const shop::Look look = row.items[static_cast<std::size_t>(i)].look;
            // The row's id picks the painter. Flags and steering wheels do not depend on the item
            // number, so small lambdas drop it to fit the common signature.
            void (*paint)(Canvas&, int, const shop::Look&) = nullptr;
            if (row.id == "paint") paint = paint_body;
            if (row.id == "wheels") paint = paint_wheel;
            if (row.id == "flags")
                paint = [](Canvas& c, int, const shop::Look& l) { paint_flag(c, l); };
            if (row.id == "steering")
                paint = [](Canvas& c, int, const shop::Look& l) { paint_steering(c, l); };
            // A row with a picture name but an id not listed above adds nothing; a new kind of row
            // needs its painter here.
            if (!paint) continue;
            add(row.picture_of(i), std::string(row.file) + std::to_string(i), row.width, row.height,
                [paint, i, look](Canvas& c) { paint(c, i, look); });
        }
    }
    // `levels` is how many pictures a mode gets, numbered from 1: LevelStory1 to LevelStory20, for
    // example, in files level_story_1.png to level_story_20.png.
    const struct {
        Mode mode;
        const char* name;
        const char* file;
        int levels;
    } modes[] = {{Mode::story, "LevelStory", "level_story_", 20},
                 {Mode::tractor, "LevelTractor", "level_tractor_", 5},
                 {Mode::cargo, "LevelCargo", "level_cargo_", 6}};
    // The lambdas copy the mode and the number, since the loop variables do not outlive the loops.
    for (const auto& m : modes)
        for (int n = 1; n <= m.levels; ++n)
            add(m.name + std::to_string(n), m.file + std::to_string(n), 256, 256,
                [mode = m.mode, n](Canvas& c) { paint_level(c, mode, n); });
    add("Badge", "badge", 256, 256, [](Canvas& c) { paint_badge(c, false); });
    add("Sparkle", "sparkle", 128, 128, [](Canvas& c) { paint_sparkle(c, 1); });
    // The frames the menu's animated signs step through.
    for (int i = 0; i < 2; ++i)
        add("badge " + std::to_string(i), "badge_" + std::to_string(i), 256, 256,
            [i](Canvas& c) { paint_badge(c, i == 1); });
    // The scale goes 0.6, 0.8 and 1.0, so the last frame is as large as the single Sparkle
    // picture.
    for (int i = 0; i < 3; ++i)
        add("sparkle " + std::to_string(i), "sparkle_" + std::to_string(i), 128, 128,
            [i](Canvas& c) { paint_sparkle(c, 0.6f + 0.2f * static_cast<float>(i)); });
    // The gradient changes with height alone, so a narrow picture is enough.
    add("Sky", "sky", 64, 256, paint_sky);
    add("UiButton", "ui_button", 256, 96, [](Canvas& c) { paint_button(c, straw); });
    add("UiButtonGreen", "ui_button_green", 256, 96, [](Canvas& c) { paint_button(c, meadow); });
    add("UiButtonRed", "ui_button_red", 256, 96, [](Canvas& c) { paint_button(c, barn); });
    add("UiButtonBlue", "ui_button_blue", 256, 96, [](Canvas& c) { paint_button(c, sky); });
    add("UiPanel", "ui_panel", 512, 384, paint_panel);
    add("ShopArrowLeft", "shop_arrow_left", 48, 96, [](Canvas& c) { paint_arrow_key(c, {-1, 0}); });
    add("ShopArrowRight", "shop_arrow_right", 48, 96, [](Canvas& c) {
        paint_arrow_key(c, {1, 0});
    });
    add("ShopArrowUp", "shop_arrow_up", 64, 64, [](Canvas& c) { paint_arrow_key(c, {0, -1}); });
    add("ShopArrowDown", "shop_arrow_down", 64, 64, [](Canvas& c) { paint_arrow_key(c, {0, 1}); });
    // The level lists' buttons: played, current and locked levels at a glance.
    add("level_played", "level_played", 192, 192, [](Canvas& c) { paint_button(c, meadow); });
    add("level_current", "level_current", 192, 192, [](Canvas& c) { paint_button(c, straw); });
    add("level_locked", "level_locked", 192, 192, [](Canvas& c) { paint_button(c, steel); });
    add("UiLock", "ui_lock", 128, 128, paint_lock);
    add("UiCoin", "ui_coin", 128, 128, paint_coin);
    add("UiBarFrame", "ui_bar_frame", 512, 64, paint_bar_frame);
    add("UiBarFill", "ui_bar_fill", 512, 64, paint_bar_fill);
    add("JoystickBase", "joystick_base", 256, 256, paint_joystick_base);
    add("JoystickKnob", "joystick_knob", 128, 128, paint_joystick_knob);
    add("PadArrow", "pad_arrow", 128, 128, [](Canvas& c) { paint_pad_arrow(c, 1); });
    add("PadArrowLeft", "pad_arrow_left", 128, 128, [](Canvas& c) { paint_pad_arrow(c, -1); });
    add("PointerArrow", "pointer_arrow", 128, 128, paint_pointer_arrow);
    add("PedalGas", "pedal_gas", 128, 192, [](Canvas& c) { paint_pedal(c, meadow); });
    add("PedalBrake", "pedal_brake", 128, 192, [](Canvas& c) { paint_pedal(c, barn); });
    add("HornButton", "horn_button", 128, 128, paint_horn);
    // The painters of grass, wheat and water have noise periods worked out for 256 pixels, so
    // these sizes cannot change on their own.
    add("Grass", "grass", 256, 256, paint_grass);
    add("FieldEarth", "field_earth", 256, 256, paint_earth);
    add("FieldFurrows", "field_furrows", 256, 256, paint_furrows);
    add("Wheat", "wheat", 256, 256, paint_wheat);
    add("DirtRoad", "dirt_road", 256, 256, paint_road);
    add("BarnPlanks", "barn_planks", 256, 256, paint_planks);
    add("Hay", "hay", 128, 128, paint_hay);
    add("Water", "water", 256, 256, paint_water);
    return out;
}

} // namespace

// The list is built on the first call and kept until the program ends, so the reference stays
// valid and later calls cost nothing.
const std::vector<Picture>& pictures() {
    static const std::vector<Picture> all = build();
    return all;
}

// `dir` must exist already. A file that cannot be written does not stop the rest; its name goes
// into the result, and an empty result means that all were written.
std::vector<std::string> write_all(const std::string& dir) {
    std::vector<std::string> failed;
    for (const Picture& p : pictures()) {
        // A new canvas for each picture, so nothing painted earlier shows through where a painter
        // leaves pixels alone.
        Canvas canvas(p.width, p.height);
        p.paint(canvas);
        if (!write_png(canvas, dir + "/" + p.file)) failed.push_back(p.file);
    }
    return failed;
}

} // namespace furrow::art
