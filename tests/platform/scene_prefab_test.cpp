// Prefab placement against scene files written by the test itself: placements
// of one prefab stay independent, a prefab is read afresh by each load, and a
// prefab that overrides without naming a base is refused rather than crashing.
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

#include <fstream>
#include <unistd.h>

namespace furrow::testing {
namespace {

using ::testing::HasSubstr;

// A folder of scene files of the test's own, there before the engine starts.
struct TempSceneDir {
    TempSceneDir() {
        static int serial = 0;
        dir_ =
            std::filesystem::temp_directory_path() /
            ("furrow-prefab-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "prefabs");
    }
    ~TempSceneDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

class ScenePrefabTest : protected TempSceneDir, public EngineTest {
protected:
    ScenePrefabTest() : EngineTest(dir_) {}
    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir_ / file) << text;
    }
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
    write("prefabs/post.json", R"({"name": "Post", "components": [{"type": "Sampler",
        "fields": {"count": 10, "target": "Lamp/Bulb"}}], "children": [{"prefab": "lamp"}]})");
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
    EXPECT_EQ(count_at("/A/Lamp"), 2);
}

TEST_F(ScenePrefabTest, PrefabWithOverridesButNoBaseIsRefused) {
    write("prefabs/orphan.json", R"({"name": "Orphan", "overrides": {"": {"tag": "X"}}})");
    write("Orphaned.json",
          R"({"objects": [{"name": "Root", "children": [{"prefab": "orphan"}]}]})");
    EXPECT_FALSE(engine.load_scene_now("Orphaned"));
    EXPECT_THAT(engine.last_load_error(),
                HasSubstr("Orphaned.json: /Root/Orphan: prefab must be a name"));
    EXPECT_EQ(engine.find("/Root"), nullptr);
}

} // namespace
} // namespace furrow::testing
