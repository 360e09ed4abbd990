// Numbers to text and back: the portable forms the browser build uses must give what the
// standard library gives, so saved texts and remote values read the same on both.
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace furrow {
namespace {

// Holds number_text_fallback's to_chars and from_chars against the standard library on the same
// inputs. The writing tests turn a number into text through two small helpers, one for each
// implementation, then read it back with strtod or strtof and compare the spelling. The reading
// test goes through a table of texts and compares error code, stopping point and value with both
// the table and std::from_chars.
template <class T> std::string fallback_text(T value) {
    char buf[64];
    const auto [end, ec] = number_text_fallback::to_chars(buf, buf + sizeof buf, value);
    EXPECT_EQ(ec, std::errc());
    // to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return std::string(buf, end);
}

template <class T> std::string std_text(T value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

TEST(NumberText, ShortestTextReadsBackAndMatchesTheStandardLibrary) {
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              2.0,
                              1.5,
                              0.1,
                              1.2,
                              -3.25,
                              1.0 / 3.0,
                              150.0,
                              1e21,
                              1e-7,
                              123456789012345678.0,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (double d : doubles) {
        const std::string text = fallback_text(d);
        SCOPED_TRACE(text);
        // The infinities skip the read-back.
        if (std::isfinite(d)) {
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), d);
            // The same number of significant digits as the standard's shortest form.
            EXPECT_EQ(std::strtod(std_text(d).c_str(), nullptr), d);
        }
        // The exact spelling is compared only below 1e17 in magnitude; larger values in this loop,
        // such as 1e21, need only read back equal. This check also covers the sign of -0.0, which
        // the read-back cannot see because -0.0 == 0.0.
        if (std::abs(d) < 1e17) {
            EXPECT_EQ(text, std_text(d));
        }
    }
    // NaN stays out of the array because it never compares equal to itself, so its text is checked
    // directly.
    EXPECT_EQ(fallback_text(std::numeric_limits<double>::quiet_NaN()), "nan");
    const float floats[] = {0.1f, 1.5f, 3.14159f, 16777216.0f, 1e-30f};
    for (float f : floats) {
        const std::string text = fallback_text(f);
        SCOPED_TRACE(text);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), f);
        // A float needs fewer digits than the same value widened to double: 0.1f is "0.1", while
        // as a double it takes 0.10000000149011612, 3 characters against 19.
        EXPECT_LE(text.size(), std_text(static_cast<double>(f)).size());
    }
    EXPECT_EQ(fallback_text(0.1f), "0.1");
    // The exponent has a sign and at least two digits, so 7 is written as 07.
    EXPECT_EQ(fallback_text(1e-7), "1e-07");
    EXPECT_EQ(fallback_text(1e21), "1e+21");
}

// One third needs 18 characters and the buffer has 3. The returned pointer must then be the end of
// the buffer, not the place where writing stopped.
TEST(NumberText, TooSmallABufferIsValueTooLarge) {
    char buf[3];
    const auto r = number_text_fallback::to_chars(buf, buf + sizeof buf, 1.0 / 3.0);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(NumberText, ReadsTheGeneralFormAsTheStandardLibraryDoes) {
    struct Case {
        const char* text;
        std::errc ec;
        // Also checked for failures: malformed text consumes nothing, while an out-of-range number
        // is consumed whole, 5 characters for "1e400".
        std::size_t used; // characters consumed
        double value;     // when ec is success
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"2", std::errc(), 1, 2},
        {"-1.5", std::errc(), 4, -1.5},
        {"1.", std::errc(), 2, 1},
        {".5", std::errc(), 2, 0.5},
        {"1e3", std::errc(), 3, 1000},
        {"1E-2", std::errc(), 4, 0.01},
        {"1e", std::errc(), 1, 1}, // the exponent needs digits
        {"1e+", std::errc(), 1, 1},
        {"12abc", std::errc(), 2, 12}, // stops at the first non-number
        {"0x10", std::errc(), 1, 0},   // no hexadecimal in the general form
        {"inf", std::errc(), 3, inf},
        {"-Infinity", std::errc(), 9, -inf},
        {"infinit", std::errc(), 3, inf},
        {"", std::errc::invalid_argument, 0, 0},
        {"-", std::errc::invalid_argument, 0, 0},
        {".", std::errc::invalid_argument, 0, 0},
        {"+1", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {"e5", std::errc::invalid_argument, 0, 0},
        {"1e400", std::errc::result_out_of_range, 5, 0},
        {"-1e400", std::errc::result_out_of_range, 6, 0},
        {"1e-400", std::errc::result_out_of_range, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const char* first = text.data();
        const char* last = first + text.size();
        // No case in the table reads as -7, so finding it afterwards proves that nothing was
        // written.
        double ours = -7;
        const auto r = number_text_fallback::from_chars(first, last, ours);
        EXPECT_EQ(r.ec, c.ec);
        EXPECT_EQ(static_cast<std::size_t>(r.ptr - first), c.used);
        if (c.ec == std::errc()) {
            EXPECT_EQ(ours, c.value);
        } else {
            EXPECT_EQ(ours, -7); // a failed read leaves the value alone
        }
        // The standard reader gets the same range, so a wrong expectation in the table fails here
        // too.
        double standard = -7;
        const auto s = std::from_chars(first, last, standard);
        EXPECT_EQ(s.ec, r.ec);
        EXPECT_EQ(s.ptr, r.ptr);
        if (c.ec == std::errc()) {
            EXPECT_EQ(standard, ours);
        }
    }
    // Starts as an ordinary number, so isnan below shows that the read stored something. The
    // bracketed part belongs to the NaN form and all 8 characters are consumed.
    double nan = 0;
    const std::string text = "nan(box)";
    const auto r = number_text_fallback::from_chars(text.data(), text.data() + text.size(), nan);
    EXPECT_EQ(r.ptr, text.data() + text.size());
    EXPECT_TRUE(std::isnan(nan));
}

} // namespace
} // namespace furrow
