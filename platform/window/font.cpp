/*
 * Turns UTF-8 text into positioned glyph quads. Loading keeps the whole font file in memory; an
 * atlas is baked from it the first time a pixel size is needed and is then kept as long as the
 * font. Layout fetches the atlas, decodes the text into a shared buffer, splits it into lines by
 * the glyph advances, and then places each line by its alignment. Because that buffer is a member,
 * two layouts on one font must not run at the same time.
 */
#include "platform/window/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

namespace furrow {
namespace {

// No range below holds this code point, so layout finds no glyph for it and draws '?' instead.
constexpr std::uint32_t replacement = 0xFFFD;

// Latin text with its usual punctuation: ASCII, Latin-1, Latin Extended-A,
// quotes, dashes, the ellipsis and the euro sign.
struct Range {
    std::uint32_t first, count;
};
// The counts are lengths, not last values: {32, 95} covers 32..126. That range must keep '?',
// which layout looks up with at() as its fallback glyph.
constexpr Range ranges[] = {{32, 95},    {160, 224},  {0x2013, 2}, {0x2018, 2},
                            {0x201C, 2}, {0x2022, 1}, {0x2026, 1}, {0x20AC, 1}};

// Shared by all fonts, so atlases of two fonts never get the same id. Counting starts at 1.
std::atomic<std::uint64_t> next_atlas_id{1};

} // namespace

struct GlyphFont::Impl {
    // The font info keeps pointers into these bytes, so they must stay unchanged for as long as it
    // is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

// The lead byte gives the number of continuation bytes and the top bits of the value; each
// continuation byte adds six more. The euro sign E2 82 AC starts as 0x2, becomes 0x82 and ends as
// 0x20AC.
void decode_utf8(std::string_view text, std::vector<std::uint32_t>& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A stray continuation byte or an impossible lead byte is replaced on its own, and
            // decoding resumes at the next byte.
            out.push_back(replacement);
            ++i;
            continue;
        }
        // The last byte of the sequence must lie inside the text; a sequence cut off by the end is
        // malformed.
        bool ok = i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = s[i + static_cast<std::size_t>(k)];
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The table is indexed by the number of extra bytes. C0 80 decodes to 0, below the 0x80
        // that two bytes must reach, so it is refused.
        if (ok && (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(replacement);
            ++i;
            // The continuation bytes that follow belong to the broken sequence, so the whole of it
            // yields one replacement.
            while (i < n && (s[i] & 0xC0) == 0x80)
                ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

std::filesystem::path GlyphFont::default_path() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::unique_ptr<GlyphFont> GlyphFont::load(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + path.string();
        return nullptr;
    }
    std::unique_ptr<GlyphFont> font(new GlyphFont);
    font->impl_ = std::make_unique<Impl>();
    font->impl_->data.assign(std::istreambuf_iterator<char>(in), {});
    const unsigned char* data = font->impl_->data.data();
    // An empty file is turned away before the library reads from the data pointer.
    const int offset = font->impl_->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&font->impl_->info, data, offset)) {
        error = "not a TrueType font: " + path.string();
        return nullptr;
    }
    return font;
}

GlyphFont::~GlyphFont() = default;

const FontAtlas& GlyphFont::atlas(float size) {
    // A size of 17.4 shares the atlas of 17, and 200 uses that of 160; layout scales the quads by
    // the difference.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 4, 160);
    auto& slot = atlases_[px];
    if (slot) return *slot;
    auto atlas = std::make_unique<FontAtlas>();
    atlas->pixel_size = px;
    atlas->id = next_atlas_id++;
    const stbtt_fontinfo& info = impl_->info;
    // The em-based scale has to match the point size given to the packer below, or the line
    // metrics would not fit the glyphs.
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    atlas->ascent = static_cast<float>(ascent) * scale;
    atlas->descent = static_cast<float>(descent) * scale;
    atlas->line_gap = static_cast<float>(gap) * scale;

    std::size_t total = 0;
    for (const Range& r : ranges)
        total += r.count;
    std::vector<stbtt_packedchar> packed(total);
    std::vector<stbtt_pack_range> pack_ranges;
    std::size_t at = 0;
    for (const Range& r : ranges) {
        stbtt_pack_range pr{};
        pr.font_size = STBTT_POINT_SIZE(static_cast<float>(px));
        pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
        pr.num_chars = static_cast<int>(r.count);
        // Each range writes into its own stretch of one array. The array is sized beforehand
        // because growing it would leave these pointers dangling.
        pr.chardata_for_range = packed.data() + at;
        pack_ranges.push_back(pr);
        at += r.count;
    }
    // Small text gets horizontal oversampling so it stays crisp between pixels.
    const unsigned oversample = px < 24 ? 2 : 1;
    // The square doubles from 256 until every glyph fits, and stops at 4096 at the latest. Each
    // try starts from a cleared image and packs all ranges again.
    for (int side = 256;; side *= 2) {
        atlas->width = atlas->height = side;
        atlas->coverage.assign(static_cast<std::size_t>(side) * side, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, atlas->coverage.data(), side, side, 0, 1, nullptr)) continue;
        stbtt_PackSetOversampling(&pc, oversample, 1);
        const int ok = stbtt_PackFontRanges(&pc, impl_->data.data(), 0, pack_ranges.data(),
                                            static_cast<int>(pack_ranges.size()));
        stbtt_PackEnd(&pc);
        if (ok || side >= 4096) break;
    }
    at = 0;
    for (const Range& r : ranges)
        for (std::uint32_t k = 0; k < r.count; ++k, ++at) {
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            // Starting from a pen at 0, 0 makes the quad an offset from the pen and leaves the
            // advance in x. The texture coordinates are fractions of the atlas, so this waits
            // until its final size is known.
            stbtt_GetPackedQuad(packed.data(), atlas->width, atlas->height, static_cast<int>(at),
                                &x, &y, &q, 0);
            FontAtlas::Glyph g;
            g.box = {q.x0, q.y0, q.x1, q.y1};
            g.uv = {q.s0, q.t0, q.s1, q.t1};
            g.advance = x;
            atlas->glyphs[r.first + k] = g;
        }
    slot = std::move(atlas);
    return *slot;
}

const FontAtlas& GlyphFont::layout(std::string_view text, Vec4 rect, float size, TextAlign align,
                                   std::vector<GlyphQuad>& out) {
    const FontAtlas& a = atlas(size);
    // Quads are drawn at the asked size from the nearest baked one.
    const float k = size / static_cast<float>(a.pixel_size);
    decode_utf8(text, codepoints_);
    const FontAtlas::Glyph& unknown = a.glyphs.at('?');
    auto glyph = [&](std::uint32_t cp) -> const FontAtlas::Glyph& {
        auto it = a.glyphs.find(cp);
        return it == a.glyphs.end() ? unknown : it->second;
    };
    // Trailing spaces are left out of the width, so they do not shift centred or right-aligned
    // lines.
    auto width_of = [&](std::size_t from, std::size_t to) {
        while (to > from && codepoints_[to - 1] == ' ')
            --to;
        float w = 0;
        for (std::size_t i = from; i < to; ++i)
            w += glyph(codepoints_[i]).advance * k;
        return w;
    };

    struct Line {
        std::size_t from, to;
    };
    // Lines are half-open index ranges into codepoints_; the space or newline at a break belongs
    // to neither line.
    std::vector<Line> lines;
    const float max_width = rect.z;
    std::size_t start = 0;
    std::size_t last_space = std::string::npos;
    float width = 0;
    for (std::size_t i = 0; i < codepoints_.size(); ++i) {
        const std::uint32_t cp = codepoints_[i];
        if (cp == '\n') {
            lines.push_back({start, i});
            start = i + 1;
            width = 0;
            last_space = std::string::npos;
            continue;
        }
        const float adv = glyph(cp).advance * k;
        // Spaces may hang past the edge without causing a break, and i > start keeps at least one
        // character on a line. With advances of 10 and a width of 50, "aa bb cc" breaks at the
        // first c: the line becomes "aa bb" and the next starts at "cc".
        if (cp != ' ' && width + adv > max_width && i > start) {
            if (last_space != std::string::npos && last_space > start) {
                lines.push_back({start, last_space});
                start = last_space + 1;
            } else {
                lines.push_back({start, i});
                start = i;
            }
            last_space = std::string::npos;
            width = 0;
            // Characters already passed since the break have moved to the new line, so their width
            // is counted again.
            for (std::size_t j = start; j < i; ++j)
                width += glyph(codepoints_[j]).advance * k;
        }
        if (cp == ' ') last_space = i;
        width += adv;
    }
    lines.push_back({start, codepoints_.size()});

    const float line_height = a.line_height() * k;
    // The small addition keeps a rectangle of exactly three lines from losing the third to float
    // rounding.
    const std::size_t fit = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::floor(rect.w / line_height + 1e-3f)));
    if (lines.size() > fit) lines.resize(fit);
    const float block = static_cast<float>(lines.size()) * line_height;
    const int column = static_cast<int>(align) % 3; // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(align) / 3;    // 0 upper, 1 middle, 2 lower
    float top = rect.y;
    if (row == 1) top += (rect.w - block) * 0.5f;
    if (row == 2) top += rect.w - block;

    for (std::size_t l = 0; l < lines.size(); ++l) {
        const float w = width_of(lines[l].from, lines[l].to);
        float pen = rect.x;
        if (column == 1) pen += (rect.z - w) * 0.5f;
        if (column == 2) pen += rect.z - w;
        const float baseline = top + static_cast<float>(l) * line_height + a.ascent * k;
        for (std::size_t i = lines[l].from; i < lines[l].to; ++i) {
            const FontAtlas::Glyph& g = glyph(codepoints_[i]);
            if (g.box.z > g.box.x && g.box.w > g.box.y) {
                // Only the drawn position is rounded; the pen keeps its fraction, so rounding
                // errors do not add up along the line.
                const float x0 = std::round(pen + g.box.x * k);
                const float y0 = std::round(baseline + g.box.y * k);
                out.push_back({{x0, y0, (g.box.z - g.box.x) * k, (g.box.w - g.box.y) * k}, g.uv});
            }
            pen += g.advance * k;
        }
    }
    return a;
}

} // namespace furrow
