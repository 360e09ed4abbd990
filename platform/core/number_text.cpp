/*
 * Turns floating-point numbers into text and back by one of two routes, picked at compile time:
 * the standard library's functions where its feature macro covers floating point, and otherwise
 * the hand-written ones below, built on the C library. The hand-written writer prints with growing
 * precision until the text reads back equal, then chooses between a plain and an exponent layout.
 * The hand-written reader first measures how much of the input is a number, then gives strtod that
 * stretch alone. Both report success or failure through the standard result structs.
 */
#include "platform/core/number_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace furrow {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::to_chars_result to_chars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
std::to_chars_result to_chars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#else
std::to_chars_result to_chars(char* first, char* last, double value) {
    return number_text_fallback::to_chars(first, last, value);
}
std::to_chars_result to_chars(char* first, char* last, float value) {
    return number_text_fallback::to_chars(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return number_text_fallback::from_chars(first, last, value);
}
#endif

namespace number_text_fallback {
namespace {

// Writes the whole text or nothing: when it does not fit, the buffer stays as it was and the
// result points at `last`. No terminating zero is written, so callers must use the returned
// pointer as the end.
std::to_chars_result copy_out(char* first, char* last, const char* text) {
    const std::size_t n = std::strlen(text);
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

// The fewest significant digits that read back as `value`, written plainly or with an
// exponent, whichever is shorter (plainly on a tie), as std::to_chars does: 150 is "150",
// 1e21 is "1e+21".
template <class T> std::to_chars_result shortest(char* first, char* last, T value, int most) {
    if (std::isnan(value)) return copy_out(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return copy_out(first, last, value < 0 ? "-inf" : "inf");
    char scientific[64];
    // For 150 one digit gives "2e+02", which reads back as 200, and two give "1.5e+02", which
    // matches and ends the loop. `most` is 17 for double and 9 for float, enough for every finite
    // value to read back.
    for (int digits = 1; digits <= most; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1,
                      static_cast<double>(value));
        T back;
        if constexpr (std::is_same_v<T, float>)
            back = std::strtof(scientific, nullptr);
        else
            back = std::strtod(scientific, nullptr);
        if (back == value) break;
    }
    // "-d.ddde+XX": the digits and the exponent, laid out again without the exponent.
    const std::string text = scientific;
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    // atoi takes the sign and the leading zero, so "+02" gives 2 and "-03" gives -3.
    const int exponent = std::atoi(text.c_str() + e + 1);
    // With 150 the digits are "15" and the exponent 2, so one zero is appended. With 1.5 the
    // exponent is 0 and the point goes after the first digit. With 0.001 the exponent is -3, so
    // two zeros go between "0." and the "1".
    const int count = static_cast<int>(digits.size());
    std::string plain = negative ? "-" : "";
    if (exponent >= count - 1)
        plain += digits + std::string(static_cast<std::size_t>(exponent - count + 1), '0');
    else if (exponent >= 0)
        plain += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                 digits.substr(static_cast<std::size_t>(exponent) + 1);
    else
        plain += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    return copy_out(first, last, plain.size() <= text.size() ? plain.c_str() : scientific);
}

// Only the input is lowered, so `word` must be given in lower case.
bool word_at(const char* p, const char* last, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the longest prefix the general format takes, or `first` when none.
const char* scan(const char* first, const char* last) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    // The long word has to be tried before "inf", or "infinity" would end after three characters.
    if (word_at(p, last, "infinity")) return p + 8;
    if (word_at(p, last, "inf")) return p + 3;
    if (word_at(p, last, "nan")) {
        p += 3;
        // An optional (n-char-sequence).
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_'))
                ++q;
            // Without the closing bracket only "nan" itself is taken, and the bracket is left to
            // the caller.
            if (q < last && *q == ')') return q + 1;
        }
        return p;
    }
    const char* digits = p;
    while (p < last && is_digit(*p))
        ++p;
    bool any = p > digits;
    if (p < last && *p == '.') {
        const char* fraction = ++p;
        while (p < last && is_digit(*p))
            ++p;
        any = any || p > fraction;
    }
    if (!any) return first;
    if (p < last && (*p == 'e' || *p == 'E')) {
        // `q` looks ahead so that `p` moves only when the exponent has a digit: "2e+" ends after
        // the "2".
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q < last && is_digit(*q))
            ++q;
        if (q > exponent) p = q;
    }
    return p;
}

} // namespace

std::to_chars_result to_chars(char* first, char* last, double value) {
    return shortest(first, last, value, 17);
}

std::to_chars_result to_chars(char* first, char* last, float value) {
    return shortest(first, last, value, 9);
}

std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    const char* end = scan(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    // strtod needs a terminated text and would also read on into forms such as hexadecimal; the
    // copy stops it where scan stopped.
    const std::string text(first, end);
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be taken for this call's.
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    // strtod flags underflow too; from_chars calls only a result beyond the range out of it.
    if (errno == ERANGE && std::isinf(parsed)) return {end, std::errc::result_out_of_range};
    if (errno == ERANGE && parsed == 0) return {end, std::errc::result_out_of_range};
    // Reached for tiny nonzero results too, even if strtod flagged them. On the failing returns
    // above `value` keeps what it held.
    value = parsed;
    return {end, std::errc()};
}

} // namespace number_text_fallback
} // namespace furrow
