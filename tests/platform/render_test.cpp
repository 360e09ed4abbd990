// Rendering data: own and shared materials, camera matrices and render passes.
#include "platform/render/render.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

// Notes which camera was drawing whenever a render callback reached it.
class Watcher : public Component {
public:
    // Shared by all watchers, so one list shows the order of calls across objects and cameras. It
    // outlives a test, which is why the fixture empties it.
    static inline Shared<std::vector<std::string>> seen{};
    void OnWillRenderObject() override { note("draw"); }
    void OnPreCull() override { note("cull"); }

private:
    // Adds an entry such as "Ground:draw@Early": the object, the callback and the camera drawing
    // at that moment, or "none" outside a render.
    void note(const char* what) {
        Camera* c = RenderSystem::of(engine()).current_camera();
        seen->push_back(game_object().name() + ":" + what + "@" +
                        (c ? c->game_object().name() : "none"));
    }
};
FURROW_COMPONENT(Watcher);

// Renders a hidden camera of its own each time it is drawn, like a mirror.
class Reflector : public Component {
public:
    Ref<Camera> hidden;
    Ref<Camera> seen_after;
    // Shared by all reflectors, so while one renders its hidden camera no other starts a
    // reflection either.
    static inline Shared<bool> inside{false};
    void OnWillRenderObject() override {
        // The hidden camera may draw this same object and call back in here. That inner call stops
        // at the guard, so only the outer one goes on to write seen_after.
        if (inside || !hidden) return;
        inside = true;
        hidden->render();
        inside = false;
        // Read after the nested render has returned, to show whether the outer camera became the
        // current one again.
        seen_after = RenderSystem::of(engine()).current_camera();
    }
};
FURROW_COMPONENT(Reflector);

class RenderTest : public EngineTest {
protected:
    ~RenderTest() override { Watcher::seen->clear(); }

    MeshRenderer* renderer(std::string name, Material* shared, int layer = 0) {
        auto* r = make_with<MeshRenderer>(std::move(name));
        r->game_object().set_layer(layer);
        r->materials = {Ref<Material>(shared)};
        return r;
    }
    // A mask has one bit per layer; -1 sets them all, so by default a camera sees every layer.
    Camera* camera(std::string name, float depth, int mask = -1) {
        auto* c = make_with<Camera>(std::move(name));
        c->depth = depth;
        c->culling_mask = mask;
        return c;
    }
    Material* soil = engine.assets().get_or_create<Material>("soil");
};

TEST_F(RenderTest, OwnMaterialCopyLeavesSharedAssetAndOtherRenderersAlone) {
    soil->set_color("_EmissionColor", Color::black());
    soil->enable_keyword("_EMISSION");
    MeshRenderer* a = renderer("A", soil);
    MeshRenderer* b = renderer("B", soil);
    EXPECT_EQ(a->shared_material(), soil);

    // The first call to material() makes a copy and puts it in the renderer's place for the shared
    // one; later calls return that copy.
    Material* own = a->material();
    ASSERT_NE(own, soil);
    EXPECT_EQ(a->material(), own) << "made once, then reused";
    EXPECT_TRUE(own->is_keyword_enabled("_EMISSION")) << "the copy starts as the shared one";
    own->set_color("_EmissionColor", Color(1, 0.5f, 0, 1));
    own->disable_keyword("_EMISSION");
    own->set_emission_flags(EmissionFlags::realtime_emissive);

    EXPECT_EQ(soil->color("_EmissionColor"), Color::black());
    EXPECT_TRUE(soil->is_keyword_enabled("_EMISSION"));
    EXPECT_EQ(soil->emission_flags(), EmissionFlags::none);
    EXPECT_EQ(b->shared_material(), soil);
    EXPECT_EQ(a->shared_material(), own) << "the renderer now draws with its copy";

    // Changing the shared asset reaches every renderer still using it.
    soil->set_float("_Exposure", 2);
    EXPECT_FLOAT_EQ(b->shared_material()->get_float("_Exposure"), 2);
    // The copy was made before the shared value was set and does not follow it, so it still reads
    // 0.
    EXPECT_FLOAT_EQ(own->get_float("_Exposure"), 0);
}

TEST_F(RenderTest, EachCameraRendersByDepthWithItsCallbacks) {
    // Made before Early though it has the greater depth, so drawing in order of creation would
    // fail the test.
    Camera* late = camera("Late", 1);
    Camera* early = camera("Early", 0, 1 << 0); // sees layer 0 only
    late->game_object().add_component<Watcher>();
    renderer("Ground", soil, 0)->game_object().add_component<Watcher>();
    renderer("Sign", soil, 3)->game_object().add_component<Watcher>();
    MeshRenderer* off = renderer("Off", soil, 0);
    off->game_object().add_component<Watcher>();
    off->set_enabled(false);
    make("NoRenderer")->add_component<Watcher>();

    frames(1);
    // Early has no watcher, so only Late reports a cull. Sign is on layer 3, which Early's mask of
    // 1 leaves out. The disabled renderer and the object without one are not drawn and add
    // nothing.
    EXPECT_THAT(Watcher::seen.get(), ElementsAre("Ground:draw@Early", "Late:cull@Late",
                                                 "Ground:draw@Late", "Sign:draw@Late"));
    EXPECT_EQ(RenderSystem::of(engine).current_camera(), nullptr);
    EXPECT_EQ(early->render_count(), 1);
    EXPECT_EQ(late->last_render().objects, 2);

    early->set_enabled(false);
    Watcher::seen->clear();
    frames(1);
    EXPECT_THAT(Watcher::seen.get(),
                ElementsAre("Late:cull@Late", "Ground:draw@Late", "Sign:draw@Late"));
    // Still 1 from the first frame: a disabled camera is skipped.
    EXPECT_EQ(early->render_count(), 1);
}

TEST_F(RenderTest, ManualRenderFromACallbackNestsAndRestoresTheCurrentCamera) {
    Camera* view = camera("View", 0);
    Camera* hidden = camera("Hidden", 0);
    hidden->set_enabled(false); // renders only when told
    auto* mirror = renderer("Mirror", soil)->game_object().add_component<Reflector>();
    mirror->hidden = hidden;

    // In each frame View draws the mirror, the mirror renders Hidden, and Hidden draws the mirror
    // again, where the guard ends it. Two frames make two renders for each camera.
    frames(2);
    EXPECT_EQ(view->render_count(), 2);
    // Once per frame from the mirror; the mirror's own guard stops it
    // reflecting itself inside its reflection.
    EXPECT_EQ(hidden->render_count(), 2);
    EXPECT_EQ(mirror->seen_after.get(), view);
}

// Re-renders a hidden camera every time it is drawn, with no guard of its own.
class Endless : public Component {
public:
    Ref<Camera> hidden;
    int calls = 0;
    // Calls itself through the hidden camera, which draws this object again; only the render
    // system's nesting limit ends it.
    void OnWillRenderObject() override {
        ++calls;
        if (hidden) hidden->render();
    }
};

TEST_F(RenderTest, RenderChainsThatNeverEndAreCutOff) {
    camera("View", 0);
    Camera* hidden = camera("Hidden", 0);
    hidden->set_enabled(false);
    auto* endless = renderer("Mirror", soil)->game_object().add_component<Endless>();
    endless->hidden = hidden;
    frames(1); // must come back
    // Each level of nesting draws the one mirror once, so the number of calls equals the depth at
    // which rendering was cut off.
    EXPECT_EQ(endless->calls, RenderSystem::max_nesting);
    EXPECT_EQ(RenderSystem::of(engine).current_camera(), nullptr);
}

TEST_F(RenderTest, WorldToCameraLooksDownMinusZFromTheObjectsPose) {
    Camera* cam = camera("Cam", 0);
    cam->game_object().set_position({0, 2, -10});
    // Rotations and matrix products round, so points are compared by distance and not for
    // equality.
    auto near = [](Vec3 a, Vec3 b) { return distance(a, b) < 1e-4f; };

    // Straight ahead of the camera, ten units away.
    EXPECT_PRED2(near, cam->world_to_camera_matrix().multiply_point({0, 2, 0}), Vec3(0, 0, -10));
    // Turned to face +x: a point to the world's right is now ahead.
    cam->game_object().set_euler_angles({0, 90, 0});
    EXPECT_PRED2(near, cam->world_to_camera_matrix().multiply_point({5, 2, -10}), Vec3(0, 0, -5));
    // The opposite matrix takes the camera's point back to the world position it came from.
    EXPECT_PRED2(near, cam->camera_to_world_matrix().multiply_point({0, 0, -5}), Vec3(5, 2, -10));

    // A hand-set view wins until reset.
    cam->set_world_to_camera_matrix(Mat4::identity());
    EXPECT_EQ(cam->world_to_camera_matrix(), Mat4::identity());
    cam->reset_world_to_camera_matrix();
    EXPECT_PRED2(near, cam->world_to_camera_matrix().multiply_point({5, 2, -10}), Vec3(0, 0, -5));
}

// What a perspective camera sees across and up and down, in degrees, on a screen of a shape,
// and where a level look's horizon lands (0 the screen's middle, 1 its top edge).
TEST_F(RenderTest, TallScreensWidenTheViewAndRaiseTheHorizon) {
    struct Case {
        // vertical and across are full angles in degrees. For 60 at 0.75, keeping 60 across needs
        // 2 * atan(tan(30) / 0.75) = 75.18 up and down. The phone's shape would need about 103, so
        // it stops at 90 and the view across narrows to 49.58.
        float fov, aspect, vertical, across, horizon;
    };
    const Case cases[] = {
        {60, 16.0f / 9, 60, 91.49f, 0},           // landscape: as set
        {60, 1, 60, 60, 0},                       // square: as set
        {60, 0.75f, 75.18f, 60, 1.0f / 6},        // a tablet upright: a square's view across
        {60, 393.0f / 851, 90, 49.58f, 1.0f / 3}, // a phone upright: up to 90 degrees
        {100, 0.5f, 100, 61.58f, 1.0f / 3},       // already wider than 90: as set
    };
    Camera* cam = camera("Cam", 0);
    cam->near_clip_plane = 1;
    for (const Case& c : cases) {
        cam->field_of_view = c.fov;
        cam->set_aspect(c.aspect);
        const Mat4 p = cam->projection_matrix();
        // The matrix diagonal holds 1 / tan(half the angle), so this turns it back: 1.732 gives 2
        // * atan(0.577) = 60 degrees.
        const auto degrees = [](float m) { return 2 * std::atan(1 / m) * rad_to_deg; };
        EXPECT_NEAR(degrees(p.at(1, 1)), c.vertical, 0.05f) << c.fov << " at " << c.aspect;
        EXPECT_NEAR(degrees(p.at(0, 0)), c.across, 0.05f) << c.fov << " at " << c.aspect;
        // A point straight ahead at eye level lies on the horizon, so its height on the screen is
        // the horizon's.
        EXPECT_NEAR(p.multiply_point({0, 0, -50}).y, c.horizon, 1e-4f) << c.aspect;
        EXPECT_NEAR(p.multiply_point({0, 0, -50}).x, 0, 1e-4f) << c.aspect;
    }
}

TEST_F(RenderTest, ProjectionFollowsSettingsUntilSetAndObliqueMovesTheNearPlane) {
    Camera* cam = camera("Cam", 0);
    cam->near_clip_plane = 1;
    cam->far_clip_plane = 100;
    cam->set_aspect(2);
    // Depth runs from -1 at the near plane to 1 at the far plane.
    EXPECT_NEAR(cam->projection_matrix().multiply_point({0, 0, -1}).z, -1, 1e-4f);
    EXPECT_NEAR(cam->projection_matrix().multiply_point({0, 0, -100}).z, 1, 1e-3f);
    cam->orthographic = true;
    cam->orthographic_size = 4;
    // The orthographic size is half the height: 4 up and, at an aspect of 2, 8 across, so (8, 4)
    // is the top right corner at any depth.
    EXPECT_NEAR(cam->projection_matrix().multiply_point({8, 4, -50}).x, 1, 1e-4f);
    EXPECT_NEAR(cam->projection_matrix().multiply_point({8, 4, -50}).y, 1, 1e-4f);
    cam->orthographic = false;

    // A tilted plane through (0, 0, -5): every point on it lands on the near
    // plane (depth -1); points beyond it stay in front of it.
    const Vec3 normal = Vec3(0.3f, 0, -1).normalized();
    const Vec3 on_plane{0, 0, -5};
    // The fourth number makes normal.dot(p) + w zero on the plane. The normal points away from the
    // camera, so points beyond the plane give positive values.
    const Vec4 plane{normal.x, normal.y, normal.z, -normal.dot(on_plane)};
    const Mat4 oblique = cam->calculate_oblique_matrix(plane);
    // The second and third points move 1 across and 0.3 in depth, which cancel: 0.3 * 1 - 1 * 0.3
    // = 0, so they stay on the plane.
    for (Vec3 p : {on_plane, Vec3(1, 0.5f, -5 + 0.3f), Vec3(-1, -1, -5 - 0.3f)})
        EXPECT_NEAR(oblique.multiply_point(p).z, -1, 1e-3f) << p.x << " " << p.y << " " << p.z;
    EXPECT_GT(oblique.multiply_point({0, 0, -20}).z, -1);
    EXPECT_EQ(oblique.row(3), cam->projection_matrix().row(3)) << "only the depth row changes";

    cam->set_projection_matrix(oblique);
    EXPECT_EQ(cam->projection_matrix(), oblique);
    cam->reset_projection_matrix();
    EXPECT_NE(cam->projection_matrix(), oblique);
}

TEST_F(RenderTest, AspectComesFromTheTargetTextureOrTheScreen) {
    Camera* cam = camera("Cam", 0);
    RenderSystem::of(engine).screen_size = {1280, 720};
    EXPECT_FLOAT_EQ(cam->aspect(), 1280.0f / 720.0f);
    RenderTexture target(256, 128);
    cam->target_texture = &target;
    // 256 / 128: a target texture's shape wins over the screen's.
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    frames(1);
    EXPECT_EQ(cam->last_render().target, &target);
}

TEST_F(RenderTest, QualityLevelIsKeptWithinItsRange) {
    QualitySettings& q = QualitySettings::of(engine);
    // Levels run from 0 to 3, so -1 becomes 0 and 9 becomes 3. The first pair is spelled out
    // because the list takes its element type from it.
    for (auto [given, kept] : {std::pair{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {9, 3}}) {
        q.set_level(given, false);
        EXPECT_EQ(q.level(), kept) << given;
    }
    EXPECT_FALSE(q.expensive_changes_applied());
}

TEST_F(RenderTest, SceneDataSetsCameraLightRendererAndSkybox) {
    ASSERT_TRUE(engine.load_scene_now("services_ui")) << engine.last_load_error();
    Camera* cam = Camera::main(engine);
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->field_of_view, 50);
    EXPECT_FLOAT_EQ(cam->far_clip_plane, 500);
    EXPECT_EQ(cam->clear_flags, CameraClearFlags::solid_color);
    EXPECT_EQ(cam->culling_mask, 1);
    auto* sun = engine.find("/Sun")->get_component<Light>();
    EXPECT_EQ(sun->light_type, LightType::directional);
    EXPECT_FLOAT_EQ(sun->intensity, 0.8f);
    auto* patch = engine.find("/Patch")->get_component<MeshRenderer>();
    EXPECT_EQ(patch->shape, PrimitiveShape::cube);
    ASSERT_EQ(patch->materials.size(), 2u);
    // Compared by pointer: the scene must use the stored asset itself, not a copy with the same
    // name.
    EXPECT_EQ(patch->shared_material(), engine.assets().find<Material>("soil"));
    ASSERT_TRUE(RenderSettings::of(engine).skybox);
    EXPECT_EQ(RenderSettings::of(engine).skybox->name(), "sky");
    frames(1);
    EXPECT_EQ(cam->render_count(), 1);
}

} // namespace
} // namespace furrow::testing
