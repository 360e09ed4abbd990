// Text layout with the UI font: UTF-8, wrapping, alignment and lines that do
// not fit. No window needed.
#include "platform/window/font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace furrow::testing {
namespace {

TEST(FontTest, DecodesUtf8AndReplacesWhatIsNot) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> expected;
    };
    // Worked case: C3 A9 carries the bits 3 and 0x29, and 3 * 64 + 41 = 233 = 0xE9. An overlong
    // form or a surrogate gives one U+FFFD for the whole sequence, not one per byte. The literals
    // before "b" and "c" are split because both are hex digits and would otherwise be read as part
    // of the \x escape.
    const Case cases[] = {
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xE2\x82\xAC!", {0x20AC, '!'}},
        {"\xF0\x9F\x9A\x9C", {0x1F69C}},
        {"\xC3", {0xFFFD}}, // cut short
        {"\xC0\xAF"
         "b",
         {0xFFFD, 'b'}},            // overlong
        {"\xED\xA0\x80", {0xFFFD}}, // a surrogate
        {"\xFF"
         "c",
         {0xFFFD, 'c'}},                         // never a lead byte
        {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}}, // a broken sequence resumes at once
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out;
        decode_utf8(c.text, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

class FontLayoutTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use `font` without
    // checking it.
    void SetUp() override {
        std::string error;
        font = GlyphFont::load(GlyphFont::default_path(), error);
        ASSERT_TRUE(font) << error;
    }
    // The rectangle is x, y, width, height, with y growing downwards.
    std::vector<GlyphQuad> lay(std::string_view text, Vec4 rect, TextAlign align, float size = 20) {
        std::vector<GlyphQuad> out;
        font->layout(text, rect, size, align, out);
        return out;
    }
    static float left(const std::vector<GlyphQuad>& q) {
        // Starts beyond any real coordinate so the first quad replaces it; an empty layout returns
        // this start value, as in the two helpers below.
        float v = 1e9f;
        for (const auto& g : q)
            v = std::min(v, g.rect.x);
        return v;
    }
    static float right(const std::vector<GlyphQuad>& q) {
        float v = -1e9f;
        for (const auto& g : q)
            v = std::max(v, g.rect.x + g.rect.z);
        return v;
    }
    static float bottom(const std::vector<GlyphQuad>& q) {
        float v = -1e9f;
        for (const auto& g : q)
            v = std::max(v, g.rect.y + g.rect.w);
        return v;
    }
    std::unique_ptr<GlyphFont> font;
};

TEST_F(FontLayoutTest, WrapsAtSpacesInsideTheRectangleAndAligns) {
    // Spans x from 100 to 260 and y from 50 to 450, the edges the checks below use.
    const Vec4 rect{100, 50, 160, 400};
    const std::string text = "The tractor ploughs the field from dawn to dusk";
    const auto upper_left = lay(text, rect, TextAlign::upper_left);
    // Glyph quads carry a pixel of empty padding round the letter.
    EXPECT_GE(left(upper_left), 100 - 1.5f);
    EXPECT_LE(right(upper_left), 260 + 1.5f);
    EXPECT_GT(bottom(upper_left), 50 + 2 * font->atlas(20).line_height()); // several lines
    const auto right_aligned = lay(text, rect, TextAlign::upper_right);
    EXPECT_NEAR(right(right_aligned), 260, 3);
    // No line fills the full width, so aligning right moves the slack to the left side.
    EXPECT_GT(left(right_aligned), left(upper_left));
    const auto lower = lay(text, rect, TextAlign::lower_center);
    // A quad ends near its letter's ink and not at the foot of the line, hence a whole line of
    // tolerance.
    EXPECT_NEAR(bottom(lower), 450, font->atlas(20).line_height());
    EXPECT_GT(bottom(lower), bottom(upper_left) + 200);
}

TEST_F(FontLayoutTest, AWordWiderThanTheRectangleBreaksAndLinesBelowItAreLeftOut) {
    const float line = font->atlas(20).line_height();
    // Two and a half lines of height: a third line would end at 3 * line, past the edge, so it is
    // dropped.
    const auto q =
        lay("Loooooooooooooooooooooooooooooong", {0, 0, 80, line * 2.5f}, TextAlign::upper_left);
    EXPECT_LE(right(q), 80 + 1.5f);
    EXPECT_LE(bottom(q), line * 2.5f);
    // A rectangle lower than a line still shows the first one.
    EXPECT_FALSE(lay("Level 3", {0, 0, 200, 4}, TextAlign::middle_center).empty());
    // `\n` starts a line.
    const auto two = lay("A\nB", {0, 0, 300, 300}, TextAlign::upper_left);
    // The newline makes no quad of its own; the size must hold before two[1] is read.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[1].rect.y - two[0].rect.y, line, 1);
}

TEST_F(FontLayoutTest, CharactersTheFontLacksShowAsQuestionMarks) {
    const auto unknown = lay("\xE4\xB8\xAD", {0, 0, 300, 300}, TextAlign::upper_left);
    const auto question = lay("?", {0, 0, 300, 300}, TextAlign::upper_left);
    // Three bytes form one character, so one question mark is expected and not three. Equal uv
    // means both quads show the same atlas picture.
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].uv, question[0].uv);
    // Accented Latin letters are in the atlas.
    const auto e = lay("\xC3\xA9", {0, 0, 300, 300}, TextAlign::upper_left);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NE(e[0].uv, question[0].uv);
}

} // namespace
} // namespace furrow::testing
