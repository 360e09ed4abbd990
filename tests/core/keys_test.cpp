/*
 * Pins the exact text of keys built from a word and a number, in either order, and the refusal of
 * negative numbers. The expected strings are written out in full, so changing one of the word
 * constants used here fails the test.
 */
#include "core/keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace furrow::keys {
namespace {

TEST(KeysTest, ComposedKeysJoinWordAndPlainDecimal) {
    struct Case {
        std::string actual;
        const char* expected;
    };
    const Case cases[] = {
        {word_number(story_played, 7), "LevelPlayed7"},
        {word_number(tractor_played, 0), "LevelNoplayed0"},
        {word_number(cargo_played, 10), "LevelNocARGO10"},
        {word_number(vehicle_owned, 2), "Vehicle2"},
        {word_number("", 42), "42"},
        {number_word(3, wheel_texture), "3tractorwheel"},
        {number_word(0, tractor_texture), "0tractor1"},
        {number_word(12, flag_texture), "12flag"},
        {number_word(100, steering_picture), "100stering"},
        {number_word(INT_MAX, "x"), "2147483647x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(KeysTest, NegativeNumberIsRefused) {
    // Zero is accepted above, so -1 is the nearest refused value and INT_MIN the farthest.
    EXPECT_THROW(word_number(story_played, -1), std::invalid_argument);
    EXPECT_THROW(number_word(INT_MIN, wheel_texture), std::invalid_argument);
}

} // namespace
} // namespace furrow::keys
