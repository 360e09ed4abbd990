// The depth scan that runs before every scene file and remote body is parsed: brackets in
// strings and escaped quotes do not count, and it agrees with a byte-by-byte reading on any
// text, malformed or not.
#include "platform/core/json_depth.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace furrow {
namespace {

// One byte at a time: a backslash in a string takes the byte after it.
std::size_t too_deep_byte_by_byte(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return std::string_view::npos;
}

TEST(JsonDepthTest, CountsBracketsOutsideStringsOnly) {
    constexpr auto none = std::string_view::npos;
    struct Case {
        const char* text;
        std::size_t at; // with a limit of 2
    };
    const Case cases[] = {
        {R"([[1]])", none},
        {R"([[[1]]])", 2},
        {R"({"a": {"b": [0]}})", 12},
        {R"(["[[[", "{{{"])", none},
        {R"(["\"[[[", 1])", none},
        {R"(["\\", [[0]]])", 8},
        {R"(["\\\"[[[", 1])", none},
        {R"(["unclosed [[[)", none},
        {R"(["ends in a backslash\)", none},
        {"[[]][[]][[[", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json_too_deep_at(c.text, 2), c.at);
        EXPECT_EQ(too_deep_byte_by_byte(c.text, 2), c.at);
    }
}

TEST(JsonDepthTest, AgreesWithAByteByByteReadingOnAnyText) {
    // Texts made of the bytes that matter, in every mix.
    const char alphabet[] = {'[', ']', '{', '}', '"', '\\', 'a', ' ', '\0'};
    std::mt19937 random(21);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = alphabet[random() % sizeof alphabet];
        const int limit = static_cast<int>(random() % 4);
        ASSERT_EQ(json_too_deep_at(text, limit), too_deep_byte_by_byte(text, limit)) << text;
    }
}

} // namespace
} // namespace furrow
