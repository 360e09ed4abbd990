/*
 * Paints pictures in software from two kinds of function: a shape gives the signed distance in
 * pixels from a point to an outline, negative inside, and a paint gives the colour at a point. The
 * shape builders only make and combine such functions, holding copies of their arguments; nothing
 * is drawn until a fill or glow samples them at the pixel centres. Apart from clearing, all
 * painting ends in one blend step that lays the new colour over the old, so the order of calls
 * decides what covers what. The float pixels become bytes only on export.
 */
#include "tools/art/canvas.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace furrow::art {
namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// 5 wide, 7 tall; one string per row, '#' is ink.
constexpr std::array<std::array<const char*, 7>, 10> digit_rows{{
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
    {"  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"},
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
    {" ### ", "#   #", "    #", "  ## ", "    #", "#   #", " ### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
}};

// Unsigned arithmetic wraps by definition, so negative coordinates are fine and the same corner
// and seed give the same value on every run.
std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

} // namespace

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
// Up to 1 the factor darkens towards black; above 1 the excess moves the colour towards white, so
// 1.25 takes 0.6 to 0.7 and 2 or more gives white. Alpha is kept.
Rgba shade(Rgba c, float f) {
    if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
    const float t = clamp01(f - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}
Rgba with_alpha(Rgba c, float a) {
    c.a = a;
    return c;
}

namespace shape {

Shape circle(P c, float r) {
    return [=](P p) { return length(p.x - c.x, p.y - c.y) - r; };
}
// The width straddles the radius: r 10 and width 4 cover distances 8 to 12 from the centre.
Shape ring(P c, float r, float width) {
    return [=](P p) { return std::fabs(length(p.x - c.x, p.y - c.y) - r) - width / 2; };
}
Shape rounded_box(P c, P half, float r) {
    return [=](P p) {
        // Distances are taken from a box shrunk by r, then r is subtracted, which rounds the
        // corners. The first length counts outside that inner box, the min term inside it. With
        // half 10 by 10 and r 2, the centre gives -8 - 2 = -10.
        const float qx = std::fabs(p.x - c.x) - half.x + r;
        const float qy = std::fabs(p.y - c.y) - half.y + r;
        return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
               r;
    };
}
Shape segment(P a, P b, float width) {
    return [=](P p) {
        const float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
        const float len2 = bx * bx + by * by;
        // The nearest point's place along the line, 0 at a and 1 at b. Clamping it gives round
        // ends, and a line of no length becomes a dot instead of dividing by zero.
        const float h = len2 > 0 ? clamp01((px * bx + py * by) / len2) : 0;
        return length(px - bx * h, py - by * h) - width / 2;
    };
}
Shape polygon(std::vector<P> v) {
    return [v = std::move(v)](P p) {
        float d = std::numeric_limits<float>::max();
        bool inside = false;
        // j trails i and starts at the last corner, which closes the outline. With no corners the
        // loop never runs, and the huge distance paints nothing.
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
            const float wx = p.x - v[i].x, wy = p.y - v[i].y;
            const float len2 = ex * ex + ey * ey;
            const float h = len2 > 0 ? clamp01((wx * ex + wy * ey) / len2) : 0;
            d = std::min(d, length(wx - ex * h, wy - ey * h));
            // Even-odd test: each edge crossed to the right of p flips inside. The uneven
            // comparison counts a corner shared by two edges consistently and skips level edges,
            // whose height would be a zero divisor.
            if (((v[i].y > p.y) != (v[j].y > p.y)) &&
                (p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x))
                inside = !inside;
        }
        return inside ? -d : d;
    };
}
// Corners alternate between the outer and inner radius. The turn is in degrees and y runs down, so
// -90 points the first tip up.
Shape star(P c, int points, float outer, float inner, float turn) {
    std::vector<P> v;
    const float pi = 3.14159265f;
    for (int i = 0; i < points * 2; ++i) {
        const float a = (turn * pi / 180) + static_cast<float>(i) * pi / static_cast<float>(points);
        const float r = i % 2 == 0 ? outer : inner;
        v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return polygon(std::move(v));
}
Shape united(Shape a, Shape b) {
    return [=](P p) { return std::min(a(p), b(p)); };
}
Shape cut(Shape a, Shape away) {
    return [=](P p) { return std::max(a(p), -away(p)); };
}
Shape grown(Shape a, float by) {
    return [=](P p) { return a(p) - by; };
}

} // namespace shape

float noise(float x, float y, float cell, int period, std::uint32_t seed) {
    const float fx = x / cell, fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    auto corner = [&](int cx, int cy) {
        if (period > 0) {
            // The remainder of a negative number is negative, so the period is added back: with
            // period 4, corner -1 becomes 3 and the pattern joins at its edges.
            cx = ((cx % period) + period) % period;
            cy = ((cy % period) + period) % period;
        }
        return static_cast<float>(hash(cx, cy, seed) & 0xffff) / 65535.0f;
    };
    // Easing the fractions makes the slope zero at the cell borders, which would otherwise show as
    // creases.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const float bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

float fractal(float x, float y, float cell, int period, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    // Cell halves while period doubles, so the repeat distance stays put: 32 times 4 and 16 times
    // 8 are both 128. Dividing by the weights keeps the result within 0 to 1; a starting cell
    // below 1 yields 0.
    for (int octave = 0; octave < 4 && cell >= 1; ++octave) {
        sum += noise(x, y, cell, period, seed + static_cast<std::uint32_t>(octave)) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        cell /= 2;
        period *= 2;
    }
    return weight > 0 ? sum / weight : 0;
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), px_(static_cast<std::size_t>(width * height), Rgba{0, 0, 0, 0}) {}

void Canvas::clear(Rgba c) {
    std::fill(px_.begin(), px_.end(), c);
}

void Canvas::fill_all(const Paint& paint) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            blend(x, y, paint({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}), 1);
}

void Canvas::fill(const Shape& s, const Paint& paint) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const P p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // Coverage ramps over one pixel across the edge for smooth outlines: a centre on the
            // outline gets half, one half a pixel inside gets all.
            const float coverage = clamp01(0.5f - s(p));
            if (coverage > 0) blend(x, y, paint(p), coverage);
        }
}

void Canvas::fill(const Shape& s, Rgba c) {
    fill(s, [c](P) { return c; });
}

void Canvas::glow(const Shape& s, Rgba c, float softness) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float d = s({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            // Full strength inside, fading outside to nothing at softness, which must be above
            // zero. Squaring thins the tail: 4 pixels out with softness 8 leaves a quarter.
            const float t = clamp01(1 - d / softness);
            if (t > 0) blend(x, y, c, t * t);
        }
}

void Canvas::number(const std::string& digits, P centre, float height, Rgba c) {
    const float cell = height / 7;
    const float advance = cell * 6;
    // Each digit takes five cells and a blank one, and the last blank is dropped for centring: two
    // digits at height 70 span 110.
    const float total = advance * static_cast<float>(digits.size()) - cell;
    float left = centre.x - total / 2;
    const float top = centre.y - height / 2;
    for (char ch : digits) {
        // Any other character draws nothing but still takes up its place. Ink boxes are slightly
        // wider than a cell, so neighbours overlap without seams.
        if (ch >= '0' && ch <= '9') {
            const auto& rows = digit_rows[static_cast<std::size_t>(ch - '0')];
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (rows[static_cast<std::size_t>(row)][col] == '#')
                        fill(shape::rounded_box({left + (static_cast<float>(col) + 0.5f) * cell,
                                                 top + (static_cast<float>(row) + 0.5f) * cell},
                                                {cell * 0.55f, cell * 0.55f}, cell * 0.3f),
                             c);
        }
        left += advance;
    }
}

// Colours are stored without alpha multiplied in, hence the division by the resulting alpha.
// Half-opaque white over opaque black gives 0.5 grey, but over an empty pixel stays white at alpha
// 0.5. The caller keeps x and y within the canvas.
void Canvas::blend(int x, int y, Rgba c, float coverage) {
    Rgba& d = px_[static_cast<std::size_t>(y * w_ + x)];
    const float a = clamp01(c.a * coverage);
    const float out = a + d.a * (1 - a);
    if (out <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
}

std::vector<std::uint8_t> Canvas::rgba8() const {
    std::vector<std::uint8_t> out;
    out.reserve(px_.size() * 4);
    // Clamped before scaling, since a value beyond 1 would not fit a byte; 0.5 rounds to 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255)); };
    for (const Rgba& p : px_) {
        out.push_back(byte(p.r));
        out.push_back(byte(p.g));
        out.push_back(byte(p.b));
        out.push_back(byte(p.a));
    }
    return out;
}

bool write_png(const Canvas& canvas, const std::string& path) {
    const auto bytes = canvas.rgba8();
    return stbi_write_png(path.c_str(), canvas.width(), canvas.height(), 4, bytes.data(),
                          canvas.width() * 4) != 0;
}

} // namespace furrow::art
