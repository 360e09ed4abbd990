// What the render pass hands a back-end: camera passes, items, lights, in order.
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

// Each test builds a small scene with renderer() and camera(), runs it with frames(), and then
// reads back the DrawList that the null back-end received last. Renderers and cameras are matched
// by instance id, because that is how the list names them. Passes and items are fetched through
// list() again after each further frames() call, since the next frame delivers a new scene.
class DrawListTest : public EngineTest {
protected:
    // Leaving `m` null keeps the renderer's materials as they were created, which is how a test
    // gets the default look. The order of these calls matters, as renderers are drawn in the order
    // they were switched on.
    MeshRenderer* renderer(std::string name, PrimitiveShape shape, Material* m, int layer = 0) {
        auto* r = make_with<MeshRenderer>(std::move(name));
        r->shape = shape;
        r->game_object().set_layer(layer);
        if (m) r->materials = {Ref<Material>(m)};
        return r;
    }
    // The default mask of -1 has every bit set, so such a camera sees all layers.
    Camera* camera(std::string name, float depth, int mask = -1) {
        auto* c = make_with<Camera>(std::move(name));
        c->depth = depth;
        c->culling_mask = mask;
        return c;
    }
    // Holds a scene only while the engine has no other back-end set; with one set, the null
    // back-end is not presented to.
    const DrawList& list() { return RenderSystem::of(engine).null_backend().last_scene(); }
    // Keeps the order of the items, so ElementsAre checks the drawing order as well as which
    // renderers are there.
    std::vector<std::uint64_t> drawn(const CameraPass& pass) {
        std::vector<std::uint64_t> out;
        for (const DrawItem& item : list().items_of(pass))
            out.push_back(item.renderer);
        return out;
    }
    // The draw list stores ids as unsigned 64-bit values, so the cast gives both sides of a
    // comparison the same type.
    static std::uint64_t id(const Object* o) {
        return static_cast<std::uint64_t>(o->instance_id());
    }

    // The initialiser can use `engine` because the base fixture is constructed before this member.
    Material* soil = engine.assets().get_or_create<Material>("soil");
};

TEST_F(DrawListTest, EachCameraPassesItsSettingsAndTheRenderersItSees) {
    // Bits 0 and 2 give a mask of 5. Layer 3 is bit 8, and 5 & 8 is 0, so the sign below is left
    // out.
    Camera* view = camera("View", 0, 1 << 0 | 1 << 2);
    view->clear_flags = CameraClearFlags::solid_color;
    view->background_color = Color(0.1f, 0.2f, 0.3f, 1);
    view->far_clip_plane = 250;
    view->near_clip_plane = 0.5f;
    view->rect = {0, 0, 0.5f, 1};
    view->game_object().set_position({1, 2, -8});
    MeshRenderer* ground = renderer("Ground", PrimitiveShape::plane, soil, 0);
    ground->game_object().set_position({0, -1, 0});
    renderer("Sign", PrimitiveShape::cube, soil, 3); // layer 3 is culled
    MeshRenderer* off = renderer("Off", PrimitiveShape::cube, soil, 0);
    off->set_enabled(false);
    renderer("Empty", PrimitiveShape::none, soil, 0); // nothing to draw
    // Tests two things at once: layer 2 is the second bit in the mask, and a renderer without a
    // material must still be drawn.
    MeshRenderer* ball = renderer("Ball", PrimitiveShape::sphere, nullptr, 2);
    frames(1);

    ASSERT_EQ(list().passes.size(), 1u);
    const CameraPass& pass = list().passes[0];
    EXPECT_EQ(pass.camera, id(view));
    EXPECT_EQ(pass.clear, DrawClear::color);
    EXPECT_EQ(pass.background, Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(pass.far_clip, 250);
    EXPECT_EQ(pass.near_clip, 0.5f);
    EXPECT_EQ(pass.culling_mask, 1 << 0 | 1 << 2);
    EXPECT_EQ(pass.viewport, Vec4(0, 0, 0.5f, 1));
    EXPECT_EQ(pass.target, nullptr);
    EXPECT_FALSE(pass.invert_culling);
    EXPECT_NEAR(pass.eye.y, 2, 1e-5);
    // Of the five renderers, one fails the mask, one is disabled and one has no shape; the other
    // two keep the order they were made in.
    EXPECT_THAT(drawn(pass), ElementsAre(id(ground), id(ball)));

    const DrawItem& g = list().items_of(pass)[0];
    EXPECT_EQ(g.shape, DrawShape::plane);
    // Sending the local origin through the world matrix gives the object's position, so y is the
    // -1 set above.
    EXPECT_NEAR(g.world.multiply_point({0, 0, 0}).y, -1, 1e-6);
    EXPECT_EQ(g.source_material, soil);
    const DrawItem& b = list().items_of(pass)[1];
    EXPECT_EQ(b.shape, DrawShape::sphere);
    EXPECT_EQ(b.layer, 2);
    EXPECT_EQ(b.source_material, nullptr) << "no material: the default look";

    // Moved onto a culled layer, the ground leaves the next frame's list.
    ground->game_object().set_layer(3);
    // The layer changed after the first list was built, so this passes only if visibility is
    // decided anew in each frame.
    frames(1);
    EXPECT_THAT(drawn(list().passes[0]), ElementsAre(id(ball)));
}

TEST_F(DrawListTest, MaterialValuesFollowTheMaterialAndAMeshMadeByCodeIsDrawn) {
    camera("View", 0);
    Texture* bark = engine.assets().get_or_create<Texture>("bark");
    // The alpha of 0.5 is what the transparent flag is checked against below; nothing else here
    // asks for blending.
    soil->set_color("_Color", Color(1, 0, 0, 0.5f));
    soil->set_texture("_MainTex", bark);
    soil->set_texture_offset("_MainTex", {0.25f, 0});
    soil->set_texture_scale("_MainTex", {2, 3});
    // Shape none draws nothing by itself, as the test above shows, so the item found below can
    // only come from the mesh assigned to the renderer.
    MeshRenderer* r = renderer("Soil", PrimitiveShape::none, soil);
    Mesh* mesh = engine.assets().get_or_create<Mesh>("furrow strip");
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->indices = {0, 1, 2};
    r->mesh = mesh;
    frames(1);
    ASSERT_EQ(list().items.size(), 1u);
    // This reference is used only until the next frames() call; the later checks index
    // list().items again.
    const DrawItem& item = list().items[0];
    EXPECT_EQ(item.shape, DrawShape::mesh);
    EXPECT_EQ(item.mesh, mesh);
    EXPECT_EQ(item.material.color, Color(1, 0, 0, 0.5f));
    EXPECT_TRUE(item.material.transparent);
    EXPECT_EQ(item.material.main_texture, bark);
    EXPECT_EQ(item.material.main_texture_offset, Vec2(0.25f, 0));
    EXPECT_EQ(item.material.main_texture_scale, Vec2(2, 3));
    EXPECT_FALSE(item.material.emission);

    // A change between frames reaches the next frame's item.
    soil->enable_keyword("_EMISSION");
    soil->set_color("_EmissionColor", Color(0, 1, 0, 1));
    // Clearing the texture has to reach the item too, so that no earlier texture lingers from the
    // frame before.
    soil->set_texture("_MainTex", nullptr);
    frames(1);
    EXPECT_TRUE(list().items[0].material.emission);
    EXPECT_EQ(list().items[0].material.emission_color, Color(0, 1, 0, 1));
    EXPECT_EQ(list().items[0].material.main_texture, nullptr);
    EXPECT_FALSE(list().items[0].material.unlit);
    // So does a new shader, with nothing else changed.
    soil->set_shader("Unlit/Texture");
    frames(1);
    // The shader is the only thing changed since the last frame, so a cached material look has to
    // notice a shader change by itself.
    EXPECT_TRUE(list().items[0].material.unlit);
    // A renderer's own copy is what it draws with.
    r->material()->set_color("_Color", Color::white());
    // The white colour went to the renderer's copy and not to the shared soil material, so both
    // the colour and source_material must now come from that copy.
    frames(1);
    EXPECT_EQ(list().items[0].material.color, Color::white());
    EXPECT_EQ(list().items[0].source_material, r->material());
}

TEST_F(DrawListTest, PassesComeByDepthWithTextureTargetsFirstAndSkyAndLightsInEach) {
    // The camera below is given the address of this local, so it has to stay alive for every frame
    // the test runs.
    RenderTexture minimap(64, 64);
    Camera* top = camera("Top", 0);
    Camera* late = camera("Late", 2);
    Camera* map = camera("Map", 5); // renders last by depth, but into a texture
    // Depths are 0, 2 and 5. Sorting by depth alone would put this pass last; having a target
    // moves it to the front, giving Map, Top, Late.
    map->target_texture = &minimap;
    Material* sky = engine.assets().get_or_create<Material>("sky");
    sky->set_color("_Tint", Color(0.4f, 0.5f, 0.6f, 1));
    sky->set_float("_Exposure", 0.3f);
    // The scene's skybox serves the cameras that have none of their own; here Top shows it.
    RenderSettings::of(engine).skybox = sky;
    Material* dusk = engine.assets().get_or_create<Material>("dusk");
    dusk->set_float("_Exposure", 0.1f);
    // A Skybox component on the camera's object takes precedence over the scene's, so Late gets
    // exposure 0.1 instead of 0.3.
    late->game_object().add_component<Skybox>()->material = dusk;
    auto* sun = make_with<Light>("Sun");
    sun->light_type = LightType::directional;
    sun->shadows = true;
    // Turning 90 degrees about x swings the forward axis (0, 0, 1) to (0, -1, 0), the direction
    // checked below.
    sun->game_object().set_euler_angles({90, 0, 0});
    // A disabled light must not be listed, which is why every pass counts one light and not two.
    make_with<Light>("Lamp")->set_enabled(false);
    frames(1);

    const auto& passes = list().passes;
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].camera, id(map));
    EXPECT_EQ(passes[0].target, &minimap);
    EXPECT_EQ(passes[1].camera, id(top));
    EXPECT_EQ(passes[2].camera, id(late));
    EXPECT_EQ(passes[1].sky_tint, Color(0.4f, 0.5f, 0.6f, 1));
    EXPECT_FLOAT_EQ(passes[1].sky_exposure, 0.3f);
    EXPECT_FLOAT_EQ(passes[2].sky_exposure, 0.1f) << "the camera's own skybox";
    // Each pass has its own range of lights, so the sun has to be found through all three, the
    // texture pass included.
    for (const CameraPass& p : passes) {
        ASSERT_EQ(p.light_count, 1u);
        const DrawLight& l = list().lights_of(p)[0];
        EXPECT_EQ(l.type, DrawLightType::directional);
        EXPECT_TRUE(l.shadows);
        EXPECT_NEAR(l.direction.y, -1, 1e-5) << "pitched down 90 degrees";
    }
}

// Fog is the scene's, off unless asked for; its colour is lit as the sky's horizon is, so a
// dark sky gives dark fog.
TEST_F(DrawListTest, FogFadesIntoTheHorizonAsTheSkyIsLit) {
    camera("Main", 0);
    // This first frame runs before any settings object exists and so shows the default.
    frames(1);
    EXPECT_FALSE(list().passes.at(0).fog);

    Material* sky = engine.assets().get_or_create<Material>("sky");
    sky->set_color("_Tint", Color(0.5f, 0.5f, 0.5f, 1));
    GameObject* holder = make("Look");
    holder->set_active(false); // wakes with the fields below
    auto* look = holder->add_component<SceneRenderSettings>();
    look->skybox = sky;
    look->fog = true;
    look->fog_color = Color(0.8f, 0.8f, 0.8f, 1);
    look->fog_density = 0.003f;
    // Activation comes after the fields are filled in, so the component wakes with the fog already
    // described.
    holder->set_active(true);
    // Brightness follows 1.25 * (1 - exp(-0.9 * exposure)). Exposure 1.3 gives about 0.862, so the
    // 0.8 fog colour becomes about 0.69; 0.35 gives about 0.338 and a fog of about 0.27. At -1 the
    // formula would go below zero, and black is expected instead.
    const struct {
        float exposure, brightness;
    } cases[] = {{1.3f, 1.25f * (1 - std::exp(-0.9f * 1.3f))},
                 {0.35f, 1.25f * (1 - std::exp(-0.9f * 0.35f))},
                 {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exposure);
        // Only the sky material changes between cases. The settings object is not woken again, so
        // the fog must be worked out from the material in every frame.
        sky->set_float("_Exposure", c.exposure);
        frames(1);
        const CameraPass& pass = list().passes.at(0);
        EXPECT_TRUE(pass.fog);
        EXPECT_FLOAT_EQ(pass.fog_density, 0.003f);
        EXPECT_NEAR(pass.fog_color.g, 0.8f * c.brightness, 1e-5f);
    }
}

// Hands its lists to a back-end of the test's own.
class CountingBackend : public RenderBackend {
public:
    int presents = 0;
    std::size_t items = 0;
    // Stores just the number of items, so nothing refers to the scene after the call returns.
    void present(const DrawList& scene, const UiList&) override {
        ++presents;
        items = scene.items.size();
    }
};

TEST_F(DrawListTest, TheEnginesBackEndGetsTheListsOnceAFrame) {
    camera("View", 0);
    renderer("Box", PrimitiveShape::cube, soil);
    CountingBackend backend;
    engine.set_render_backend(&backend);
    // Three frames must give exactly three presents, and the null back-end must see none of them.
    frames(3);
    EXPECT_EQ(backend.presents, 3);
    EXPECT_EQ(backend.items, 1u);
    EXPECT_EQ(RenderSystem::of(engine).null_backend().presents(), 0);
    // Passing null brings the null back-end back into use. It also has to happen before the local
    // `backend` goes out of scope, because the fixture's engine outlives it.
    engine.set_render_backend(nullptr);
    frames(1);
    EXPECT_EQ(backend.presents, 3);
    EXPECT_EQ(RenderSystem::of(engine).null_backend().presents(), 1);
}

// Switches another renderer off from inside the pass, as a game callback may.
class SwitchOffWhenDrawn : public Component {
public:
    // May be left unset; the callback checks it before use.
    Ref<MeshRenderer> target;
    void OnWillRenderObject() override {
        if (target) target->set_enabled(false);
    }
};

TEST_F(DrawListTest, RenderersSwitchedOffOnOrRemovedKeepTheOrderTheyWereSwitchedOnIn) {
    camera("View", 0);
    MeshRenderer* a = renderer("A", PrimitiveShape::cube, soil);
    MeshRenderer* b = renderer("B", PrimitiveShape::cube, soil);
    MeshRenderer* c = renderer("C", PrimitiveShape::cube, soil);
    MeshRenderer* d = renderer("D", PrimitiveShape::cube, soil);
    frames(1);
    EXPECT_THAT(drawn(list().passes[0]), ElementsAre(id(a), id(b), id(c), id(d)));

    // Off and on again in one frame: drawn once, now as the last one switched on.
    b->set_enabled(false);
    // Switching on again puts B at the end, so the order becomes A, C, D, B even though no frame
    // ran in between.
    b->set_enabled(true);
    // The id is read before the object is destroyed, because the pointer must not be used once the
    // frame has ended.
    const std::uint64_t removed = id(c);
    engine.destroy(&c->game_object()); // it goes at the end of the frame
    frames(1);
    // Destruction waits for the end of the frame, so C is still drawn here and is missing only
    // from the next list.
    EXPECT_THAT(drawn(list().passes[0]), ElementsAre(id(a), removed, id(d), id(b)));
    frames(1);
    EXPECT_THAT(drawn(list().passes[0]), ElementsAre(id(a), id(d), id(b)));

    // Switched off by a callback after the pass collected it: not drawn.
    a->game_object().add_component<SwitchOffWhenDrawn>()->target = d;
    // A comes before D in the list, so its callback runs before D's turn and D can still be
    // dropped.
    frames(1);
    EXPECT_THAT(drawn(list().passes[0]), ElementsAre(id(a), id(b)));
    d->set_enabled(true);
    frames(1);
    EXPECT_THAT(drawn(list().passes[0]), ElementsAre(id(a), id(b)))
        << "the callback switches it off again before it is drawn";

    // The listener removed: no more calls, so it stays on.
    engine.destroy(a->game_object().get_component<SwitchOffWhenDrawn>());
    // Removal of the component also waits for the end of a frame. D is switched on only after this
    // one, or the listener could switch it off once more.
    frames(1);
    d->set_enabled(true);
    frames(1);
    EXPECT_THAT(drawn(list().passes[0]), ElementsAre(id(a), id(b), id(d)));
}

} // namespace
} // namespace furrow::testing
