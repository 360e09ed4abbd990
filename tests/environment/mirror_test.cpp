// The planar mirror's reflection pass, its cameras and texture, and the camera-to-world global.
#include "environment/camera_to_world_publisher.h"
#include "environment/mirror_reflection.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace furrow::testing {
namespace {

// Entries are compared through at(r, c), so an expected matrix is written row by row as on paper,
// although Mat4 stores columns. The array reference keeps both dimensions in the type, and a
// failure names its entry, such as m13 for row 1, column 3.
void expect_matrix_near(const Mat4& actual, const float (&rows)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.at(r, c), rows[r][c], 1e-5) << "m" << r << c;
}

void expect_matrix_near(const Mat4& actual, const Mat4& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.at(r, c), expected.at(r, c), 1e-5) << "m" << r << c;
}

// The tolerance is ten times wider than for matrices, because these positions have been through a
// whole render pass and carry more rounding.
void expect_near(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

// For a unit normal n and offset d the expected matrix is I - 2nn^T with translation -2dn. In the
// tilted case n = (0, 0.6, 0.8) and d = -1, so the y scale is 1 - 2 * 0.36 = 0.28, the y-z term is
// -2 * 0.48 = -0.96 and the translation is (0, 1.2, 1.6).
TEST(MirrorMath, ReflectionMatrixOfAPlane) {
    // Scales the diagonal normal (1, -1, 0) to unit length; the formula holds only for unit
    // normals.
    const float h = std::sqrt(0.5f);
    struct Case {
        // The normal in x, y and z, and in w the negated distance along it: x = 2 is written (1,
        // 0, 0, -2).
        Vec4 plane;
        float rows[4][4];
    };
    const Case cases[] = {
        // The ground, y = 0.
        {{0, 1, 0, 0}, {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        // x = 2: x -> 4 - x.
        {{1, 0, 0, -2}, {{-1, 0, 0, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        // The diagonal x = y: swaps x and y.
        {{h, -h, 0, 0}, {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        // A tilted plane 0.6 y + 0.8 z = 1.
        {{0, 0.6f, 0.8f, -1},
         {{1, 0, 0, 0}, {0, 0.28f, -0.96f, 1.2f}, {0, -0.96f, -0.28f, 1.6f}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        // The plane is copied into a vector because GoogleTest can print containers by itself.
        SCOPED_TRACE(::testing::PrintToString(
            std::vector<float>{c.plane.x, c.plane.y, c.plane.z, c.plane.w}));
        Mat4 m;
        for (auto& column : m.m)
            column.fill(7); // every entry is written, whatever was there
        MirrorReflection::CalculateReflectionMatrix(m, c.plane);
        expect_matrix_near(m, c.rows);
    }
}

// Notes what a reflection camera sees while it renders.
class RenderProbe : public Component {
public:
    // The four lists grow together, so one index describes one render. The values have to be taken
    // during the pass, since the mirror puts position, culling and light count back before a test
    // could read them.
    std::vector<Vec3> positions;
    std::vector<Vec3> angles;
    std::vector<int> pixel_lights;
    std::vector<bool> inverted;
    void OnPreCull() override {
        positions.push_back(game_object().position());
        angles.push_back(game_object().euler_angles());
        pixel_lights.push_back(QualitySettings::of(engine()).pixel_light_count());
        inverted.push_back(RenderSystem::of(engine()).invert_culling());
    }
};

// Asks the mirror, as its viewing camera's pass starts, whether that pass
// will redraw the reflection.
class DueProbe : public Component {
public:
    // Must be set before the next frame, as OnPreCull dereferences it unchecked. The probe also
    // has to sit on an object with a Camera, whose pass it asks about.
    const MirrorReflection* mirror = nullptr;
    std::vector<bool> said;
    void OnPreCull() override { said.push_back(mirror->due_for(*get_component<Camera>())); }
};

// The stage for the mirror tests: a camera at height 2, ten units behind a flat mirror at the
// origin and looking along +z. No frame has run when a test body begins, so no reflection camera
// or texture exists yet.
class MirrorTest : public EngineTest {
protected:
    MirrorTest() {
        viewer = make_with<Camera>("Main Camera");
        viewer->game_object().set_position({0, 2, -10});
        mirror = add_mirror("Water", {0, 0, 0});
    }
    MirrorReflection* add_mirror(std::string name, Vec3 position) {
        GameObject* o = make(name);
        o->set_position(position);
        auto* renderer = o->add_component<MeshRenderer>();
        renderer->shape = PrimitiveShape::plane;
        Material* surface = engine.assets().get_or_create<Material>(name + " surface");
        surface->set_texture("_ReflectionTex", nullptr); // its shader samples the reflection
        // The second material has no reflection slot, which lets a test check that the mirror
        // leaves such materials alone. Surfaces are named per mirror, while "plain" is one asset
        // shared between them.
        renderer->materials = {surface, engine.assets().get_or_create<Material>("plain")};
        return o->add_component<MirrorReflection>();
    }
    // Null until the mirror has rendered for the viewer, and null again after the mirror is
    // disabled, so tests run a frame before using the result.
    Camera* reflection() const { return mirror->reflection_camera_for(viewer); }
    // Searches the engine's objects by name instead of asking the mirror, so a camera object the
    // mirror has dropped from its own list but left alive still counts.
    std::vector<GameObject*> reflection_objects() const {
        std::vector<GameObject*> out;
        engine.for_each_object([&](GameObject& o) {
            if (o.name().starts_with("Mirror Refl Camera")) out.push_back(&o);
        });
        return out;
    }

    Camera* viewer = nullptr;
    MirrorReflection* mirror = nullptr;
};

TEST_F(MirrorTest, RendersTheMirroredViewIntoTheSharedTexture) {
    viewer->game_object().set_euler_angles({20, 30, 5});
    // The first frame exists to create the reflection camera, as the probe can't be attached
    // before that. The second is the one recorded, hence two renders but a single probe entry.
    frames(1);
    Camera* r = reflection();
    ASSERT_NE(r, nullptr);
    auto* probe = r->game_object().add_component<RenderProbe>();
    frames(1);

    EXPECT_EQ(r->render_count(), 2);
    EXPECT_FALSE(r->enabled()); // renders only when told to
    EXPECT_NE(r->game_object().get_component<Skybox>(), nullptr);
    EXPECT_NE(r->game_object().get_component<FlareLayer>(), nullptr);
    ASSERT_EQ(probe->positions.size(), 1u);
    // The plane is pushed 0.07 up the normal: y = 0.07, so the camera at
    // height 2 is mirrored to 0.07 - 1.93.
    expect_near(probe->positions[0], {0, -1.86f, -10});
    // The viewer's pitch of 20 is dropped to 0 while yaw and roll carry over. The true mirrored
    // view is in the matrix checked below, not in these angles.
    EXPECT_NEAR(probe->angles[0].x, 0, 1e-3);
    EXPECT_NEAR(probe->angles[0].y, 30, 1e-3);
    EXPECT_NEAR(probe->angles[0].z, 5, 1e-3);
    EXPECT_EQ(probe->pixel_lights[0], 0);
    EXPECT_TRUE(probe->inverted[0]);
    // Afterwards: back at the viewer's position, culling and lights restored.
    expect_near(r->game_object().position(), viewer->game_object().position());
    EXPECT_FALSE(RenderSystem::of(engine).invert_culling());
    EXPECT_EQ(QualitySettings::of(engine).pixel_light_count(), 4);

    const Camera::RenderRecord& record = r->last_render();
    Mat4 m;
    MirrorReflection::CalculateReflectionMatrix(m, {0, 1, 0, -0.07f});
    // The reflection is applied first and the viewer's view second, so a world point is mirrored
    // and then seen from the viewer's own pose.
    expect_matrix_near(record.world_to_camera, viewer->world_to_camera_matrix() * m);
    EXPECT_TRUE(record.inverted_culling);
    ASSERT_NE(record.target, nullptr);
    EXPECT_EQ(record.target, mirror->m_ReflectionTexture.get());
    EXPECT_EQ(record.target->width, 256);
    // The target is square, so the viewer's aspect has to be carried over; one derived from the
    // texture would stretch the reflection.
    EXPECT_EQ(r->aspect(), viewer->aspect());

    // The oblique near plane lies on the offset mirror plane: a point on it
    // lands on the near clip depth.
    for (Vec3 on_plane : {Vec3{0, 0.07f, 0}, Vec3{3, 0.07f, 12}, Vec3{-4, 0.07f, 2}}) {
        const Vec3 view = record.world_to_camera.multiply_point(on_plane);
        const Vec4 clip = record.projection * Vec4{view.x, view.y, view.z, 1};
        // After the divide by w, -1 is the near end of OpenGL-style clip depth. Three points
        // spread over x and z show that the whole plane maps there and not just one spot.
        EXPECT_NEAR(clip.z / clip.w, -1, 1e-3);
    }

    auto* renderer = mirror->get_component<MeshRenderer>();
    EXPECT_EQ(renderer->shared_materials()[0]->texture("_ReflectionTex"), record.target);
    // has_texture is asked instead of texture, so that even an empty slot added to the plain
    // material would fail.
    EXPECT_FALSE(renderer->shared_materials()[1]->has_texture("_ReflectionTex"));
}

TEST_F(MirrorTest, TheReflectionIsDrawnIntoItsTextureBeforeThePassThatShowsIt) {
    mirror->m_ReflectLayers = 1 << 0 | 1 << 1;
    make_with<MeshRenderer>("Duck")->shape = PrimitiveShape::capsule;
    frames(1);
    const DrawList& list = RenderSystem::of(engine).draw_list();
    // One pass for the reflection and one for the viewer. Their order matters: drawn the other way
    // round, the surface would show the previous frame's reflection.
    ASSERT_EQ(list.passes.size(), 2u);
    const CameraPass& reflected = list.passes[0];
    const CameraPass& shown = list.passes[1];
    EXPECT_EQ(reflected.camera, static_cast<std::uint64_t>(reflection()->instance_id()));
    EXPECT_EQ(reflected.target, mirror->m_ReflectionTexture.get());
    EXPECT_TRUE(reflected.invert_culling);
    EXPECT_EQ(reflected.culling_mask, 1 << 0 | 1 << 1);
    // Pixel lights are turned off for the reflection alone; the viewer's pass below has its 4
    // back.
    EXPECT_EQ(reflected.pixel_light_count, 0);
    EXPECT_EQ(shown.camera, static_cast<std::uint64_t>(viewer->instance_id()));
    EXPECT_EQ(shown.target, nullptr);
    EXPECT_FALSE(shown.invert_culling);
    EXPECT_EQ(shown.pixel_light_count, 4);
    // The surface samples the texture in the very frame it was drawn.
    const auto surface = std::find_if(
        list.items_of(shown).begin(), list.items_of(shown).end(), [&](const DrawItem& item) {
            return item.renderer ==
                   static_cast<std::uint64_t>(mirror->get_component<MeshRenderer>()->instance_id());
        });
    // Guards the dereference that follows. The search takes begin and end from separate items_of
    // calls, so items_of has to return a view of the list's own storage and not a fresh copy.
    ASSERT_NE(surface, list.items_of(shown).end());
    EXPECT_EQ(surface->material.reflection, mirror->m_ReflectionTexture.get());
    // The water itself lies under the reflection's near plane: only the duck.
    EXPECT_EQ(list.items_of(reflected).size(), 1u);
}

TEST_F(MirrorTest, AMirrorOutOfViewRendersNoReflection) {
    frames(1);
    ASSERT_EQ(reflection()->render_count(), 1);
    viewer->game_object().set_euler_angles({0, 180, 0}); // the water behind the camera
    frames(3);
    EXPECT_EQ(reflection()->render_count(), 1);
    // After three frames the list holds just the viewer's pass, so it describes the last frame and
    // doesn't pile up.
    EXPECT_EQ(RenderSystem::of(engine).draw_list().passes.size(), 1u);
    viewer->game_object().set_euler_angles({0, 0, 0});
    frames(1);
    EXPECT_EQ(reflection()->render_count(), 2);
}

// A camera coordinate c mirrored in a plane at p lands at 2p - c. With the plane at y = 0.07 the
// height 2 becomes 0.14 - 2 = -1.86; flipped, the offset goes the other way and gives -0.14 - 2 =
// -2.14. Turned by -90 degrees the normal points along -z, so z = -10 becomes -0.14 + 10 = 9.86.
TEST_F(MirrorTest, FlippedOrTurnedPlanesMirrorTheCameraAboutTheirFacingSide) {
    struct Case {
        Vec3 rotation;
        bool flip;
        Vec3 mirrored;
    };
    const Case cases[] = {
        {{0, 0, 0}, false, {0, -1.86f, -10}},
        {{0, 0, 0}, true, {0, -2.14f, -10}}, // plane y = -0.07, facing down
        {{-90, 0, 0}, false, {0, 2, 9.86f}}, // facing the camera, plane z = -0.07
        {{-90, 0, 0}, true, {0, 2, 10.14f}}, // facing away, plane z = 0.07
    };
    frames(1);
    auto* probe = reflection()->game_object().add_component<RenderProbe>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flip);
        mirror->game_object().set_euler_angles(c.rotation);
        mirror->returnReflection = c.flip;
        frames(1);
        // The probe keeps its entries across cases, so the newest is read. The four expected
        // positions differ, so an entry left from the case before would fail here.
        expect_near(probe->positions.back(), c.mirrored);
    }
}

TEST_F(MirrorTest, ASecondMirrorInsideTheReflectionDoesNotRenderItsOwn) {
    MirrorReflection* other = add_mirror("Glass", {5, 0, 0});
    frames(3);
    // One reflection per mirror per frame, both for the main camera only.
    ASSERT_EQ(mirror->m_ReflectionCameras.size(), 1u);
    ASSERT_EQ(other->m_ReflectionCameras.size(), 1u);
    EXPECT_EQ(reflection()->render_count(), 3);
    EXPECT_EQ(other->reflection_camera_for(viewer)->render_count(), 3);
    // Each frame renders three cameras, the viewer and one reflection per mirror, which makes 9 in
    // three frames.
    EXPECT_EQ(RenderSystem::of(engine).render_count(), 3 * 3);
    // The flag is static and so shared by both mirrors; it has to be down again once a frame is
    // over.
    EXPECT_FALSE(MirrorReflection::s_InsideRendering);
}

TEST_F(MirrorTest, EachViewingCameraGetsItsOwnReflectionCameraSharingOneTexture) {
    auto* second = make_with<Camera>("Rear Camera");
    second->game_object().set_position({0, 3, 10});
    second->game_object().set_euler_angles({20, 180, 0}); // looking back at the water
    frames(4);
    // Two viewing cameras over four frames would leave eight objects if one were made per pass.
    ASSERT_EQ(reflection_objects().size(), 2u); // made once, then reused
    for (Camera* cam : {viewer, second}) {
        Camera* r = mirror->reflection_camera_for(cam);
        ASSERT_NE(r, nullptr);
        // Both ids are in the name, so each pairing of mirror and viewer can be told apart.
        EXPECT_EQ(r->game_object().name(), "Mirror Refl Camera id" +
                                               std::to_string(mirror->instance_id()) + " for " +
                                               std::to_string(cam->instance_id()));
        EXPECT_EQ(r->last_render().target, mirror->m_ReflectionTexture.get());
        EXPECT_EQ(r->render_count(), 4);
    }
}

TEST_F(MirrorTest, ANewTextureSizeReplacesTheTextureAtTheNextPass) {
    frames(1);
    // A Ref doesn't keep its object alive and turns false once that object is destroyed. This
    // tells a replaced texture from a kept one even if the new one were to land at the same
    // address.
    Ref<RenderTexture> old = mirror->m_ReflectionTexture;
    ASSERT_TRUE(old);
    const std::string name = "__MirrorReflection" + std::to_string(mirror->instance_id());
    EXPECT_EQ(old->name(), name);
    EXPECT_EQ(old->depth, 16);
    EXPECT_TRUE(old->power_of_two);
    frames(2);
    EXPECT_EQ(mirror->m_ReflectionTexture, old); // kept while the size stands

    mirror->m_TextureSize = 512;
    frames(1);
    EXPECT_FALSE(old); // destroyed
    RenderTexture* fresh = mirror->m_ReflectionTexture.get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name(), name);
    EXPECT_EQ(fresh->width, 512);
    EXPECT_EQ(fresh->height, 512);
    EXPECT_EQ(mirror->m_OldReflectionTextureSize, 512);
    EXPECT_EQ(reflection()->last_render().target, fresh);
    auto* renderer = mirror->get_component<MeshRenderer>();
    // The surface has to be pointed at the new texture as well, or it would go on sampling the
    // destroyed one.
    EXPECT_EQ(renderer->shared_material()->texture("_ReflectionTex"), fresh);
}

// A size from scene data no driver could make is held to the largest render texture, once
// said; the texture it gets is one a back-end creates.
TEST_F(MirrorTest, ATextureSizePastTheLimitIsHeldToItWithOneError) {
    // One size above the range and two below it: the first is held to the maximum side, 0 and -5
    // to a side of 1.
    for (const int size : {2147483647, 0, -5}) {
        SCOPED_TRACE(size);
        // Clearing the log limits the count below to this size. Three frames follow, so a message
        // repeated at each pass would be counted three times.
        log.clear();
        mirror->m_TextureSize = size;
        frames(3);
        RenderTexture* texture = mirror->m_ReflectionTexture.get();
        ASSERT_NE(texture, nullptr);
        const int side = size > 0 ? max_render_texture_side : 1;
        EXPECT_EQ(texture->width, side);
        EXPECT_EQ(texture->height, side);
        EXPECT_TRUE(texture->create());
        // The limit is spelled out in this text while the sizes above use the constant, so a new
        // limit needs both changed.
        const std::string said = "m_TextureSize " + std::to_string(size) + " is not 1 to 4096";
        EXPECT_EQ(std::count_if(
                      log.lines().begin(), log.lines().end(),
                      [&](const LogLine& l) { return l.message.find(said) != std::string::npos; }),
                  1);
    }
    // One past the limit can be constructed but not created, which is why the mirror has to hold
    // the size down beforehand.
    RenderTexture huge(max_render_texture_side + 1, 16);
    EXPECT_FALSE(huge.create());
}

TEST_F(MirrorTest, DisablingReleasesTextureAndCamerasAndEnablingMakesThemAgain) {
    frames(1);
    Ref<RenderTexture> texture = mirror->m_ReflectionTexture;
    Ref<GameObject> camera_object = &reflection()->game_object();
    mirror->set_enabled(false);
    EXPECT_FALSE(texture);
    EXPECT_TRUE(mirror->m_ReflectionCameras.empty());
    // The texture and the camera list are gone as soon as the mirror is disabled. The camera
    // object is checked after one more frame, which leaves time for a deferred destroy.
    frames(1);
    EXPECT_FALSE(camera_object);
    EXPECT_TRUE(reflection_objects().empty());

    mirror->set_enabled(true);
    frames(1);
    EXPECT_TRUE(mirror->m_ReflectionTexture);
    // One and not two: enabling again makes a new camera and the old one hasn't lingered.
    EXPECT_EQ(reflection_objects().size(), 1u);
}

TEST_F(MirrorTest, NothingIsRenderedWithoutAnEnabledRendererWithAMaterial) {
    auto* renderer = mirror->get_component<MeshRenderer>();
    mirror->game_object().add_component<CameraInverseViewMatrix>(); // harmless beside it
    // The renderer stays enabled and the case tried is an empty material list. With no surface to
    // show a reflection, neither camera nor texture is made.
    renderer->materials.clear();
    frames(2);
    EXPECT_EQ(reflection(), nullptr);
    EXPECT_FALSE(mirror->m_ReflectionTexture);
}

TEST_F(MirrorTest, CameraPublishesItsCameraToWorldMatrixBeforeCulling) {
    auto* publisher = viewer->game_object().add_component<CameraInverseViewMatrix>();
    viewer->game_object().set_euler_angles({10, 45, 0});
    frames(1);
    // The test never sets camCamera, so the publisher has to find the camera on its own object.
    EXPECT_EQ(publisher->camCamera.get(), viewer);
    EXPECT_EQ(Shader::of(engine).global_matrix("_Camera2World"), viewer->camera_to_world_matrix());
}

TEST_F(MirrorTest, ALowerRateRedrawsTheReflectionEveryFewFramesAndAtOnceWhenResized) {
    struct Case {
        int frames_per_render;
        int renders_in_six_frames;
    };
    const Case cases[] = {{1, 6}, {2, 3}, {3, 2}, {0, 6}}; // 0 is held to every frame
    auto* probe = viewer->game_object().add_component<DueProbe>();
    probe->mirror = mirror;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames_per_render);
        // Switching off and on discards the reflection camera, so each case counts its renders
        // from zero and the total can be compared directly: a rate of 3 gives 6 / 3 = 2.
        mirror->set_enabled(false);
        mirror->set_enabled(true);
        mirror->m_FramesPerRender = c.frames_per_render;
        // The query says in each frame, before the pass, whether it redraws.
        for (int i = 0; i < 6; ++i) {
            // Null in the first frame of a case, before the new camera has been made, which counts
            // as no renders so far.
            const int before = reflection() ? reflection()->render_count() : 0;
            frames(1);
            ASSERT_NE(reflection(), nullptr);
            ASSERT_FALSE(probe->said.empty());
            // The viewer renders once a frame, so the last answer belongs to the frame just run. A
            // yes must match exactly one more render, a no none.
            EXPECT_EQ(reflection()->render_count() - before, probe->said.back() ? 1 : 0)
                << "frame " << i;
        }
        EXPECT_EQ(reflection()->render_count(), c.renders_in_six_frames);
    }
    // Skipped frames keep the texture on the surface; a new size draws at once.
    mirror->m_FramesPerRender = 100;
    // The last case drew in the frame just before, so with a rate of 100 the two frames that
    // follow are well short of the next redraw.
    const int before = reflection()->render_count();
    frames(2);
    EXPECT_EQ(reflection()->render_count(), before);
    EXPECT_EQ(
        mirror->get_component<MeshRenderer>()->shared_materials()[0]->texture("_ReflectionTex"),
        mirror->m_ReflectionTexture.get());
    // The resize brings a new texture with nothing drawn in it, so waiting out the remaining
    // frames would show an empty surface.
    mirror->m_TextureSize = 64;
    frames(1);
    EXPECT_EQ(reflection()->render_count(), before + 1);
}

} // namespace
} // namespace furrow::testing
