// Splitting lines into words, and reading values and targets from words.
#include "app/script_language.h"

#include <gtest/gtest.h>

#include <cmath>

namespace furrow {
namespace {

// The flag records whether the word stood in quotes. ReadsValues shows why it has to be kept: a
// bare 12 is read as a number, a quoted "12" stays text.
Word bare(std::string text) {
    return {std::move(text), false};
}
Word quoted(std::string text) {
    return {std::move(text), true};
}

// One line and what splitting it should give. A case that expects an error leaves `words` empty,
// since the words are compared just for lines that split.
struct SplitCase {
    const char* line;
    std::vector<Word> words;
    const char* error = "";
};

TEST(ScriptLanguage, SplitsLinesIntoWords) {
    const SplitCase cases[] = {
        {"frames 10", {bare("frames"), bare("10")}},
        {"  wait\t 2.5  ", {bare("wait"), bare("2.5")}},
        {R"(expect log "Level 1 started")",
         {bare("expect"), bare("log"), quoted("Level 1 started")}},
        {R"(expect text /A "say \"hi\"")",
         {bare("expect"), bare("text"), bare("/A"), quoted(R"(say "hi")")}},
        {R"(x "a\\b" "two\nlines")", {bare("x"), quoted(R"(a\b)"), quoted("two\nlines")}},
        {R"(x "")", {bare("x"), quoted("")}},
        {R"(x "true")", {bare("x"), quoted("true")}},
        {"x a#b", {bare("x"), bare("a#b")}},
        {R"(x back\slash)", {bare("x"), bare(R"(back\slash)")}},
        {"", {}},
        {R"(x "open)", {}, "unclosed quote"},
        {R"(x "a\tb")", {}, "unknown escape \\t"},
        {R"(x "a\)", {}, "a backslash ends the line"},
        {R"(x "a"b)", {}, "a space must follow a closing quote"},
        {R"(x a"b")", {}, "a quote inside a word"},
    };
    for (const auto& c : cases) {
        std::vector<Word> words;
        // split_words reports through its return value, where an empty string means success, and
        // fills `words` as an out parameter. Nothing here pins down what `words` holds after an
        // error, so callers should not rely on it.
        EXPECT_EQ(split_words(c.line, words), c.error) << c.line;
        if (*c.error == '\0') {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

TEST(ScriptLanguage, ScriptKeepsLineNumbersAndSkipsCommentsAndBlankLines) {
    const auto lines =
        parse_script("# a comment\n\nboot\r\n   # indented comment\nframes 2\nwait 1");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].number, 3);
    // This line ends in \r\n in the script. Were the \r kept, the word would be "boot\r" and match
    // no command.
    EXPECT_EQ(lines[0].words, std::vector<Word>{bare("boot")});
    EXPECT_EQ(lines[1].number, 5);
    EXPECT_EQ(lines[2].number, 6);
    EXPECT_TRUE(parse_script("").empty());
    // A byte-order mark some editors start a file with is no part of the first command.
    const auto marked = parse_script("\xEF\xBB\xBF"
                                     "boot\n");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].words, std::vector<Word>{bare("boot")});
}

TEST(ScriptLanguage, ScriptErrorNamesTheLine) {
    try {
        parse_script("boot\n\nexpect log \"open\n");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line, 3);
        EXPECT_STREQ(e.what(), "unclosed quote");
    }
}

TEST(ScriptLanguage, ReadsValues) {
    using L = FieldValue::List;
    const struct {
        Word word;
        FieldValue value;
    } cases[] = {
        {bare("42"), FieldValue(42)},
        {bare("-2.5"), FieldValue(-2.5)},
        {bare("1e3"), FieldValue(1000)},
        {bare("true"), FieldValue(true)},
        {bare("false"), FieldValue(false)},
        {bare("null"), FieldValue()},
        {quoted("12"), FieldValue("12")},
        {quoted("true"), FieldValue("true")},
        {bare("/Canvas/Play"), FieldValue("/Canvas/Play")},
        {bare("(1,2,3)"), FieldValue(L{1, 2, 3})},
        {bare("[]"), FieldValue(L{})},
        {bare("[(0,1),(2,3)]"), FieldValue(L{L{0, 1}, L{2, 3}})},
        {bare("[/A,null,true]"), FieldValue(L{"/A", FieldValue(), true})},
    };
    // Values are matched in both directions and with no type name, so no rule for one type, such
    // as that for rotations, is asked for. The index check then catches a value that matches but
    // is held as another kind, for example 1e3 stored differently from the whole number 1000.
    for (const auto& c : cases) {
        FieldValue v;
        EXPECT_EQ(parse_value(c.word, v), "") << c.word.text;
        EXPECT_TRUE(values_match(v, c.value, {}) && values_match(c.value, v, {})) << c.word.text;
        EXPECT_EQ(v.data.index(), c.value.data.index()) << c.word.text;
    }
}

// These are bare words, and quoting is what would make Hello a value. Just the presence of a
// message is checked, so its wording can change freely.
TEST(ScriptLanguage, RefusesWordsThatAreNoValue) {
    for (const char* text :
         {"Hello", "nan", "inf", "1.2.3", "(1,2", "(1,2))", "[1,,2]", "/", "+1"}) {
        FieldValue v;
        EXPECT_NE(parse_value(bare(text), v), "") << text;
    }
}

// Hostile values end with a message, not a stack overflow or an infinity in a float.
TEST(ScriptLanguage, RefusesValuesPastTheLimits) {
    // With 50000 brackets the depth must be checked on the way down, because a recursive reader
    // that checked afterwards would already have used up the stack. Eight and nine levels pin the
    // limit from both sides.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    const std::string eight = std::string(8, '[') + std::string(8, ']');
    const std::string nine = std::string(9, '[') + std::string(9, ']');
    // Numbers are limited to what a float holds, about 3.4028e38. So 3.4e38 passes, while 1e39 and
    // 1e308 are refused although a double could hold them, and 1e400 is too large even for a
    // double. Inside a list the message names the number at fault, not the whole list.
    const struct {
        std::string text;
        const char* error; // empty: a value
    } cases[] = {
        {deep, "lists nested deeper than 8 levels"},
        {nine, "lists nested deeper than 8 levels"},
        {eight, ""},
        {"1e308", "number out of range: 1e308"},
        {"-1e39", "number out of range: -1e39"},
        {"1e400", "number out of range: 1e400"},
        {"[1,1e39]", "number out of range: 1e39"},
        {"3.4e38", ""},
    };
    for (const auto& c : cases) {
        FieldValue v;
        // The deep case is 100000 characters long, so a failure prints its first 20.
        EXPECT_EQ(parse_value(bare(c.text), v), c.error) << c.text.substr(0, 20);
    }
}

TEST(ScriptLanguage, RefusesScriptsAndLinesPastTheirLength) {
    const struct {
        std::string text;
        int line;
        const char* error;
    } cases[] = {
        {"boot\nexpect log \"" + std::string(ScriptLimits::max_line_bytes, 'x') + "\"\n", 2,
         "a line longer than 16384 bytes"},
        {std::string(ScriptLimits::max_script_bytes, '\n') + "boot\n", 1048577,
         "the script is longer than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        try {
            parse_script(c.text);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// A leading slash makes the whole target a path. Otherwise the first dot ends the class name and
// the rest is the member, which may contain dots itself: horn.clip stays in one piece. A trailing
// [12] goes to `index`, not to the member.
TEST(ScriptLanguage, ReadsTargets) {
    const struct {
        const char* text;
        std::string path, class_name, member;
        std::optional<std::size_t> index;
    } cases[] = {
        {"/Canvas/Play", "/Canvas/Play", "", "", {}},
        {"GameManagertracOld", "", "GameManagertracOld", "", {}},
        {"remoteConfig.StopShowingAllAds", "", "remoteConfig", "StopShowingAllAds", {}},
        {"levelSelection.levels[12]", "", "levelSelection", "levels", 12},
        {"GameManagertracOld.horn.clip", "", "GameManagertracOld", "horn.clip", {}},
    };
    for (const auto& c : cases) {
        Target t;
        ASSERT_EQ(parse_target(c.text, t), "") << c.text;
        EXPECT_EQ(t.path, c.path) << c.text;
        EXPECT_EQ(t.class_name, c.class_name) << c.text;
        EXPECT_EQ(t.member, c.member) << c.text;
        EXPECT_EQ(t.index, c.index) << c.text;
        // Writing a target out gives back the text it was read from, index included.
        EXPECT_EQ(t.text(), c.text);
    }
    // An index has to be a whole number from 0 up and must end the target, so A.b[-1] and A.b[1]c
    // are both refused. Each name between dots must be there and must not begin with a digit.
    for (const char* bad : {"", "/", "/A/", "9Lives", "A.", "A.b[", "A.b[x]", "A.b[-1]", "A.b.",
                            "A..b", "A.b.9c", "A-B", "A.b[1]c"}) {
        Target t;
        EXPECT_NE(parse_target(bad, t), "") << bad;
    }
}

TEST(ScriptLanguage, MatchesFieldValuesAsScriptsWriteThem) {
    using L = FieldValue::List;
    // A quarter turn about y is roughly (0, 0.707, 0, 0.707). With all four signs flipped it is
    // the same rotation, so both forms must match the angles (0,90,0).
    const Quat quarter = Quat::euler({0, 90, 0});
    const FieldValue rotation(L{quarter.x, quarter.y, quarter.z, quarter.w});
    const FieldValue flipped(L{-quarter.x, -quarter.y, -quarter.z, -quarter.w});
    // The type name decides how the two sides compare. 0.1f widened to double is about
    // 0.1000000015, so a float needs some tolerance, while an int of 3 must not pass for 3.01. A
    // colour written with three numbers means alpha 1, which is why an alpha of 0.5 does not
    // match.
    const struct {
        FieldValue actual, expected;
        const char* type;
        bool match;
    } cases[] = {
        {FieldValue(static_cast<double>(0.1f)), FieldValue(0.1), "float", true},
        {FieldValue(3), FieldValue(3.01), "int", false},
        {FieldValue(1), FieldValue(true), "int", false},
        {FieldValue("1"), FieldValue(1), "text", false},
        {rotation, FieldValue(L{0, 90, 0}), "rotation", true},
        {flipped, FieldValue(L{0, 90, 0}), "rotation", true},
        {rotation, FieldValue(L{0, 45, 0}), "rotation", false},
        {FieldValue(L{1, 0, 0, 1}), FieldValue(L{1, 0, 0}), "colour", true},
        {FieldValue(L{1, 0, 0, 0.5}), FieldValue(L{1, 0, 0}), "colour", false},
        {FieldValue(L{1, 2}), FieldValue(L{1, 2, 3}), "list of int", false},
        {FieldValue(static_cast<Object*>(nullptr)), FieldValue(), "reference", true},
        {FieldValue(static_cast<Object*>(nullptr)), FieldValue("/A"), "reference", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values_match(c.actual, c.expected, c.type), c.match) << c.type;
}

} // namespace
} // namespace furrow
