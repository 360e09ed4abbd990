// Scene files kept as their own text: every scene and prefab reads and writes back byte for
// byte, edits splice only the values they change in the file's own layout, and what the
// loader refuses (a key given twice, text that is not JSON) is refused here too.
#include "editor/json_text.h"
#include "editor/scene_editor.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace furrow {
namespace {

namespace fs = std::filesystem;

// Doesn't enter subfolders, so prefabs have to be listed by a call of their own. Directory order
// is unspecified; sorting keeps the test order the same on every run.
std::vector<fs::path> json_files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".json") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Whatever formatting the files have today, reading and writing keeps it.
TEST(SceneTextTest, EverySceneAndPrefabFileWritesBackByteForByte) {
    const fs::path scenes = testing::game_scene_dir();
    std::vector<fs::path> files = json_files_in(scenes);
    const std::vector<fs::path> prefabs = json_files_in(scenes / "prefabs");
    files.insert(files.end(), prefabs.begin(), prefabs.end());
    // Without this, a wrong or empty folder would leave the loop with little to check and the test
    // would still pass.
    ASSERT_GT(prefabs.size(), 20u);
    const fs::path out_dir = fs::temp_directory_path() / ("scene_text_" + std::to_string(getpid()));
    fs::create_directories(out_dir);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string original = read_text_file(file);
        const JsonText text(original, file.filename().string());
        EXPECT_EQ(text.text(), original);
        // Prefabs and files without an "objects" list are checked as plain text only. Files that
        // are scenes also go through the editor; member gives a negative index when the key is
        // absent.
        if (file.parent_path() == scenes && text.member(text.root(), "objects") >= 0) {
            SceneEditor editor(scenes, file.stem().string());
            // Opening a scene must not count as an edit.
            EXPECT_FALSE(editor.unsaved());
            const fs::path copy = out_dir / file.filename();
            // Writes to the temporary folder, so the game's own files are never touched.
            editor.save_to(copy);
            EXPECT_EQ(read_text_file(copy), original);
        }
    }
    fs::remove_all(out_dir);
}

struct SpliceCase {
    const char* name;
    const char* before;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(JsonText&);
    const char* after;
};

void PrintTo(const SpliceCase& c, std::ostream* out) {
    *out << c.name;
}

// Gives the node index of the root's first item, the form remove_item takes. The root must not be
// empty.
int first(const JsonText& t) {
    return t.node(t.root()).items.front();
}

const SpliceCase splice_cases[] = {
    {"a value keeps its neighbours' spelling", "{\"a\": [0, 1.50, 2], \"b\": 1e2}",
     [](JsonText& t) { t.replace(t.member(t.root(), "a"), "[3, 4, 5]"); },
     "{\"a\": [3, 4, 5], \"b\": 1e2}"},
    {"a member goes last on one line", "{\"a\": 1}",
     [](JsonText& t) { t.set_member(t.root(), "b", "true"); }, "{\"a\": 1, \"b\": true}"},
    {"a member goes on its own line in a broken object", "{\n  \"a\": 1,\n  \"b\": 2\n}",
     [](JsonText& t) { t.set_member(t.root(), "c", "3"); },
     "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3\n}"},
    {"a lone member's line gives the indent", "{\n    \"a\": 1\n}",
     [](JsonText& t) { t.set_member(t.root(), "b", "2"); }, "{\n    \"a\": 1,\n    \"b\": 2\n}"},
    {"an empty object takes its first member", "{}",
     [](JsonText& t) { t.set_member(t.root(), "a", "[1]"); }, "{\"a\": [1]}"},
    {"an element goes last", "[1, 2]", [](JsonText& t) { t.insert_item(t.root(), 2, "3"); },
     "[1, 2, 3]"},
    {"an element goes first", "[\n  1,\n  2\n]",
     [](JsonText& t) { t.insert_item(t.root(), 0, "0"); }, "[\n  0,\n  1,\n  2\n]"},
    {"the last element goes with its comma", "[1, 2, 3]",
     [](JsonText& t) { t.remove_item(t.node(t.root()).items.back()); }, "[1, 2]"},
    {"the first element goes with the comma after it", "[\n  1,\n  2\n]",
     [](JsonText& t) { t.remove_item(first(t)); }, "[\n  2\n]"},
    {"the only member leaves an empty object", "{\"a\": {\"b\": 1}}",
     [](JsonText& t) { t.remove_item(t.member(t.member(t.root(), "a"), "b")); }, "{\"a\": {}}"},
    {"escapes in other texts stay as written", "{\"a\": \"\\u00e9\\n\", \"b\": 1}",
     [](JsonText& t) { t.replace(t.member(t.root(), "b"), "2"); },
     "{\"a\": \"\\u00e9\\n\", \"b\": 2}"},
};

class SpliceTest : public ::testing::TestWithParam<SpliceCase> {};

// Parses a fresh text for each case and compares the whole result, so a stray change outside the
// edited value fails as well.
TEST_P(SpliceTest, ChangesOnlyTheEditedValue) {
    JsonText text(GetParam().before, "case.json");
    GetParam().edit(text);
    EXPECT_EQ(text.text(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpliceTest, ::testing::ValuesIn(splice_cases));

TEST(SceneTextTest, RefusesWhatTheLoaderRefuses) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"objects\": [{\"step\": 1, \"step\": 7}]}",
         "x.json: line 1: key \"step\" given twice in /objects/0"},
        {"{\"a\": 1,\n\"a\": 2}", "x.json: line 2: key \"a\" given twice in the top object"},
        {"{\"a\": [1, 2}", "x.json: line 1: expected ']'"},
        {"{\"a\": 01}", "x.json: line 1: expected '}'"},
        {"{\"a\": \"open", "x.json: line 1: a text is not closed"},
        {"{} {}", "x.json: line 1: text after the end of the document"},
        {"", "x.json: line 1: unexpected end of the text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Parsing happens in the constructor, so making a temporary is the whole test.
            JsonText(c.text, "x.json");
            ADD_FAILURE() << "accepted";
        } catch (const EditError& e) {
            // Compares the full message, so any change of wording in the parser has to be made
            // here too.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A hundred nested lists, all closed, are well-formed JSON, so the refusal can only come from
    // a limit on depth.
    std::string deep(100, '[');
    EXPECT_THROW(JsonText(deep + std::string(100, ']'), "x.json"), EditError);
}

TEST(SceneTextTest, ValuesAreWrittenOnOneLineAsTheFilesDo) {
    // Numbers are held as doubles, yet 1.0 is written as 1, so whole values look as they do in the
    // files.
    EXPECT_EQ(json_text_of(FieldValue(FieldValue::List{1.0, 2.5, -0.25})), "[1, 2.5, -0.25]");
    EXPECT_EQ(json_text_of(FieldValue("a \"b\"\n")), "\"a \\\"b\\\"\\n\"");
    EXPECT_EQ(json_text_of(FieldValue(FieldValue::Map{{"x", true}, {"y", FieldValue()}})),
              "{\"x\": true, \"y\": null}");
    EXPECT_EQ(json_number(0.1), "0.1");
    // Negative zero loses its sign, so a coordinate that comes out as -0.0 is written as plain 0.
    EXPECT_EQ(json_number(-0.0), "0");
    EXPECT_EQ(json_number(30), "30");
}

} // namespace
} // namespace furrow
