/*
 * Builds store keys from a word and a number, in either order, through one helper that throws on a
 * negative number.
 */
#include "core/keys.h"

#include <charconv>
#include <stdexcept>

namespace furrow::keys {
namespace {

// Throwing rather than clamping: a clamped number would quietly write another item's key.
std::string_view digits(int n, char (&buf)[16]) {
    if (n < 0)
        throw std::invalid_argument("store key number " + std::to_string(n) + " is negative");
    // A non-negative 32-bit int needs at most 10 characters, so the buffer cannot run out.
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    return {buf, static_cast<std::size_t>(end - buf)};
}

} // namespace

std::string word_number(std::string_view word, int n) {
    char buf[16];
    // The view points into buf, which must outlive it.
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
