// Scenes the player meets first, each against a reference picture kept in the
// tests: the start of story level 1, the main menu and the shop, and the pause and
// complete panels over story level 1. When a look
// changes on purpose, FURROW_UPDATE_REFERENCES=1 writes the pictures anew (look
// at them before committing them).
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "tests/window/window_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace furrow::testing {
namespace {

// Mean difference per channel allowed, 0..255: software GL rounds alike from
// run to run, so this only absorbs driver updates.
constexpr double tolerance = 3;

struct ReferenceCase {
    const char* scene;
    const char* picture;
    int story_level;             // under the story key before loading; -1 leaves it unset
    const char* panel = nullptr; // shown over the scene once it has settled
};

constexpr ReferenceCase reference_cases[] = {
    {"StoryMode", "story-level-1.png", 0},
    {"MySelection", "main-menu.png", -1},
    {"Shop", "shop.png", -1},
    {"StoryMode", "pause-panel.png", 0, "/Canvas/Panel1"},
    {"StoryMode", "complete-panel.png", 0, "/Canvas/Panel2"},
};

TEST_F(WindowTest, ScenesMatchTheirReferencePictures) {
    for (const ReferenceCase& c : reference_cases) {
        SCOPED_TRACE(c.picture);
        EngineOptions options;
        options.scene_dir = std::filesystem::path(FURROW_SOURCE_DIR) / "scenes";
        Engine engine(options);
        engine.set_render_backend(backend.get());
        RenderSystem::of(engine).screen_size = {1280, 720};
        if (c.story_level >= 0) engine.store().set(std::string(keys::story_level), c.story_level);
        ASSERT_TRUE(engine.load_scene_now(c.scene)) << engine.last_load_error();
        engine.run_frames(20);
        if (c.panel) {
            GameObject* panel = engine.find(c.panel);
            ASSERT_TRUE(panel) << c.panel;
            // As the game shows a level's panel: with time stopped behind it.
            panel->set_active(true);
            engine.time().set_time_scale(0);
            engine.run_frames(2);
        }
        PixelImage image;
        ASSERT_TRUE(backend->capture(image));
        engine.set_render_backend(nullptr);

        const auto reference = std::filesystem::path(FURROW_TEST_DATA_DIR) / "window" / c.picture;
        std::string error;
        if (std::getenv("FURROW_UPDATE_REFERENCES")) {
            ASSERT_TRUE(write_png(reference, image, error)) << error;
        }
        PixelImage expected;
        ASSERT_TRUE(read_png(reference, expected, error)) << error;
        ASSERT_EQ(image.width, expected.width);
        ASSERT_EQ(image.height, expected.height);
        double sum = 0;
        for (std::size_t i = 0; i < image.rgba.size(); ++i)
            sum += std::abs(static_cast<int>(image.rgba[i]) - static_cast<int>(expected.rgba[i]));
        const double mean = sum / static_cast<double>(image.rgba.size());
        EXPECT_LE(mean, tolerance) << "mean difference per channel; the picture drawn now: set "
                                      "FURROW_TEST_PICTURES or FURROW_UPDATE_REFERENCES to see it";
    }
}

} // namespace
} // namespace furrow::testing
