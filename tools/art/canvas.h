// A small picture to paint on: shapes are distance functions, so every edge is
// antialiased the same way, and the result is written out as a PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace furrow::art {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an optional alpha.
constexpr Rgba hex(std::uint32_t rgb, float a = 1) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
            a};
}
Rgba mix(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float factor); // darker below 1, lighter above
Rgba with_alpha(Rgba c, float a);

struct P {
    float x = 0, y = 0;
};

// Signed distance in pixels: negative inside.
using Shape = std::function<float(P)>;
using Paint = std::function<Rgba(P)>;

namespace shape {
Shape circle(P centre, float radius);
Shape ring(P centre, float radius, float width);
Shape rounded_box(P centre, P half_size, float radius);
Shape segment(P a, P b, float width); // a stroke with round ends
Shape polygon(std::vector<P> points);
Shape star(P centre, int points, float outer, float inner, float turn_degrees = -90);
Shape united(Shape a, Shape b);
Shape cut(Shape a, Shape away); // a without `away`
Shape grown(Shape a, float by); // outline offset outwards (negative: inwards)
} // namespace shape

// Value noise in 0..1 on a lattice of `cell` pixels, repeating every `period`
// cells so tiled textures have no seam.
float noise(float x, float y, float cell, int period, std::uint32_t seed);
// Sum of a few noise octaves, 0..1.
float fractal(float x, float y, float cell, int period, std::uint32_t seed);

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }

    void clear(Rgba c);
    // Paints every pixel by position (backgrounds, gradients, noise).
    void fill_all(const Paint& paint);
    // Paints `paint` over the picture where `s` covers it.
    void fill(const Shape& s, const Paint& paint);
    void fill(const Shape& s, Rgba c);
    // A soft shadow or glow: the shape blurred by `softness` pixels.
    void glow(const Shape& s, Rgba c, float softness);
    // A number in blocky digits, centred on `centre`, `height` pixels tall.
    void number(const std::string& digits, P centre, float height, Rgba c);

    Rgba at(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
    std::vector<std::uint8_t> rgba8() const;

private:
    void blend(int x, int y, Rgba c, float coverage);
    int w_, h_;
    std::vector<Rgba> px_;
};

bool write_png(const Canvas& canvas, const std::string& path);

} // namespace furrow::art
