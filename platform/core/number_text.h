// Numbers to text and back, the shortest round-trip way, on every standard library we build
// with (the browser's lacks floating-point to_chars/from_chars).
#pragma once

#include <charconv>
#include <system_error>
#include <type_traits>

namespace furrow {

// As std::to_chars: the shortest text that reads back as the same value.
std::to_chars_result to_chars(char* first, char* last, double value);
std::to_chars_result to_chars(char* first, char* last, float value);
template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
std::to_chars_result to_chars(char* first, char* last, T value) {
    return std::to_chars(first, last, value);
}

// As std::from_chars in its general format: an optional minus, digits with an optional
// point and exponent, or inf / infinity / nan; no leading blanks or plus.
std::from_chars_result from_chars(const char* first, const char* last, double& value);

// The portable forms the functions above fall back on; the tests hold them against the
// standard library's where it has both.
namespace number_text_fallback {
std::to_chars_result to_chars(char* first, char* last, double value);
std::to_chars_result to_chars(char* first, char* last, float value);
std::from_chars_result from_chars(const char* first, const char* last, double& value);
} // namespace number_text_fallback

} // namespace furrow
