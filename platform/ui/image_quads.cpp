#include "platform/ui/image_quads.h"

#include <algorithm>

namespace furrow {

namespace {

// Shrinks two opposite borders in proportion when they do not fit the length.
void fit(float& a, float& b, float length) {
    a = std::max(a, 0.0f);
    b = std::max(b, 0.0f);
    const float sum = a + b;
    if (sum <= length || sum <= 0) return;
    const float k = std::max(length, 0.0f) / sum;
    a *= k;
    b *= k;
}

} // namespace

ImageQuads image_quads(Vec4 rect, Vec4 border, Vec4 uv_border, float fill) {
    ImageQuads out;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (rect.z <= 0 || rect.w <= 0 || fill <= 0) return out;
    float left = border.x, bottom = border.y, right = border.z, top = border.w;
    fit(left, right, rect.z);
    fit(top, bottom, rect.w);
    // A side with no border on the screen stretches the sprite to its edge.
    auto share = [](float screen, float uv) { return screen > 0 ? std::clamp(uv, 0.0f, 1.0f) : 0; };
    const float ul = share(left, uv_border.x), ub = share(bottom, uv_border.y);
    const float ur = share(right, uv_border.z), ut = share(top, uv_border.w);
    // Columns and rows: screen edges with the sprite's u and v at each.
    const float xs[4] = {rect.x, rect.x + left, rect.x + rect.z - right, rect.x + rect.z};
    const float us[4] = {0, ul, 1 - ur, 1};
    const float ys[4] = {rect.y, rect.y + top, rect.y + rect.w - bottom, rect.y + rect.w};
    const float vs[4] = {1, 1 - ut, ub, 0};
    const float cut = rect.x + rect.z * fill;
    for (int row = 0; row < 3; ++row) {
        if (ys[row + 1] <= ys[row]) continue;
        for (int col = 0; col < 3; ++col) {
            const float x0 = xs[col], x1 = std::min(xs[col + 1], cut);
            if (x1 <= x0) continue;
            // A piece the fill cuts shows as much of its part of the sprite.
            const float full = xs[col + 1] - x0;
            const float u1 = us[col] + (us[col + 1] - us[col]) * (x1 - x0) / full;
            out.quads[out.count++] = {{x0, ys[row], x1 - x0, ys[row + 1] - ys[row]},
                                      {us[col], vs[row], u1, vs[row + 1]}};
        }
    }
    return out;
}

} // namespace furrow
