// Text from a TrueType font: glyph atlases baked per pixel size, and the
// layout of a string inside a rectangle (wrapping at spaces, alignment,
// lines that do not fit left out).
#pragma once

#include "platform/core/math.h"
#include "platform/render/draw_list.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace furrow {

// One glyph to draw: where on the screen (x, y, width, height, y down) and
// which part of the atlas (u0, v0, u1, v1).
struct GlyphQuad {
    Vec4 rect;
    Vec4 uv;
};

// Every glyph the game can show, at one pixel size, in one coverage image.
struct FontAtlas {
    int pixel_size = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width x height, rows from the top
    std::uint64_t id = 0;               // unique per atlas, for the back-end's textures
    struct Glyph {
        Vec4 box; // offsets from the pen on the baseline: x0, y0, x1, y1
        Vec4 uv;  // u0, v0, u1, v1
        float advance = 0;
    };
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    float ascent = 0, descent = 0, line_gap = 0; // pixels
    float line_height() const { return ascent - descent + line_gap; }
};

class GlyphFont {
public:
    // The game's UI font, DejaVu Sans.
    static std::filesystem::path default_path();
    // Null with `error` set when the file cannot be read or is no font.
    static std::unique_ptr<GlyphFont> load(const std::filesystem::path& path, std::string& error);
    ~GlyphFont();

    // The atlas for text of `size` pixels, baked on first use (sizes are
    // rounded and kept within 4..160).
    const FontAtlas& atlas(float size);

    // Glyph quads for `text` (UTF-8; bytes that are not UTF-8, and characters
    // the font lacks, show as '?') laid out in `rect` (x, y, width, height,
    // y down): lines wrap at spaces (a word wider than the rectangle breaks
    // between letters), `\n` starts a line, lines below the rectangle are
    // left out (the first line always stays). Returns the atlas the quads
    // point into.
    const FontAtlas& layout(std::string_view text, Vec4 rect, float size, TextAlign align,
                            std::vector<GlyphQuad>& out);

private:
    GlyphFont() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::map<int, std::unique_ptr<FontAtlas>> atlases_;
    std::vector<std::uint32_t> codepoints_; // reused by layout
};

// Decodes UTF-8; malformed sequences become U+FFFD.
void decode_utf8(std::string_view text, std::vector<std::uint32_t>& out);

} // namespace furrow
