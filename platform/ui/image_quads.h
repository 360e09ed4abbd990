// The quads an image of the UI list is drawn with: one stretched picture, or
// the nine pieces of a sliced one. Pure geometry, so a back-end only copies it.
#pragma once

#include "platform/core/math.h"

#include <array>
#include <cstddef>

namespace furrow {

// One piece: where it stands (screen pixels from the top left, y down: x, y,
// width, height) and the part of the sprite it shows (u at its left, v at its
// top, u at its right, v at its bottom; v = 1 is the sprite's top row).
struct ImageQuad {
    Vec4 rect;
    Vec4 uv;
    bool operator==(const ImageQuad&) const = default;
};

struct ImageQuads {
    std::array<ImageQuad, 9> quads{};
    std::size_t count = 0;
    const ImageQuad* begin() const { return quads.data(); }
    const ImageQuad* end() const { return quads.data() + count; }
};

// The pieces of an image over `rect`. `border` is what the corners keep in
// screen pixels (left, bottom, right, top; all zero: one stretched quad) and
// `uv_border` the same sides as fractions of the sprite's width and height (a
// side with no border on the screen shows none of the sprite's either).
// Borders that together exceed the rectangle shrink in proportion, as a
// small panel keeps its corners whole but smaller. `fill` (0..1) cuts the
// pieces off from the right, as a progress bar fills. Empty pieces are left out.
ImageQuads image_quads(Vec4 rect, Vec4 border, Vec4 uv_border, float fill);

} // namespace furrow
