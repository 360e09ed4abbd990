// The asset catalogue: what it declares reaches the assets scenes name, a name
// it lacks refuses the scene with file, object path and field, a catalogue with
// a mistake refuses every scene, and every scene of the game finds its assets.
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <unistd.h>

namespace furrow::testing {
namespace {

using ::testing::HasSubstr;

// Each test here writes JSON files into a throwaway folder, starts an engine over it, loads one
// scene, then checks either the objects that came out or the text of last_load_error(). Order
// matters: assets.json has to be in place before start(), and the scene file before
// load_scene_now(). The first two tests share one correct catalogue, while the refusal tests write
// a broken one for each case. The last test leaves the fixture aside and loads the game's own
// scenes.
class AssetCatalogueTest : public ::testing::Test {
protected:
    AssetCatalogueTest() {
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for fixtures within one process, since gtest builds a new fixture for each test.
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("furrow-catalogue-test-" + std::to_string(::getpid()) + "-" +
               std::to_string(++serial));
        // A process id can come round again, so files left under the same name by an earlier run
        // are cleared first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "prefabs");
        write("build.json", R"({"scenes": ["Farm"]})");
    }
    ~AssetCatalogueTest() override {
        // The engines are locals of the test body, so they are already gone when this runs.
        reset_shared_state();
        // With an error code remove_all does not throw on a file system error; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& file, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the next engine reads it. Opening truncates, which lets the loops below rewrite the same
        // file for each case.
        std::ofstream(dir / file) << text;
    }
    // An engine over the folder as it is now (the catalogue is read when it starts).
    std::unique_ptr<Engine> start() {
        EngineOptions o;
        o.scene_dir = dir;
        return std::make_unique<Engine>(o);
    }

    // The entries lean on each other and on defaults: "paint" is used by both a sprite and a
    // material, "badge" leaves out its border and "panel" its texture. A border is listed as left,
    // bottom, right, top, so "panel" has 4 at the bottom and 12 at the top.
    static constexpr const char* catalogue = R"({
      "textures": {"paint": {"width": 64, "height": 32}},
      "sprites": {"badge": {"texture": "paint"}, "panel": {"border": [8, 4, 8, 12]}},
      "materials": {
        "pond": {"shader": "FX/MirrorReflection",
                 "properties": {"_Color": [0.2, 0.4, 0.6], "_MainTex": "paint",
                                "_ReflectionTex": null, "_Exposure": 1.5},
                 "keywords": ["_EMISSION"]}
      },
      "clips": {"made up": {"length": 0.25}},
      "fonts": {"sans": {"file": "DejaVuSans.ttf"}}
    })";
    static constexpr const char* farm = R"({"objects": [
      {"name": "Pond", "components": [{"type": "MeshRenderer", "fields": {"materials": ["pond"]}}]},
      {"name": "Canvas", "children": [
        {"name": "Badge", "components": [{"type": "Image", "fields": {"sprite": "badge"}}]},
        {"name": "Panel", "components": [{"type": "Image", "fields": {"sprite": "panel", "type": "Sliced"}}]},
        {"name": "Label", "components": [{"type": "Text", "fields": {"font": "sans"}}]}]},
      {"name": "Click", "components": [{"type": "AudioSource", "fields": {"clip": "made up"}}]}
    ]})";

    std::filesystem::path dir;
    LogCapture log;
};

TEST_F(AssetCatalogueTest, DeclaredValuesReachTheAssetsScenesName) {
    write("assets.json", catalogue);
    write("Farm.json", farm);
    auto engine = start();
    // Stops the test on failure, because the lines below follow the results of find() without a
    // null check.
    ASSERT_TRUE(engine->load_scene_now("Farm")) << engine->last_load_error();

    Material* pond = engine->find("/Pond")->get_component<MeshRenderer>()->shared_material();
    ASSERT_NE(pond, nullptr);
    EXPECT_EQ(pond->name(), "pond");
    EXPECT_EQ(pond->shader(), "FX/MirrorReflection");
    // The catalogue gives three numbers, and alpha comes out as 1.
    EXPECT_EQ(pond->color("_Color"), Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_FLOAT_EQ(pond->get_float("_Exposure"), 1.5f);
    // Compares pointers: the material must hold the registered texture itself, not another one of
    // the same size.
    EXPECT_EQ(pond->texture("_MainTex"), engine->assets().find<Texture>("paint"));
    // Declared without a texture yet: offered, so a mirror can hand it one.
    EXPECT_TRUE(pond->has_property("_ReflectionTex"));
    EXPECT_EQ(pond->texture("_ReflectionTex"), nullptr);
    // Switching on the _EMISSION keyword does not bring in a property that the catalogue leaves
    // out.
    EXPECT_FALSE(pond->has_property("_EmissionColor"));
    EXPECT_TRUE(pond->is_keyword_enabled("_EMISSION"));

    const Sprite* badge = engine->find("/Canvas/Badge")->get_component<Image>()->sprite.get();
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(badge->texture.get(), nullptr);
    EXPECT_EQ(badge->texture->width, 64);
    EXPECT_EQ(badge->texture->height, 32);
    EXPECT_EQ(badge->border, (Vec4{0, 0, 0, 0}));
    const Image* panel = engine->find("/Canvas/Panel")->get_component<Image>();
    EXPECT_EQ(panel->type, ImageType::sliced);
    EXPECT_EQ(panel->sprite->border, (Vec4{8, 4, 8, 12}));
    EXPECT_EQ(engine->find("/Canvas/Label")->get_component<Text>()->font->file, "DejaVuSans.ttf");
    EXPECT_FLOAT_EQ(engine->find("/Click")->get_component<AudioSource>()->clip->length, 0.25f);
}

TEST_F(AssetCatalogueTest, ANameTheCatalogueLacksRefusesTheScene) {
    write("assets.json", catalogue);
    struct Case {
        const char* object; // the scene's one object
        const char* message;
    };
    for (
        const Case& c : {
            // "pond" is entry 0 and is found, so the error names entry 1: entries count from zero.
            // The path includes the parent, /Field/Patch.
            Case{R"({"name": "Field", "children": [{"name": "Patch", "components": [
                    {"type": "MeshRenderer", "fields": {"materials": ["pond", "mud"]}}]}]})",
                 "Farm.json: /Field/Patch: MeshRenderer.materials: entry 1: no material \"mud\" "
                 "in the asset catalogue (assets.json, \"materials\")"},
            Case{
                R"({"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "Click"}}]})",
                "Farm.json: /Music: AudioSource.clip: no audio clip \"Click\" in the asset "
                "catalogue"},
            // The right name of the wrong kind.
            Case{
                R"({"name": "Badge", "components": [{"type": "Image", "fields": {"sprite": "paint"}}]})",
                "Farm.json: /Badge: Image.sprite: \"paint\" in the asset catalogue is a texture, "
                "not a sprite"},
        }) {
        // The case holds only the object, so the list and the braces around it are added here.
        write("Farm.json", std::string(R"({"objects": [)") + c.object + "]}");
        // A new engine for each case, so an error text cannot be left over from the case before.
        auto engine = start();
        EXPECT_FALSE(engine->load_scene_now("Farm"));
        EXPECT_THAT(engine->last_load_error(), HasSubstr(c.message));
    }
    // What code registers itself (a texture it draws into) can be named too.
    write("Farm.json", R"({"objects": [{"name": "Pond", "components": [
        {"type": "MeshRenderer", "fields": {"materials": ["made in code"]}}]}]})");
    auto engine = start();
    // Has to come before the load, which is when the scene's names are looked up. The catalogue in
    // the folder has no such material, so only this registration can satisfy the scene.
    engine->assets().get_or_create<Material>("made in code");
    EXPECT_TRUE(engine->load_scene_now("Farm"));
}

TEST_F(AssetCatalogueTest, ACatalogueWithAMistakeRefusesEveryScene) {
    // The one object has no components and names no asset, so a refusal can come only from the
    // catalogue.
    write("Farm.json", R"({"objects": [{"name": "Empty"}]})");
    struct Case {
        const char* catalogue;
        const char* message;
    };
    // Some messages stop early, as at "properties._Color: " or "width: ": those cases pin down
    // where the mistake is and leave the wording of the reason free.
    for (const Case& c : {
             Case{R"({"shaders": {}})", "assets.json: unknown section \"shaders\""},
             Case{R"({"materials": {"pond": {"colour": [1, 0, 0]}}})",
                  "assets.json: materials.pond: unknown key \"colour\""},
             Case{R"({"materials": {"pond": {"properties": {"_Color": [1, 0]}}}})",
                  "assets.json: materials.pond: properties._Color: "},
             Case{R"({"materials": {"pond": {"properties": {"_MainTex": "nowhere"}}}})",
                  "no texture \"nowhere\" in the asset catalogue"},
             Case{R"({"sprites": {"badge": []}})",
                  "assets.json: sprites.badge: expected an object"},
             Case{R"({"sprites": {"panel": {"border": [8, 8, 8]}}})",
                  "sprites.panel: border: expected [left, bottom, right, top]"},
             Case{R"({"sprites": {"panel": {"border": [8, -1, 8, 8]}}})",
                  "sprites.panel: border: expected"},
             Case{R"({"clips": {"click": {"length": -1}}})",
                  "assets.json: clips.click: length: expected seconds"},
             Case{R"({"textures": {"paint": {"width": 1.5}}})", "textures.paint: width: "},
             Case{R"({"textures": )", "assets.json: parse error"},
             Case{R"({"clips": {"click": {"length": 1}, "click": {"length": 2}}})",
                  "assets.json: key \"click\" given twice in /clips"},
         }) {
        write("assets.json", c.catalogue);
        // Starting succeeds even with a broken catalogue; the mistake shows when a scene is
        // loaded.
        auto engine = start();
        EXPECT_FALSE(engine->load_scene_now("Farm")) << c.catalogue;
        EXPECT_THAT(engine->last_load_error(), HasSubstr("the asset catalogue is refused"));
        EXPECT_THAT(engine->last_load_error(), HasSubstr(c.message));
    }
}

// Limits and file names, each refused with the reason before an asset is made or a file named
// by the catalogue is opened.
TEST_F(AssetCatalogueTest, ACatalogueTooLargeTooDeepOrNamingFilesOutsideItsFoldersIsRefused) {
    write("Farm.json", R"({"objects": [{"name": "Empty"}]})");
    std::string many = R"({"clips": {)";
    // Runs up to and including the limit to get one entry too many: with 10000 allowed, c0 to
    // c10000 makes 10001. At about 23 bytes each they stay far below the size limit, so the count
    // is what refuses them.
    for (std::size_t i = 0; i <= CatalogueLimits::max_entries; ++i)
        many += (i ? ",\"c" : "\"c") + std::to_string(i) + R"(": {"length": 1})";
    many += "}}";
    std::string deep = R"({"materials": {"pond": {"properties": {"_Color": )";
    // Four objects are open by now, so 16 arrays inside them reach a depth of 20, past the 16
    // allowed.
    deep += std::string(16, '[') + std::string(16, ']') + "}}}}";
    struct Case {
        std::string catalogue;
        const char* message;
    };
    // The first catalogue is valid JSON, an empty object padded with spaces to two bytes over the
    // limit, so its size is the only thing wrong with it.
    const Case cases[] = {
        {"{" + std::string(CatalogueLimits::max_file_bytes, ' ') + "}",
         "the catalogue is larger than 1048576 bytes"},
        {deep, "nested more than 16 deep"},
        {many, "more than 10000 assets"},
        {R"({"clips": {"x": {"file": "../../../../etc/passwd"}}})",
         R"(clips.x: file: "../../../../etc/passwd" is not a file of the sound folder)"},
        {R"({"clips": {"x": {"file": "/etc/passwd"}}})", "it holds a path separator"},
        {R"({"fonts": {"sans": {"file": "../../etc/passwd"}}})",
         "is not a file of the font folder"},
    };
    for (const Case& c : cases) {
        // Names a failing case by its message, as the catalogue itself can be a megabyte long.
        SCOPED_TRACE(c.message);
        write("assets.json", c.catalogue);
        auto engine = start();
        EXPECT_FALSE(engine->load_scene_now("Farm"));
        EXPECT_THAT(engine->last_load_error(), HasSubstr("the asset catalogue is refused"));
        EXPECT_THAT(engine->last_load_error(), HasSubstr(c.message));
    }
}

TEST(GameScenes, EveryOneInTheBuildLoadsWithItsAssets) {
    std::vector<std::string> names;
    {
        EngineOptions o;
        o.scene_dir = game_scene_dir();
        // This engine lives only for this statement; the list is kept in names, which outlives it.
        names = Engine(o).build_list();
    }
    // Without a lower bound an empty build list would pass, since the loop would check nothing.
    EXPECT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        reset_shared_state();
        // Declared before the engine and so destroyed after it, which keeps the log captured while
        // the engine shuts down.
        LogCapture log;
        EngineOptions o;
        o.scene_dir = game_scene_dir();
        Engine engine(o);
        // EXPECT rather than ASSERT, so one broken scene does not hide the others.
        EXPECT_TRUE(engine.load_scene_now(name)) << engine.last_load_error();
    }
    reset_shared_state();
}

} // namespace
} // namespace furrow::testing
