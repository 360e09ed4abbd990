// A level dressed with every effect loads from scene data and runs headless.
#include "environment/flip_book.h"
#include "environment/lightning_light_animator.h"
#include "environment/mirror_reflection.h"
#include "environment/sky_controller.h"
#include "environment/typewriter_text.h"
#include "platform/device/device.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

class EnvironmentSceneTest : public EngineTest {};

TEST_F(EnvironmentSceneTest, DressedLevelRunsItsEffects) {
    Device::of(engine).set_memory_mb(3072);
    ASSERT_TRUE(engine.load_scene_now("environment_level")) << engine.last_load_error();
    seconds(20);

    Material* sky = engine.assets().find<Material>("environment sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_NEAR(sky->get_float("_Exposure"), 0.35f, 0.02f); // darkened for the rain
    EXPECT_EQ(QualitySettings::of(engine).level(), 1);

    auto* flash = engine.find("/Flash")->get_component<LightningLightAnimator>();
    EXPECT_GT(flash->flashLength, 0); // at least one flash ran

    auto* mirror = engine.find("/Pond")->get_component<MirrorReflection>();
    ASSERT_TRUE(mirror->m_ReflectionTexture);
    EXPECT_EQ(mirror->m_ReflectionTexture->width, 128);
    EXPECT_EQ(mirror->m_ReflectionCameras.size(), 1u);
    // The pond's material offers the property (the catalogue declares it), so it gets the texture.
    Material* water = engine.find("/Pond")->get_component<MeshRenderer>()->shared_material();
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->texture("_ReflectionTex"), mirror->m_ReflectionTexture.get());

    EXPECT_EQ(engine.find("/Canvas/Welcome")->get_component<Text>()->text, "Hello farmer");
    EXPECT_EQ(log.count("Line Rotation 53.1301 Rise 40 Run 30"), 1u);
    EXPECT_TRUE(Shader::of(engine).has_global_matrix("_Camera2World"));
    const Vec3 windmill = engine.find("/Windmill")->euler_angles();
    EXPECT_GT(windmill.y, 0);
}

} // namespace
} // namespace furrow::testing
