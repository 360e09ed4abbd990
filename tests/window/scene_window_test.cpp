// Scenes drawn through the engine's frame into the window: the sky cycle, the
// sun's light and shadows, culled layers and the pond's mirror. The scene is
// a small one of the tests' own (tests/data/window/Farm.json).
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "tests/window/window_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace furrow::testing {
namespace {

class SceneWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        EngineOptions options;
        options.scene_dir = std::filesystem::path(FURROW_TEST_DATA_DIR) / "window";
        engine = std::make_unique<Engine>(options);
        engine->set_render_backend(backend.get());
        RenderSystem::of(*engine).screen_size = {1280, 720};
        ASSERT_TRUE(engine->load_scene_now("Farm")) << engine->last_load_error();
        paint("window ground", {0.55f, 0.75f, 0.35f, 1});
        paint("window tractor", {0.8f, 0.15f, 0.1f, 1});
        paint("window barn", {0.9f, 0.1f, 0.1f, 1});
        paint("window ghost", {0.1f, 0.9f, 0.1f, 1});
        paint("window pond", {0.2f, 0.3f, 0.6f, 1});
        // The pond's shader samples the mirror's texture.
        engine->assets().find<Material>("window pond")->set_texture("_ReflectionTex", nullptr);
    }
    void TearDown() override { engine.reset(); }

    void paint(const char* material, Color c) {
        Material* m = engine->assets().find<Material>(material);
        ASSERT_TRUE(m) << material;
        m->set_color("_Color", c);
    }
    PixelImage frames(int n) {
        engine->run_frames(n);
        PixelImage image;
        EXPECT_TRUE(backend->capture(image));
        // FURROW_TEST_PICTURES=DIR keeps each picture, to look at by eye.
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
    // The screen pass of the main camera.
    const CameraPass& screen_pass() const {
        for (const CameraPass& p : RenderSystem::of(*engine).draw_list().passes)
            if (!p.target) return p;
        throw std::runtime_error("no screen pass");
    }
    Color at(const PixelImage& image, Vec3 world) const {
        const CameraPass& pass = screen_pass();
        const Vec4 clip = pass.projection * (pass.view * Vec4{world.x, world.y, world.z, 1});
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 1280);
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * 720);
        EXPECT_TRUE(image.contains(x, y)) << world.x << ' ' << world.y << ' ' << world.z;
        return image.contains(x, y) ? image.pixel(x, y) : Color{};
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(SceneWindowTest, TheSkyAtTheTopDarkensAsTheSkyCycleRuns) {
    const PixelImage day = frames(2);
    const float bright = brightness(day.mean(0, 0, 1280, 40));
    // Speed 0.2: the exposure falls from 8 to 0.35 within about 1.5 s.
    const PixelImage dusk = frames(60);
    const PixelImage night = frames(60);
    EXPECT_LT(brightness(dusk.mean(0, 0, 1280, 40)), bright);
    EXPECT_LT(brightness(night.mean(0, 0, 1280, 40)), bright * 0.4f);
}

TEST_F(SceneWindowTest, TheSunLightsTheTractorsFaceAndItCastsAShadow) {
    const PixelImage image = frames(2);
    // The sun stands high behind the tractor: its top is lit, the face the
    // camera sees turned away.
    const Color top = at(image, {0, 2.02f, 0});
    const Color front = at(image, {0, 1, -1.52f});
    EXPECT_GT(brightness(top), brightness(front) + 30);
    // Its shadow falls in front of it, along the sun's direction.
    const Vec3 sun = Quat::euler({45, 200, 0}) * Vec3::forward();
    const Vec3 ahead = Vec3{sun.x, 0, sun.z}.normalized() * 2.6f;
    const Color shadowed = at(image, ahead);
    const Color open_ground = at(image, {6, 0, -8});
    EXPECT_GT(brightness(open_ground), brightness(shadowed) + 30);
}

TEST_F(SceneWindowTest, AnObjectOnALayerTheCameraCullsIsNotDrawn) {
    const Vec3 ghost_front{6, 1, -5.02f};
    const Color culled = at(frames(2), ghost_front);
    GameObject* ghost = engine->active_scene().find("Ghost");
    ghost->set_active(false);
    const Color absent = at(frames(1), ghost_front);
    EXPECT_EQ(culled, absent);
    // On the default layer it shows.
    ghost->set_active(true);
    ghost->set_layer(0);
    const Color shown = at(frames(1), ghost_front);
    EXPECT_GT(std::fabs(shown.r - absent.r) + std::fabs(shown.g - absent.g) +
                  std::fabs(shown.b - absent.b),
              60);
}

TEST_F(SceneWindowTest, ThePondShowsWhatStandsByIt) {
    const PixelImage with_barn = frames(3);
    // Where the water mirrors the barn's middle: the eye's ray to its image
    // below the surface.
    const Vec3 eye = screen_pass().eye;
    const Vec3 image_of_barn{-6, -2, -3.5f};
    const Vec3 spot = eye + (image_of_barn - eye) * ((eye.y - 0.02f) / (eye.y - image_of_barn.y));
    const Color pond = at(with_barn, spot);
    engine->active_scene().find("Barn")->set_active(false);
    const Color without = at(frames(3), spot);
    // The red barn is seen in the water; without it the water shows the blue sky.
    EXPECT_GT(pond.r, pond.b) << pond.r << ' ' << pond.g << ' ' << pond.b;
    EXPECT_GT(without.b, without.r + 40) << without.r << ' ' << without.g << ' ' << without.b;
}

} // namespace
} // namespace furrow::testing
