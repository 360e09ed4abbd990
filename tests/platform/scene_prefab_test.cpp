// Prefab placement against scene files written by the test itself: placements
// of one prefab stay independent, a prefab edited between loads is seen by the next, and a
// prefab that overrides without naming a base is refused rather than crashing.
// Hostile files (too deep, too large, bad prefab names, prefabs that multiply)
// are refused with file, object path and field, on both loading paths.
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include "platform/core/scene_loader.h"
#include "platform/physics/collider.h"

#include <gmock/gmock.h>

#include <fstream>
#include <unistd.h>

namespace furrow::testing {
namespace {

using ::testing::HasSubstr;

// A folder of scene files of the test's own, there before the engine starts.
struct TempSceneDir {
    TempSceneDir() {
        // The process id keeps parallel test runs apart, and the serial keeps fixtures within one
        // process apart.
        static int serial = 0;
        dir_ =
            std::filesystem::temp_directory_path() /
            ("furrow-prefab-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        // A folder can be left over from an earlier process that had the same id.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "prefabs");
    }
    ~TempSceneDir() {
        std::error_code ec;
        // This overload reports failure through `ec`; a throw from a destructor would end the
        // whole test program.
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

// The order of the bases matters: TempSceneDir is built first, so `dir_` is ready when it is
// passed to EngineTest, and it is destroyed last, so the folder outlives the engine.
class ScenePrefabTest : protected TempSceneDir, public EngineTest {
protected:
    ScenePrefabTest() : EngineTest(dir_) {}
    void write(const std::string& file, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before any load. An existing file is replaced.
        std::ofstream(dir_ / file) << text;
    }
    // Loads `scene` both ways and returns the error; both must refuse it with the same text.
    std::string refused(const std::string& scene) {
        EXPECT_FALSE(engine.load_scene_now(scene));
        // Kept as a copy, because the asynchronous load reports through the same place.
        const std::string error = engine.last_load_error();
        auto load = engine.load_scene_async(scene);
        // Bounded, so a load that never finishes fails the test instead of hanging it.
        for (int i = 0; i < 10 && !load->is_done(); ++i)
            frames(1);
        EXPECT_TRUE(load->is_done() && load->failed()) << scene;
        EXPECT_EQ(engine.last_load_error(), error);
        // A refused scene must leave nothing half built. This check has meaning only for scenes
        // whose top object is called "Root".
        EXPECT_EQ(engine.find("/Root"), nullptr);
        return error;
    }
    // Gives -1 when the object or its Sampler is missing, so the comparison fails with a readable
    // value instead of a null dereference. No scene here uses -1 as a count.
    int count_at(const char* path) {
        GameObject* o = engine.find(path);
        if (!o || !o->get_component<Sampler>()) return -1;
        return o->get_component<Sampler>()->count;
    }
};

TEST_F(ScenePrefabTest, PlacementsOfOnePrefabDoNotLeakIntoEachOther) {
    // "post" places "lamp" inside itself, so overrides reach into a nested prefab.
    write("prefabs/lamp.json", R"({"name": "Lamp", "components": [{"type": "Sampler",
        "fields": {"count": 1}}], "children": [{"name": "Bulb"}]})");
    // The target path starts at the object holding the Sampler, so each placed post should find
    // its own bulb.
    write("prefabs/post.json", R"({"name": "Post", "components": [{"type": "Sampler",
        "fields": {"count": 10, "target": "Lamp/Bulb"}}], "children": [{"prefab": "lamp"}]})");
    // Override keys are paths from the placed object, and the empty key is that object itself. In
    // A the post's count goes from 10 to 11 and the nested lamp's from 1 to 2. B only adds a
    // child, and C places the inner prefab directly.
    write("Street.json", R"({"objects": [
        {"prefab": "post", "name": "A", "overrides": {"": {"components": {"Sampler": {"count": 11}}},
            "Lamp": {"tag": "Lit", "components": {"Sampler": {"count": 2}}},
            "Lamp/Bulb": {"active": false}}},
        {"prefab": "post", "name": "B", "children": [{"name": "Sign"}]},
        {"prefab": "lamp", "name": "C"}]})");
    ASSERT_TRUE(engine.load_scene_now("Street")) << engine.last_load_error();

    EXPECT_EQ(count_at("/A"), 11);
    EXPECT_EQ(count_at("/A/Lamp"), 2);
    EXPECT_EQ(engine.find("/A/Lamp")->tag(), "Lit");
    EXPECT_FALSE(engine.find("/A/Lamp/Bulb")->active_self());
    // B and C see the prefabs as written, untouched by A's overrides.
    EXPECT_EQ(count_at("/B"), 10);
    EXPECT_EQ(count_at("/B/Lamp"), 1);
    EXPECT_NE(engine.find("/B/Lamp")->tag(), "Lit");
    EXPECT_TRUE(engine.find("/B/Lamp/Bulb")->active_self());
    EXPECT_NE(engine.find("/B/Sign"), nullptr);
    // The child added to B must not show up in its sibling placement.
    EXPECT_EQ(engine.find("/A/Sign"), nullptr);
    EXPECT_EQ(count_at("/C"), 1);
    EXPECT_EQ(engine.find("/C/Sign"), nullptr);
    // Each placement's references resolve inside that placement.
    EXPECT_EQ(engine.find("/A")->get_component<Sampler>()->target.get(),
              engine.find("/A/Lamp/Bulb"));
    EXPECT_EQ(engine.find("/B")->get_component<Sampler>()->target.get(),
              engine.find("/B/Lamp/Bulb"));

    // A later load reads the prefab as it is now.
    write("prefabs/lamp.json", R"({"name": "Lamp", "components": [{"type": "Sampler",
        "fields": {"count": 4}}], "children": [{"name": "Bulb"}]})");
    ASSERT_TRUE(engine.load_scene_now("Street")) << engine.last_load_error();
    EXPECT_EQ(count_at("/B/Lamp"), 4);
    EXPECT_EQ(count_at("/C"), 4);
    // A's override is laid over the new prefab too, so its lamp stays at 2 while the others follow
    // the file to 4.
    EXPECT_EQ(count_at("/A/Lamp"), 2);
}

TEST_F(ScenePrefabTest, PlacementsThatOnlySetTheirOwnKeysAreBuiltFromThePrefab) {
    // Placements with nothing but the object's own keys are built straight from the expanded
    // prefab; they must come out as a copy with those keys laid over would.
    write("prefabs/lamp.json", R"({"name": "Lamp", "tag": "Light", "position": [1, 1, 1],
        "components": [{"type": "Sampler", "fields": {"count": 1, "target": "Bulb",
        "peer": "../Lamp"}}], "children": [{"name": "Bulb"}]})");
    // The second placement gives no name and takes "Lamp" from the prefab, which is why it is
    // looked up as /Road/Lamp.
    write("Street.json", R"({"objects": [{"name": "Road", "children": [
        {"prefab": "lamp", "name": "A", "position": [5, 0, 0], "active": false},
        {"prefab": "lamp", "tag": "Dim", "layer": 3, "scale": [2, 2, 2]}]}]})");
    ASSERT_TRUE(engine.load_scene_now("Street")) << engine.last_load_error();
    GameObject* a = engine.find("/Road/A");
    GameObject* lamp = engine.find("/Road/Lamp");
    ASSERT_TRUE(a && lamp);
    // Keys a placement leaves out keep the prefab's value: A sets a position but no tag, while the
    // other sets a tag but no position.
    EXPECT_EQ(a->tag(), "Light");
    EXPECT_EQ(a->local_position(), (Vec3{5, 0, 0}));
    EXPECT_FALSE(a->active_self());
    EXPECT_EQ(lamp->tag(), "Dim");
    EXPECT_EQ(lamp->layer(), 3);
    EXPECT_EQ(lamp->local_position(), (Vec3{1, 1, 1}));
    EXPECT_EQ(lamp->local_scale(), (Vec3{2, 2, 2}));
    for (GameObject* placed : {a, lamp}) {
        auto* sampler = placed->get_component<Sampler>();
        ASSERT_NE(sampler, nullptr);
        EXPECT_EQ(sampler->count, 1);
        // Each Sampler must point at the Bulb under its own placement, although both come from the
        // same prefab text.
        EXPECT_EQ(sampler->target.get(), placed->find_child("Bulb"));
    }
    // From /Road/Lamp the path "../Lamp" goes up to Road and back down to the same object, so the
    // peer is its own Sampler. It can resolve only if the placed object is already found under its
    // final name and parent.
    EXPECT_EQ(lamp->get_component<Sampler>()->peer.get(), lamp->get_component<Sampler>());

    // Errors in the prefab or in the placement's keys name the placed object.
    struct Case {
        const char* prefab;
        // Pasted into the placement right after its "prefab" key, so it must be one or more
        // complete JSON members.
        const char* placement;
        const char* message;
    };
    // The object path uses the placement's name if it has one, else the prefab's ("Lamp"). A name
    // that is not text cannot be used, so that case falls back to "GameObject".
    const Case cases[] = {
        {R"({"name": "Lamp", "layer": 40})", R"("name": "P")",
         "Entry.json: /Root/P: layer: expected a whole number"},
        {R"({"name": "Lamp", "colour": 1})", R"("name": "P")",
         R"(Entry.json: /Root/P: unknown key "colour")"},
        {R"({"name": "Lamp", "children": [{"name": "Bulb", "tag": 4}]})", R"("name": "P")",
         "Entry.json: /Root/P/Bulb: tag: expected a text"},
        {R"({"name": "Lamp"})", R"("position": "up")",
         "Entry.json: /Root/Lamp: position: expected a list of 3 numbers"},
        {R"({"name": "Lamp"})", R"("name": 7)", "Entry.json: /Root/GameObject: name: expected a"},
        {R"({"name": "Lamp", "components": [{"type": "Sampler", "fields": {"target": "X"}}]})",
         R"("name": "P")", R"(Entry.json: /Root/P: Sampler.target: no object at "X")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        // Rewriting the same file for each case works because every load reads the prefab again.
        write("prefabs/lamp.json", c.prefab);
        write("Entry.json", std::string(R"({"objects": [{"name": "Root", "children": [)") +
                                R"({"prefab": "lamp", )" + c.placement + "}]}]}");
        EXPECT_THAT(refused("Entry"), HasSubstr(c.message));
    }
}

TEST_F(ScenePrefabTest, AParsedSceneIsReusedUntilOneOfItsFilesChanges) {
    write("prefabs/lamp.json", R"({"name": "Lamp", "children": [{"prefab": "bulb"}]})");
    write("prefabs/bulb.json", R"({"name": "Bulb"})");
    write("street_rows.json", R"({"rows": [{"lamps": 1}]})");
    write("Street.json", R"({"table": "street_rows.json", "objects": [{"prefab": "lamp"}]})");
    SceneCache& cache = engine.scene_cache();
    std::string error;
    const auto parse = [&] { return cache.parse(dir_ / "Street.json", dir_ / "prefabs", error); };
    const auto first = parse();
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(parse(), first);
    // Every file it was made from counts, its table and a prefab placed inside a prefab too;
    // an edit of the same length is still an edit.
    for (const char* file :
         {"Street.json", "street_rows.json", "prefabs/lamp.json", "prefabs/bulb.json"}) {
        SCOPED_TRACE(file);
        const auto before = parse();
        std::string text;
        std::getline(std::ifstream(dir_ / file), text, '\0');
        write(file, text + " ");
        const auto after = parse();
        ASSERT_NE(after, nullptr) << error;
        EXPECT_NE(after, before);
        EXPECT_EQ(parse(), after);
    }
    // A file that went bad is reported, and the scene is parsed again once it is mended.
    write("prefabs/bulb.json", R"({"name": )");
    EXPECT_EQ(parse(), nullptr);
    EXPECT_THAT(error, HasSubstr("prefab bulb"));
    write("prefabs/bulb.json", R"({"name": "Bulb"})");
    ASSERT_TRUE(engine.load_scene_now("Street")) << engine.last_load_error();
    EXPECT_NE(engine.find("/Lamp/Bulb"), nullptr);
}

TEST_F(ScenePrefabTest, PrefabWithOverridesButNoBaseIsRefused) {
    // Has "overrides" but no "prefab" key for them to apply to.
    write("prefabs/orphan.json", R"({"name": "Orphan", "overrides": {"": {"tag": "X"}}})");
    write("Orphaned.json",
          R"({"objects": [{"name": "Root", "children": [{"prefab": "orphan"}]}]})");
    EXPECT_FALSE(engine.load_scene_now("Orphaned"));
    EXPECT_THAT(engine.last_load_error(),
                HasSubstr("Orphaned.json: /Root/Orphan: prefab must be a name"));
    EXPECT_EQ(engine.find("/Root"), nullptr);
}

// Repeats the opening and closing text around `inner`: "[", "", "]" with 3 levels gives [[[]]]. It
// loops, so building 20,000 levels does not use up the test's own stack.
std::string nested(const std::string& open, const std::string& inner, const std::string& close,
                   int levels) {
    std::string out;
    for (int i = 0; i < levels; ++i)
        out += open;
    out += inner;
    for (int i = 0; i < levels; ++i)
        out += close;
    return out;
}

TEST_F(ScenePrefabTest, DeepFilesAreRefusedBeforeAnythingRecurses) {
    // A field value 20,000 lists deep (40 KB), and 20,000 nested children.
    write("DeepValue.json", R"({"objects": [{"name": "Root", "components": [{"type": "Sampler",
        "fields": {"points": )" +
                                nested("[", "", "]", 20000) + "}}]}]}");
    write("DeepChildren.json",
          R"({"objects": [)" + nested(R"({"name": "Root", "children": [)", "", "]}", 20000) + "]}");
    EXPECT_THAT(
        refused("DeepValue"),
        HasSubstr("DeepValue.json: line 2: lists and objects nested deeper than 64 levels"));
    EXPECT_THAT(refused("DeepChildren"),
                HasSubstr("DeepChildren.json: line 1: lists and objects nested deeper than 64"));

    // Within the file's limit, the value and the object tree have limits of their own that
    // name the object and the field.
    write("DeepishValue.json", R"({"objects": [{"name": "Root", "components": [{"type": "Sampler",
        "fields": {"points": )" + nested("[", "", "]", 20) +
                                   "}}]}]}");
    EXPECT_THAT(refused("DeepishValue"),
                HasSubstr("DeepishValue.json: /Root: Sampler.points: a value nested deeper than "
                          "16 levels"));
    // Twenty levels in a prefab placed twenty levels down: 40 in all.
    write("prefabs/tower.json",
          nested(R"({"name": "T", "children": [)", R"({"name": "Top"})", "]}", 19));
    write("DeepPrefab.json",
          R"({"objects": [)" +
              nested(R"({"name": "Root", "children": [)", R"({"prefab": "tower"})", "]}", 20) +
              "]}");
    EXPECT_THAT(refused("DeepPrefab"), HasSubstr("objects nested deeper than 32 levels"));
    // Still the text of the load just refused. Only the start of the long path is compared.
    EXPECT_THAT(engine.last_load_error(), HasSubstr("DeepPrefab.json: /Root/Root/Root"));
}

TEST_F(ScenePrefabTest, AKeyGivenTwiceIsRefusedWithItsPath) {
    // A copy-pasted field that the plain parser would settle silently on its last value.
    write("Twice.json", R"({"objects": [{"name": "A"}, {"name": "Button", "components": [
        {"type": "Sampler", "fields": {"step": 1, "step": 7}}]}]})");
    EXPECT_THAT(
        refused("Twice"),
        HasSubstr(R"(Twice.json: key "step" given twice in /objects/1/components/0/fields)"));
    write("prefabs/twice.json", R"({"name": "T", "name": "U"})");
    write("TwicePrefab.json", R"({"objects": [{"prefab": "twice"}]})");
    EXPECT_THAT(refused("TwicePrefab"),
                HasSubstr(R"(prefab twice: key "name" given twice in the top object)"));
}

TEST_F(ScenePrefabTest, PrefabNamesAreFileNamesInThePrefabFolder) {
    // A folder with a prefab's file name: "folder" is a plain name and gets past the name check,
    // so the refusal has to come from looking at the file type.
    std::filesystem::create_directories(dir_ / "prefabs" / "folder.json");
    // A real file one level above the prefabs, so "../outside" would find something if the name
    // were simply joined to the path. The refusal must come from the name.
    write("outside.json", R"({"name": "Outside"})");
    struct Case {
        // The escapes stay as written and are decoded by the JSON reader. A real zero character
        // would end this C string early.
        const char* name; // as written in JSON
        const char* message;
    };
    // In JSON the doubled backslash stands for a single one, so both kinds of path separator are
    // tried.
    const Case cases[] = {
        {R"(\u0000)", R"(prefab name "\u0000" is not a plain name (it holds a control character))"},
        {R"(a\u0000b)", "it holds a control character"},
        {"", "is not a plain name (it is empty)"},
        {"../outside", "is not a plain name"},
        {"sub/patch", "it holds a path separator"},
        {R"(sub\\patch)", "it holds a path separator"},
        {".", "it names a folder"},
        {"folder", "prefab folder: not a regular file"},
        {"missing", R"(Placed.json: /Root/GameObject: no prefab "missing")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Placed.json",
              std::string(R"({"objects": [{"name": "Root", "children": [{"prefab": ")") + c.name +
                  R"("}]}]})");
        EXPECT_THAT(refused("Placed"), HasSubstr(c.message));
    }
}

// A loading screen's next scene comes from scene data: a name is a scene of the scene folder,
// never a path, on both loading paths.
TEST_F(ScenePrefabTest, SceneNamesAreFileNamesInTheSceneFolder) {
    const std::string root = R"({"objects": [{"name": "Root"}]})";
    write("prefabs/Inner.json", root);
    std::ofstream(dir_.parent_path() / (dir_.filename().string() + "-outside.json")) << root;
    const std::string outside = "../" + dir_.filename().string() + "-outside";
    struct Case {
        std::string name;
        const char* message;
    };
    const Case cases[] = {
        {outside, "it holds a path separator"},
        {"prefabs/Inner", "it holds a path separator"},
        {"..", "it names a folder"},
        {"", "it is empty"},
        {std::string("Inner\nx"), "it holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = refused(c.name);
        EXPECT_THAT(error, HasSubstr("is not a scene of the scene folder"));
        EXPECT_THAT(error, HasSubstr(c.message));
    }
    std::filesystem::remove(dir_.parent_path() / (dir_.filename().string() + "-outside.json"));
}

// Thousands of overlapping bodies would take the physics world gigabytes: a scene past the
// limit is refused whole, from a few kilobytes of prefabs, before any body is made.
TEST_F(ScenePrefabTest, ScenesPastTheColliderLimitAreRefusedWhenBuilt) {
    write("prefabs/box.json", R"({"name": "Box", "components": [{"type": "BoxCollider"}]})");
    std::string row = R"({"name": "Row", "children": [)";
    for (int i = 0; i < 64; ++i)
        row += std::string(i ? "," : "") + R"({"prefab": "box"})";
    write("prefabs/row.json", row + "]}");
    std::string rows;
    for (int i = 0; i < 129; ++i)
        rows += std::string(i ? "," : "") + R"({"prefab": "row"})";
    write("Crowd.json", R"({"objects": [{"name": "Root", "children": [)" + rows + "]}]}");
    EXPECT_THAT(refused("Crowd"),
                HasSubstr("Crowd.json: 8256 objects with colliders, more than the 8192"));
    EXPECT_EQ(engine.find_components<Collider>().size(), 0u);
}

TEST_F(ScenePrefabTest, PrefabsThatMultiplyAreStoppedAtTheObjectLimit) {
    // Seven files, each placing the next ten times: ten million objects if expanded.
    write("prefabs/bomb0.json", R"({"name": "Leaf"})");
    // Each file holds one object and ten placements, so the expanded sizes are 11, 111, 1,111,
    // 11,111 and 111,111: bomb5 alone is already past the limit of 100,000.
    for (int i = 1; i < 7; ++i) {
        std::string children;
        // Ten short entries keep every file small, so neither file size nor nesting depth stops
        // this scene; only a count of the placed objects can.
        for (int k = 0; k < 10; ++k)
            children +=
                std::string(k ? "," : "") + R"({"prefab": "bomb)" + std::to_string(i - 1) + R"("})";
        write("prefabs/bomb" + std::to_string(i) + ".json",
              R"({"name": "B)" + std::to_string(i) + R"(", "children": [)" + children + "]}");
    }
    write("Bomb.json", R"({"objects": [{"name": "Root", "children": [{"prefab": "bomb6"}]}]})");
    EXPECT_THAT(refused("Bomb"), HasSubstr("more than 100000 objects with the prefabs placed"));
}

TEST_F(ScenePrefabTest, ErrorsNameTheEntryAndTheField) {
    struct Case {
        const char* scene;
        const char* message;
    };
    // An entry that is not an object has no name, so it is reported by its list position, counted
    // from 0. 1e39 is a valid JSON number but above the largest float, about 3.4e38. In the last
    // case the faulty "children" is reported under "GameObject", not under the prefab's name.
    const Case cases[] = {
        {R"({"objects": [{"name": "Root"}, 7]})", "Entry.json: objects[1]: an object must be"},
        {R"({"objects": [{"name": "Root", "children": [{"name": "A"}, "B"]}]})",
         "Entry.json: /Root: children[1]: an object must be a JSON object"},
        {R"({"objects": [{"name": 5}]})", "Entry.json: /GameObject: name: expected a text"},
        {R"({"objects": [{"name": "Root", "layer": 40}]})", "/Root: layer: expected a whole"},
        {R"({"objects": [{"name": "Root", "position": [1e39, 0, 0]}]})",
         "Entry.json: /Root: position: expected a list of 3 numbers"},
        {R"({"objects": [{"name": "Root", "components": [{"type": "Sampler",
            "fields": {"speed": 1e39}}]}]})",
         "Entry.json: /Root: Sampler.speed: a number too large for a float"},
        {R"({"objects": [{"name": "Root", "children": [{"prefab": "lamp", "children": 3}]}]})",
         "Entry.json: /Root/GameObject: children must be a list"},
    };
    // Only the last case places it; the prefab itself is valid, so the error comes from the
    // placement.
    write("prefabs/lamp.json", R"({"name": "Lamp"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        write("Entry.json", c.scene);
        EXPECT_THAT(refused("Entry"), HasSubstr(c.message));
    }
}

TEST_F(ScenePrefabTest, FilesPastTheSizeLimitAreNotRead) {
    // Spaces are legal JSON padding, so size is the only reason to refuse this file: it is 15
    // bytes over the limit. The expected message spells the limit out, so changing max_file_bytes
    // means changing the text too.
    write("Huge.json", R"({"objects": [])" + std::string(SceneLimits::max_file_bytes, ' ') + "}");
    EXPECT_THAT(refused("Huge"), HasSubstr("Huge.json: larger than 4194304 bytes"));
}

// A scene repeats its parts once per row of the table it names: objects in place in a list,
// lists of references as a field's value, a row's members, texts numbered by the row, and
// only the rows that have a member. The built scene hands the rows out.
TEST_F(ScenePrefabTest, TableRowsRepeatObjectsAndFieldLists) {
    std::filesystem::create_directories(dir_ / "levels");
    write("levels/farm.json", R"({"rows": [
        {"at": [1, 0, 0], "hint": "first", "cart": [5, 0, 0], "kit": [1, 2]},
        {"at": [2, 0, 0], "hint": "second", "kit": []},
        {"at": [3, 0, 0], "hint": "third", "cart": [7, 0, 0], "kit": [3]}]})");
    write("Farm.json", R"({"table": "levels/farm.json", "objects": [
        {"name": "Points", "children": [
            {"name": "Gate"},
            {"each_row": {"name": "Start{n}", "position": {"row": "at"}}},
            {"each_row": {"name": "Cart{k}", "position": {"row": "cart"}}, "if": "cart"},
            {"name": "Well"}]},
        {"name": "Panels", "children": [
            {"each_row": {"name": "Info{n}", "tag": "LEVEL {n+1}", "components": [{"type": "Sampler", "fields": {
                "text": {"row": "hint"}, "count": {"row": "count", "default": 4},
                "prices": [7, {"row": "kit", "splice": true}],
                "flag": {"if_row": "cart", "then": true, "else": false}}}]}}]},
        {"name": "Manager", "components": [{"type": "Sampler", "fields": {
            "points": {"each_row": "/Points/Start{n}"}}}]},
        {"name": "Carts", "components": [{"type": "Sampler", "fields": {
            "points": {"each_row": "/Points/Cart{k}", "if": "cart"}}}]}]})");
    ASSERT_TRUE(engine.load_scene_now("Farm")) << engine.last_load_error();

    std::vector<std::string> names;
    for (const auto& c : engine.find("/Points")->children())
        names.push_back(c->name());
    EXPECT_THAT(names, ::testing::ElementsAre("Gate", "Start0", "Start1", "Start2", "Cart0",
                                              "Cart1", "Well"));
    EXPECT_EQ(engine.find("/Points/Start1")->position(), Vec3(2, 0, 0));
    EXPECT_EQ(engine.find("/Points/Cart1")->position(), Vec3(7, 0, 0));

    auto* info = engine.find("/Panels/Info2")->get_component<Sampler>();
    EXPECT_EQ(info->text, "third");
    EXPECT_EQ(info->count, 4);
    EXPECT_EQ(engine.find("/Panels/Info2")->tag(), "LEVEL 3");
    EXPECT_THAT(info->prices, ::testing::ElementsAre(7, 3));
    EXPECT_TRUE(info->flag);
    EXPECT_FALSE(engine.find("/Panels/Info1")->get_component<Sampler>()->flag);

    const auto& starts = engine.find("/Manager")->get_component<Sampler>()->points;
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2].get(), engine.find("/Points/Start2"));
    const auto& carts = engine.find("/Carts")->get_component<Sampler>()->points;
    ASSERT_EQ(carts.size(), 2u);
    EXPECT_EQ(carts[1].get(), engine.find("/Points/Cart1"));

    ASSERT_EQ(engine.active_scene().table().size(), 3u);
    EXPECT_EQ(*engine.active_scene().table()[1].member("hint")->as<std::string>(), "second");
}

// A part of a scene may repeat itself over a table of its own choosing, as the menu's level
// lists do: one button per level, numbered and spaced by the row's place.
TEST_F(ScenePrefabTest, APlaceholderMayNameItsOwnTable) {
    std::filesystem::create_directories(dir_ / "levels");
    write("levels/farm.json", R"({"rows": [{"hint": "a"}, {"hint": "b"}, {"hint": "c"}]})");
    write("levels/barn.json", R"({"rows": [{"hint": "x"}, {"hint": "y"}]})");
    write("Menu.json", R"({"objects": [
        {"name": "Farm", "children": [{"table": "levels/farm.json", "each_row": {"name": "Level{n+1}",
            "position": [{"row_place": "n", "times": 240}, {"row_place": "n+1"}, 0.5],
            "components": [{"type": "Sampler", "fields": {"count": {"row_place": "n"},
                "text": {"row": "hint"}}}]}}]},
        {"name": "Barn", "children": [{"table": "levels/barn.json", "each_row": {"name": "B{n}",
            "position": [{"row_place": "n", "times": 1.5}, 0, 0]}}]}]})");
    ASSERT_TRUE(engine.load_scene_now("Menu")) << engine.last_load_error();
    EXPECT_EQ(engine.find("/Farm")->children().size(), 3u);
    EXPECT_EQ(engine.find("/Farm/Level3")->position(), Vec3(480, 3, 0.5f));
    EXPECT_EQ(engine.find("/Farm/Level3")->get_component<Sampler>()->count, 2);
    EXPECT_EQ(engine.find("/Farm/Level2")->get_component<Sampler>()->text, "b");
    EXPECT_EQ(engine.find("/Barn/B1")->position(), Vec3(1.5f, 0, 0));
    EXPECT_EQ(engine.find("/Barn/B2"), nullptr);
    EXPECT_TRUE(engine.active_scene().table().empty());

    // A row added to the table is one more object, with nothing else changed.
    write("levels/farm.json",
          R"({"rows": [{"hint": "a"}, {"hint": "b"}, {"hint": "c"}, {"hint": "d"}]})");
    ASSERT_TRUE(engine.load_scene_now("Menu")) << engine.last_load_error();
    EXPECT_EQ(engine.find("/Farm/Level4")->position(), Vec3(720, 4, 0.5f));
}

// A table that cannot be read or used refuses the scene, naming the table and the row.
TEST_F(ScenePrefabTest, BadTablesAreRefusedWithTheirRow) {
    std::filesystem::create_directories(dir_ / "levels");
    write("levels/rows.json", R"({"rows": [{"hint": "one"}, {"other": 1}]})");
    struct Case {
        const char* name;
        const char* scene;
        const char* table; // written as levels/bad.json when set
        const char* error;
    };
    const Case cases[] = {
        {"MissingMember",
         R"({"table": "levels/rows.json", "objects": [{"each_row": {"name": {"row": "hint"}}}]})",
         nullptr, "table levels/rows.json: row 2: no \"hint\""},
        {"NoFile", R"({"table": "levels/none.json", "objects": []})", nullptr,
         "table levels/none.json: cannot read the file"},
        {"OutOfTheFolder", R"({"table": "../rows.json", "objects": []})", nullptr,
         "it names a folder"},
        {"NotRows", R"({"table": "levels/bad.json", "objects": []})", R"({"levels": []})",
         "a table is an object with a list of rows under \"rows\""},
        {"RowNotObject", R"({"table": "levels/bad.json", "objects": []})", R"({"rows": [1]})",
         "row 1 must be an object"},
        {"DuplicateKey", R"({"table": "levels/bad.json", "objects": []})",
         R"({"rows": [{"a": 1, "a": 2}]})", "table levels/bad.json"},
        {"SpliceNotList",
         R"({"table": "levels/rows.json", "objects": [{"each_row": {"name": "x",
             "children": [{"row": "hint", "splice": true}]}}]})",
         nullptr, "\"hint\" must be a list to splice"},
        {"UnknownPlaceholderKey",
         R"({"table": "levels/rows.json", "objects": [{"each_row": {}, "when": "hint"}]})", nullptr,
         "each_row: unknown key \"when\""},
        {"NoTableAnywhere", R"({"objects": [{"each_row": {"name": "x"}}]})", nullptr,
         "each_row: the scene names no table"},
        {"OwnTableMissing",
         R"({"objects": [{"each_row": {"name": "x"}, "table": "levels/gone.json"}]})", nullptr,
         "table levels/gone.json: cannot read the file"},
        {"BadPlace",
         R"({"objects": [{"each_row": {"name": "x", "layer": {"row_place": "m"}},
             "table": "levels/rows.json"}]})",
         nullptr, "table levels/rows.json: row_place must be \"n\", \"n+1\" or \"k\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.table) write("levels/bad.json", c.table);
        write(std::string(c.name) + ".json", c.scene);
        EXPECT_THAT(refused(c.name), HasSubstr(c.error));
    }
}

} // namespace
} // namespace furrow::testing
