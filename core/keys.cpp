/*
 * Builds store keys from a word and a number, tests whether a string is a key of the game, and
 * lists candidate keys for a given string. The test and the list both run over fixed_keys and
 * composed_keys. The builders write the number as plain decimal digits, the one spelling the test
 * accepts.
 */
#include "core/keys.h"

#include <charconv>
#include <iterator>
#include <stdexcept>

namespace furrow::keys {
namespace {

// Throwing rather than clamping: a clamped number would quietly write another item's key.
std::string_view digits(int n, char (&buf)[16]) {
    if (n < 0)
        throw std::invalid_argument("store key number " + std::to_string(n) + " is negative");
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    // The view points into the caller's buf, which must outlive it.
    return {buf, static_cast<std::size_t>(end - buf)};
}

// A number as keys write it: digits with no leading zero (0 itself excepted), within an int.
bool plain_number(std::string_view text) {
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    if (text.size() > 1 && text.front() == '0') return false;
    // Ten digits always fit a long long, so the int limit can be tested after parsing: 2147483648
    // passes the length check but fails here.
    long long n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n <= 2147483647;
}

} // namespace

bool is_game_key(std::string_view key) {
    for (const std::string_view fixed : fixed_keys)
        if (key == fixed) return true;
    for (const ComposedKey& c : composed_keys) {
        // The word alone is no composed key; something must remain for the number.
        if (key.size() <= c.word.size()) continue;
        if (c.number_first
                ? key.ends_with(c.word) && plain_number(key.substr(0, key.size() - c.word.size()))
                : key.starts_with(c.word) && plain_number(key.substr(c.word.size())))
            return true;
    }
    return false;
}

// The fixed keys come first, whatever the input. Each composed entry then takes the digits from
// the end where it keeps its number and joins them to its own word: "abc07" gives every word-first
// entry its word followed by 7.
std::vector<std::string> keys_like(std::string_view key) {
    std::vector<std::string> out(std::begin(fixed_keys), std::end(fixed_keys));
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t lead = 0, trail = 0;
    while (lead < key.size() && is_digit(key[lead]))
        ++lead;
    while (trail < key.size() && is_digit(key[key.size() - 1 - trail]))
        ++trail;
    for (const ComposedKey& c : composed_keys) {
        const std::size_t digits = c.number_first ? lead : trail;
        if (digits == 0 || digits == key.size()) continue;
        std::string_view number =
            c.number_first ? key.substr(0, digits) : key.substr(key.size() - digits);
        // The last digit stays, so "000" becomes "0".
        while (number.size() > 1 && number.front() == '0') // as the game writes it
            number.remove_prefix(1);
        out.push_back(c.number_first ? std::string(number).append(c.word)
                                     : std::string(c.word).append(number));
    }
    return out;
}

std::string word_number(std::string_view word, int n) {
    char buf[16];
    const std::string_view number = digits(n, buf);
    std::string key;
    key.reserve(word.size() + number.size());
    key.append(word).append(number);
    return key;
}

std::string number_word(int n, std::string_view word) {
    char buf[16];
    const std::string_view number = digits(n, buf);
    std::string key;
    key.reserve(number.size() + word.size());
    key.append(number).append(word);
    return key;
}

} // namespace furrow::keys
