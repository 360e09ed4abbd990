/*
 * Turns play-script text into command lines, words, values and targets, and compares a value read
 * from the game with one a script wrote. parse_script cuts the text into lines and has split_words
 * break each into words; parse_value or parse_target then interprets a single word on request. The
 * word parsers return an error text, empty on success, and parse_script turns such a text into a
 * ScriptError carrying the line number. The quoted flag set while splitting decides later whether
 * a word is plain text or gets interpreted. No state is kept between calls.
 */
#include "app/script_language.h"
#include "platform/core/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace furrow {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// The cast to unsigned char matters: the cctype functions are undefined for negative values, which
// bytes of non-ASCII text can be where char is signed.
bool is_name(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Keeping out_of_range apart from no lets parse_bare report a number such as 1e39 as too large
// instead of as an unknown word.
enum class Number { no, yes, out_of_range };

// Every number goes into a float or an int somewhere, so a wider one is an error here.
Number parse_number(std::string_view s, double& out) {
    if (s.empty()) return Number::no;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = from_chars(s.data(), end, out);
    // A number must use up the whole word, so 12abc is no number. Testing this first means
    // trailing text wins over a range error.
    if (ptr != end) return Number::no;
    if (ec == std::errc::result_out_of_range) return Number::out_of_range;
    if (ec != std::errc()) return Number::no;
    // NaN needs the isfinite test, because comparing it with the float maximum yields false.
    if (!std::isfinite(out) || std::abs(out) > std::numeric_limits<float>::max())
        return Number::out_of_range;
    return Number::yes;
}

// One item of an unquoted value, lists included; `s` has no spaces. `depth` counts the
// lists around it.
std::string parse_bare(std::string_view s, FieldValue& out, int nesting = 0) {
    if (s == "true" || s == "false") {
        out = FieldValue(s == "true");
        return {};
    }
    if (s == "null") {
        out = FieldValue();
        return {};
    }
    double d = 0;
    switch (parse_number(s, d)) {
    case Number::yes:
        out = FieldValue(d);
        return {};
    case Number::out_of_range:
        return "number out of range: " + std::string(s);
    case Number::no:
        break;
    }
    if (s.size() > 1 && s[0] == '/') {
        out = FieldValue(std::string(s));
        return {};
    }
    const char open = s.empty() ? '\0' : s.front();
    if (open == '(' || open == '[') {
        // The outermost list has nesting 0, so eight levels are accepted and a ninth is refused
        // before the recursion goes deeper.
        if (nesting >= ScriptLimits::max_list_depth)
            return "lists nested deeper than " + std::to_string(ScriptLimits::max_list_depth) +
                   " levels";
        const char close = open == '(' ? ')' : ']';
        // A lone "(" fails here, as its last character is itself; the length minus 2 below
        // therefore cannot wrap around.
        if (s.back() != close) return "unclosed list \"" + std::string(s) + "\"";
        const std::string_view inner = s.substr(1, s.size() - 2);
        FieldValue::List items;
        // () and [] are valid empty lists. Without this test the loop would try to parse one empty
        // item and fail.
        if (!inner.empty()) {
            int depth = 0;
            std::size_t start = 0;
            for (std::size_t i = 0; i <= inner.size(); ++i) {
                // A virtual comma past the end closes the last item. For (1,(2,3)) the inner text
                // is 1,(2,3): the comma at 1 ends "1", the one at 4 is skipped at depth 1, and the
                // virtual one at 7 ends "(2,3)".
                const char c = i < inner.size() ? inner[i] : ',';
                if (c == '(' || c == '[') ++depth;
                if (c == ')' || c == ']') --depth;
                // Catches (1),(2), whose outer characters look like a pair although the first
                // bracket closes early.
                if (depth < 0) return "unbalanced list \"" + std::string(s) + "\"";
                if (c != ',' || depth > 0) continue;
                FieldValue item;
                // Both bracket kinds share one depth count, so a mixed pair like [1) gets this far
                // and is refused by the recursive call. An empty item, as in (1,,2) or (1,), fails
                // there too.
                if (auto error = parse_bare(inner.substr(start, i - start), item, nesting + 1);
                    !error.empty())
                    return error;
                items.push_back(std::move(item));
                start = i + 1;
            }
            if (depth != 0) return "unbalanced list \"" + std::string(s) + "\"";
        }
        out = FieldValue(std::move(items));
        return {};
    }
    return "not a value: " + std::string(s) + " (text needs double quotes)";
}

} // namespace

std::string split_words(std::string_view line, std::vector<Word>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (is_space(line[i])) {
            ++i;
            continue;
        }
        Word word;
        if (line[i] == '"') {
            // Set even for "", so an empty text still becomes a word.
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word.text += c;
                    continue;
                }
                if (i == line.size()) return "a backslash ends the line";
                const char e = line[i++];
                if (e == '"' || e == '\\')
                    word.text += e;
                else if (e == 'n')
                    word.text += '\n';
                else
                    return std::string("unknown escape \\") + e;
            }
            if (!closed) return "unclosed quote";
            if (i < line.size() && !is_space(line[i])) return "a space must follow a closing quote";
        } else {
            while (i < line.size() && !is_space(line[i])) {
                if (line[i] == '"') return "a quote inside a word";
                word.text += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return {};
}

std::vector<ScriptLine> parse_script(std::string_view text) {
    std::vector<ScriptLine> lines;
    int number = 0;
    // Some editors start a UTF-8 file with a byte-order mark; it is no part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (std::size_t pos = 0; pos <= text.size();) {
        ++number;
        // A last line without a newline ends at the text's size; pos then becomes size + 1 and
        // stops the loop.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        if (end > ScriptLimits::max_script_bytes)
            throw ScriptError("the script is longer than " +
                                  std::to_string(ScriptLimits::max_script_bytes) + " bytes",
                              number);
        if (line.size() > ScriptLimits::max_line_bytes)
            throw ScriptError("a line longer than " + std::to_string(ScriptLimits::max_line_bytes) +
                                  " bytes",
                              number);
        pos = end + 1;
        // Left in place, the carriage return of a Windows line ending would join the last bare
        // word or trip the check after a closing quote.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::size_t first = 0;
        while (first < line.size() && is_space(line[first]))
            ++first;
        // Skipped lines still count in number. A # after the first word is ordinary text.
        if (first == line.size() || line[first] == '#') continue;
        ScriptLine parsed{number, {}};
        if (auto error = split_words(line, parsed.words); !error.empty())
            throw ScriptError(error, number);
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// Quoted "5" gives text, bare 5 a number. On an error out keeps its previous value.
std::string parse_value(const Word& word, FieldValue& out) {
    if (word.quoted) {
        out = FieldValue(word.text);
        return {};
    }
    return parse_bare(word.text, out);
}

std::string Target::text() const {
    if (is_path()) return path;
    std::string out = class_name;
    if (!member.empty()) out += "." + member;
    if (index) out += "[" + std::to_string(*index) + "]";
    return out;
}

// out is reset first and may be partly filled when an error is returned.
std::string parse_target(std::string_view text, Target& out) {
    out = Target{};
    if (!text.empty() && text[0] == '/') {
        if (text.size() == 1 || text.back() == '/')
            return "not an object path: " + std::string(text);
        out.path = std::string(text);
        return {};
    }
    const std::string bad = "not a target: " + std::string(text);
    const std::size_t dot = text.find('.');
    out.class_name = std::string(text.substr(0, dot));
    if (!is_name(out.class_name)) return bad;
    if (dot == std::string_view::npos) return {};
    std::string_view member = text.substr(dot + 1);
    // An index belongs to a member and must come last: Door[2] fails as a class name, and
    // Door.a[1].b fails because the text does not end in a bracket.
    if (const std::size_t open = member.find('['); open != std::string_view::npos) {
        std::string_view index = member.substr(open + 1);
        member = member.substr(0, open);
        if (index.size() < 2 || index.back() != ']') return bad;
        index.remove_suffix(1);
        std::size_t n = 0;
        // from_chars stops at the first non-digit, so without this loop [2x] would pass as 2. An
        // index too large for size_t is refused after it.
        for (char c : index)
            if (!std::isdigit(static_cast<unsigned char>(c))) return bad;
        auto [ptr, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
        if (ec != std::errc()) return bad;
        out.index = n;
    }
    // FIELD.FIELD...: a field of the component that a reference field holds.
    for (std::size_t start = 0;;) {
        // Each part between dots must be a name, which also refuses an empty member as in "Door."
        // or "Door..a".
        const std::size_t end = member.find('.', start);
        if (!is_name(member.substr(start, end == std::string_view::npos ? end : end - start)))
            return bad;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    out.member = std::string(member);
    return {};
}

} // namespace furrow

namespace furrow {
namespace {

// Items are compared without a type name, so a nested triple gets no rotation or colour treatment.
bool lists_match(const FieldValue::List& actual, const FieldValue::List& expected) {
    if (actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!values_match(actual[i], expected[i], {})) return false;
    return true;
}

} // namespace

// The kind of the actual value picks the comparison; an expected value of another kind is a
// mismatch, not an error.
bool values_match(const FieldValue& actual, const FieldValue& expected,
                  std::string_view type_name) {
    if (Object* const* object = actual.as<Object*>()) {
        if (expected.is_null()) return *object == nullptr;
        const auto* name = expected.as<std::string>();
        return name && *object && object_text(*object) == *name;
    }
    if (actual.is_null()) return expected.is_null();
    if (const auto* a = actual.as<double>()) {
        const auto* e = expected.as<double>();
        if (!e) return false;
        // The tolerance is relative above 1 and absolute below: 2000 matches 2000.01 (allowed
        // about 0.02), while 0 does not match 0.00002 (allowed 0.00001).
        const double scale = std::max({1.0, std::abs(*a), std::abs(*e)});
        return std::abs(*a - *e) <= 1e-5 * scale;
    }
    if (const auto* a = actual.as<FieldValue::List>()) {
        const auto* e = expected.as<FieldValue::List>();
        if (!e) return false;
        if (e->size() == 3 && type_name == "rotation") {
            // Euler degrees: compare as quaternions, either sign.
            float f[3];
            for (int i = 0; i < 3; ++i) {
                const auto* d = (*e)[static_cast<std::size_t>(i)].as<double>();
                if (!d) return false;
                f[i] = static_cast<float>(*d);
            }
            // A quaternion and its negation describe the same rotation, so a field may hold either
            // one. A rotation written with four numbers skips this and is compared item by item.
            const Quat q = Quat::euler({f[0], f[1], f[2]});
            const FieldValue::List plus{double(q.x), double(q.y), double(q.z), double(q.w)};
            const FieldValue::List minus{double(-q.x), double(-q.y), double(-q.z), double(-q.w)};
            return lists_match(*a, plus) || lists_match(*a, minus);
        }
        if (e->size() == 3 && type_name == "colour") {
            // (1,0,0) is compared as (1,0,0,1), so a translucent red does not match it.
            FieldValue::List opaque = *e;
            opaque.emplace_back(1.0);
            return lists_match(*a, opaque);
        }
        return lists_match(*a, *e);
    }
    if (const auto* a = actual.as<bool>()) {
        const auto* e = expected.as<bool>();
        return e && *a == *e;
    }
    if (const auto* a = actual.as<std::string>()) {
        const auto* e = expected.as<std::string>();
        return e && *a == *e;
    }
    return false;
}

} // namespace furrow
