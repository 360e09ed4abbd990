// The play-script language: lines into words, words into values and targets.
#pragma once

#include "platform/core/reflection.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

// A word of a script line. A quoted word is always text, whatever it spells.
struct Word {
    std::string text;
    bool quoted = false;
    bool operator==(const Word&) const = default;
};

struct ScriptLine {
    int number = 0; // 1-based line in the file
    std::vector<Word> words;
};

// A script the runner cannot go on with: bad syntax, an unknown name, a bad
// argument. `line` is 0 until the runner knows which line it came from.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message, int line = 0)
        : std::runtime_error(message), line(line) {}
    int line;
};

// What a script may hold; far beyond what a tester writes, small enough that no script can
// exhaust the stack or the memory.
struct ScriptLimits {
    static constexpr std::size_t max_script_bytes = 1u << 20; // the whole script
    static constexpr std::size_t max_line_bytes = 16u << 10;  // one line
    static constexpr int max_list_depth = 8;                  // lists inside lists in a value
};

// Splits one line into words on spaces and tabs. A word that starts with a
// double quote runs to the closing quote and may hold spaces and the escapes
// \" \\ \n. Returns an error text, empty when fine.
std::string split_words(std::string_view line, std::vector<Word>& words);

// Every command line of a script; blank lines and lines whose first word
// starts with # are left out. Throws ScriptError naming the first bad line, or the line
// where the script passes its length.
std::vector<ScriptLine> parse_script(std::string_view text);

// A value word: "text" (quoted), true, false, null, a number (finite, within a float's
// range), an object path
// (/Root/Child), or a list of these separated by commas without spaces, in
// parentheses for vectors and colours, (1,2,3), or brackets for arrays, [4,5].
// Returns an error text, empty when fine.
std::string parse_value(const Word& word, FieldValue& out);

// Whether a field's value (as FieldAccess::read gives it) is the value a
// script wrote. Numbers match to float precision; a reference matches its
// object path or asset name; a rotation also matches Euler degrees (x,y,z)
// and a colour its three numbers with alpha 1.
bool values_match(const FieldValue& actual, const FieldValue& expected, std::string_view type_name);

// CLASS, CLASS.MEMBER, CLASS.MEMBER[N] or /path/to/object.
struct Target {
    std::string path; // set for an object path
    std::string class_name;
    std::string member; // a field or an operation; empty for a bare CLASS
    std::optional<std::size_t> index;

    bool is_path() const { return !path.empty(); }
    std::string text() const;
};

// Returns an error text, empty when fine.
std::string parse_target(std::string_view text, Target& out);

} // namespace furrow
