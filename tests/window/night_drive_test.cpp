// Story level 1 in the window at the darkest moment of its night: the headlights light the
// road ahead, the next gate glows, the pointer turns with the tractor and the minimap follows
// it. The game's own scenes, with the player boarded by a play script.
#include "app/script_runner.h"
#include "environment/night_lights.h"
#include "environment/sky_controller.h"
#include "level/next_target.h"
#include "level/target_pointer.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"
#include "tests/window/window_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace furrow::testing {
namespace {

class NightDriveTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        reset_shared_state();
        EngineOptions options;
        options.scene_dir = game_scene_dir();
        engine = std::make_unique<Engine>(options);
        engine->set_render_backend(backend.get());
        RenderSystem::of(*engine).screen_size = {1280, 720};
        // Level 1 of a fresh store, boarded, then the sky at its darkest: the bottom of the
        // darkening with the sun's colour run down to black.
        script(R"(
store set Tutorial 2
load StoryMode
frames 3
enter bl_FirstPersonController #FarmerPoint
until active PlayerController 10
wait 3
set SkyController.changeskyexp 0.352
set SkyController.r 0
set SkyController.g 0
set SkyController.b 0
frames 3
)");
    }
    void TearDown() override {
        engine.reset();
        reset_shared_state();
    }

    void script(std::string_view text) {
        std::ostringstream out, err;
        ScriptRun run(*engine, out, err);
        ASSERT_EQ(run.run(text), 0) << out.str() << err.str();
    }
    PixelImage picture() {
        engine->run_frames(1);
        PixelImage image;
        EXPECT_TRUE(backend->capture(image));
        if (const char* dir = std::getenv("FURROW_TEST_PICTURES")) {
            std::string error;
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            write_png(std::filesystem::path(dir) /
                          (std::string(test->name()) + "-" + std::to_string(++pictures_) + ".png"),
                      image, error);
        }
        return image;
    }
    int pictures_ = 0;

    // Where a world point lands in the picture, from the screen pass of the frame drawn.
    std::optional<Vec2> on_screen(Vec3 world) const {
        for (const CameraPass& pass : RenderSystem::of(*engine).draw_list().passes) {
            if (pass.target) continue;
            const Vec4 clip = pass.projection * (pass.view * Vec4{world.x, world.y, world.z, 1});
            if (clip.w <= 0) return std::nullopt;
            return Vec2{(clip.x / clip.w * 0.5f + 0.5f) * 1280,
                        (0.5f - clip.y / clip.w * 0.5f) * 720};
        }
        return std::nullopt;
    }
    static float luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

    GameObject& find(std::string_view path) {
        GameObject* o = engine->find(path);
        if (!o) throw std::runtime_error("no " + std::string(path));
        return *o;
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(NightDriveTest, TheHeadlightsLightTheRoadAheadAndTheNextGateGlows) {
    ASSERT_LE(engine->find_component<SkyController>()->changeskyexp, 0.35f);
    ASSERT_TRUE(engine->find_component<NightLights>()->isOn);
    const PixelImage night = picture();
    // The road straight ahead: a few metres either side of its middle (the route arrows stand
    // on the middle), from just in front of the bonnet on.
    GameObject& tractor = find("/Tractor");
    const Vec3 at = tractor.position(), ahead = tractor.forward(), side = tractor.right();
    float sum = 0;
    int samples = 0;
    for (float d : {6.0f, 9.0f, 12.0f, 15.0f})
        for (float s : {-2.0f, 2.0f}) {
            const Vec3 p = at + ahead * d + side * s;
            const auto px = on_screen({p.x, 0.05f, p.z});
            ASSERT_TRUE(px);
            sum += luminance(
                night.mean(static_cast<int>(px->x) - 3, static_cast<int>(px->y) - 3, 6, 6));
            ++samples;
        }
    const float road = sum / static_cast<float>(samples);
    RecordProperty("road_luminance", std::to_string(road));
    EXPECT_GE(road, 60.0f);

    // The next gate: the brightest pixel where its arch stands.
    GameObject& gate = find("/Levels/Level0/Checkpoint");
    const Vec3 g = gate.position();
    const auto left = on_screen(g - gate.right() * 3.5f + Vec3{0, 3, 0});
    const auto right = on_screen(g + gate.right() * 3.5f + Vec3{0, -1, 0});
    ASSERT_TRUE(left && right);
    float brightest = 0;
    for (int y = static_cast<int>(std::min(left->y, right->y));
         y <= static_cast<int>(std::max(left->y, right->y)); ++y)
        for (int x = static_cast<int>(std::min(left->x, right->x));
             x <= static_cast<int>(std::max(left->x, right->x)); ++x)
            if (night.contains(x, y)) brightest = std::max(brightest, luminance(night.pixel(x, y)));
    RecordProperty("gate_brightest", std::to_string(brightest));
    EXPECT_GE(brightest, 180.0f);

    // Daylight again switches them off.
    script("set SkyController.changeskyexp 8\nframes 2");
    EXPECT_FALSE(engine->find_component<NightLights>()->isOn);
}

TEST_F(NightDriveTest, ThePointerTurnsAndTheMinimapMovesAsTheTractorTurns) {
    const auto* pointer = engine->find_component<TargetPointer>();
    ASSERT_TRUE(pointer);
    const float heading = pointer->heading;
    const float arrow = find("/Canvas/Pointer/Arrow").local_euler_angles().z;
    const PixelImage before = picture();
    script("drive 1 1 2");
    const PixelImage after = picture();
    // The target has swung to the tractor's left: the arrow turns against the turn.
    EXPECT_LT(pointer->heading, heading - 20) << heading;
    EXPECT_NE(find("/Canvas/Pointer/Arrow").local_euler_angles().z, arrow);

    // The map: its picture moved under the tractor's arrow, which turned with it.
    GameObject& face = find("/Canvas/Minimap/Face");
    ASSERT_TRUE(face.active_in_hierarchy());
    const UiList& ui = RenderSystem::of(*engine).ui_list();
    const auto rect_of = [&](std::string_view path) {
        const auto id = find(path).get_component<Image>()->instance_id();
        for (const UiItem& item : ui.items)
            if (item.source == static_cast<std::uint64_t>(id)) return item;
        ADD_FAILURE() << path << " is not drawn";
        return UiItem{};
    };
    const UiItem map = rect_of("/Canvas/Minimap/Face/Picture");
    const UiItem marker = rect_of("/Canvas/Minimap/Face/Marker");
    EXPECT_GT(std::abs(marker.rotation), 20.0f);
    float changed = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int px = static_cast<int>(map.rect.x + map.rect.z * (x + 0.5f) / 8);
            const int py = static_cast<int>(map.rect.y + map.rect.w * (y + 0.5f) / 8);
            const Color a = before.pixel(px, py), b = after.pixel(px, py);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    EXPECT_GT(changed / 64, 10.0f);
}

} // namespace
} // namespace furrow::testing
