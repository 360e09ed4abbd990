// The GL back-end drawing hand-built lists: lighting and shadows, layers,
// viewports, sky, fog, render textures, materials, instancing and the UI.
#include "platform/render/render.h"
#include "platform/window/art_shelf.h"
#include "platform/window/gl_shaders.h"
#include "tests/window/window_fixture.h"

namespace furrow::testing {
namespace {

class GlBackendTest : public WindowTest {
protected:
    // Where a world point lands in the picture (pixels from the top left).
    Vec2 on_screen(const CameraPass& pass, Vec3 p, int w = 1280, int h = 720) const {
        const Vec4 clip = pass.projection * (pass.view * Vec4{p.x, p.y, p.z, 1});
        return {(clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(w),
                (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(h)};
    }
    Color at(const PixelImage& image, Vec2 p) const {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        EXPECT_TRUE(image.contains(x, y)) << x << ' ' << y << " is off the picture";
        return image.pixel(x, y);
    }
};

TEST_F(GlBackendTest, LitFaceIsBrighterThanItsShadowedSideAndABoxShadowsTheGround) {
    camera({5, 5, -8}, {0, 0, 0});
    item(DrawShape::plane, {0, 0, 0}, {3, 1, 3}, {0.8f, 0.8f, 0.8f, 1});
    item(DrawShape::cube, {0, 1, 0}, {2, 2, 2}, {0.8f, 0.8f, 0.8f, 1});
    // The sun comes from the front left, high up: the box's front face is lit,
    // its right face turned away, and its shadow falls behind it to the right.
    sun(Vec3{1, -1, 1});
    const PixelImage image = draw();
    const CameraPass& pass = scene.passes[0];
    const Color front = at(image, on_screen(pass, {0, 1, -1.01f}));
    const Color right_side = at(image, on_screen(pass, {1.01f, 1, 0}));
    EXPECT_GT(brightness(front), brightness(right_side) + 40);

    const Color ground_lit = at(image, on_screen(pass, {-3, 0, -3}));
    const Color ground_shadowed = at(image, on_screen(pass, {2.2f, 0, 2.2f}));
    EXPECT_GT(brightness(ground_lit), brightness(ground_shadowed) + 40);
    // Without a shadow-casting sun the same spot is lit.
    scene.lights[0].shadows = false;
    const PixelImage unshadowed = draw();
    EXPECT_NEAR(brightness(at(unshadowed, on_screen(pass, {2.2f, 0, 2.2f}))),
                brightness(ground_lit), 25);
}

TEST_F(GlBackendTest, AnItemOnALayerTheCameraCullsIsNotDrawn) {
    CameraPass& pass = camera({0, 0, -5}, {0, 0, 0});
    pass.culling_mask = ~(1 << 8);
    item(DrawShape::cube, {-1.5f, 0, 0}, Vec3::one(), {1, 0, 0, 1}).material.unlit = true;
    item(DrawShape::cube, {1.5f, 0, 0}, Vec3::one(), {0, 1, 0, 1}).layer = 8;
    scene.items.back().material.unlit = true;
    const PixelImage image = draw();
    EXPECT_EQ(at(image, on_screen(scene.passes[0], {-1.5f, 0, 0})), Color(255, 0, 0, 255));
    EXPECT_EQ(at(image, on_screen(scene.passes[0], {1.5f, 0, 0})), Color(0, 0, 0, 255));
}

TEST_F(GlBackendTest, EachPassDrawsInItsViewportAndClearsOnlyThere) {
    CameraPass& left = camera({0, 0, -5}, {0, 0, 0});
    left.viewport = {0, 0, 0.5f, 1};
    left.background = {0, 0, 1, 1};
    CameraPass& right = camera({0, 0, -5}, {0, 0, 0});
    right.viewport = {0.5f, 0, 0.5f, 1};
    right.clear = DrawClear::nothing;
    const PixelImage image = draw();
    EXPECT_EQ(image.pixel(100, 360), Color(0, 0, 255, 255));
    EXPECT_EQ(image.pixel(1100, 360), Color(0, 0, 0, 255));
}

TEST_F(GlBackendTest, TheFarClipCutsWhatLiesBeyondIt) {
    CameraPass& pass = camera({0, 0, -5}, {0, 0, 0});
    pass.projection = Mat4::perspective(60, 1280.0f / 720.0f, 0.3f, 20);
    item(DrawShape::cube, {-2, 0, 0}, Vec3::one(), {1, 1, 1, 1}).material.unlit = true;
    item(DrawShape::cube, {8, 0, 30}, {4, 4, 4}, {1, 1, 1, 1}).material.unlit = true;
    const PixelImage image = draw();
    EXPECT_EQ(at(image, on_screen(pass, {-2, 0, 0})), Color(255, 255, 255, 255));
    EXPECT_EQ(at(image, on_screen(pass, {8, 0, 30})), Color(0, 0, 0, 255));
}

TEST_F(GlBackendTest, TheSkyDarkensWithItsExposureAndTakesItsTint) {
    CameraPass& pass = camera({0, 1, 0}, {0, 1.3f, 10}, DrawClear::sky);
    pass.sky_exposure = 8;
    const Color day = draw().pixel(640, 5);
    scene.passes[0].sky_exposure = 0.35f;
    const Color night = draw().pixel(640, 5);
    EXPECT_GT(brightness(day), brightness(night) * 2.5f);
    scene.passes[0].sky_exposure = 1.3f;
    const Color plain = draw().pixel(640, 5);
    scene.passes[0].sky_tint = {0.5f, 0.25f, 0.25f, 1};
    const Color reddish = draw().pixel(640, 5);
    EXPECT_GT(reddish.r / reddish.b, 1.5f * plain.r / plain.b);
}

TEST_F(GlBackendTest, FogFadesFarThingsIntoItsColour) {
    CameraPass& pass = camera({0, 0, -5}, {0, 0, 0});
    pass.fog_color = {0, 0, 1, 1};
    item(DrawShape::cube, {0, 0, 0}, Vec3::one(), {1, 0, 0, 1}).material.unlit = true;
    item(DrawShape::cube, {30, 0, 120}, {20, 20, 20}, {1, 0, 0, 1}).material.unlit = true;
    const Vec2 near = on_screen(pass, {0, 0, 0}), far = on_screen(pass, {30, 0, 120});
    const PixelImage clear = draw();
    EXPECT_EQ(at(clear, far), Color(255, 0, 0, 255));
    scene.passes[0].fog = true;
    scene.passes[0].fog_density = 0.01f;
    const PixelImage foggy = draw();
    EXPECT_GT(at(foggy, near).r, 220);
    EXPECT_GT(at(foggy, far).b, at(foggy, far).r);

    // A floor of two triangles 400 m across: fog blended between its far corners would bury
    // the spot 25 m off in fog, so its fog is the one of that spot.
    item(DrawShape::cube, {0, -1, 0}, {400, 0.1f, 400}, {1, 0, 0, 1}).material.unlit = true;
    const Vec3 spot{5, -0.95f, 20};
    const float f = 0.01f * (spot - pass.eye).length();
    const Color floor = at(draw(), on_screen(scene.passes[0], spot));
    EXPECT_NEAR(floor.r, 255 * std::exp(-f * f), 3);
}

TEST_F(GlBackendTest, AMirrorShowsWhatItsCameraRenderedIntoTheTexture) {
    RenderTexture reflection(256, 256);
    // The reflection pass sees a red box; the screen pass a grey surface that
    // samples the texture.
    CameraPass& mirror = camera({0, 0, -5}, {0, 0, 0});
    mirror.target = &reflection;
    mirror.projection = Mat4::perspective(60, 1280.0f / 720.0f, 0.3f, 1000);
    item(DrawShape::cube, {0, 0, 0}, {6, 6, 1}, {1, 0, 0, 1}).material.unlit = true;
    camera({0, 0, -5}, {0, 0, 0});
    DrawItem& surface = item(DrawShape::quad, {0, 0, 0}, {4, 4, 1}, {0.5f, 0.5f, 0.5f, 1});
    surface.material.reflection = &reflection;
    surface.material.unlit = true;
    const Color c = draw().pixel(640, 360);
    EXPECT_GT(c.r, 150);
    EXPECT_LT(c.g, 80);

    // A UI sprite on the same texture shows it too (a target has no mip maps to sample).
    Sprite sprite;
    sprite.texture = &reflection;
    UiItem image;
    image.rect = {0, 0, 64, 64};
    image.sprite = &sprite;
    ui.items.push_back(image);
    EXPECT_EQ(draw().pixel(32, 32), Color(255, 0, 0, 255));
}

TEST_F(GlBackendTest, AMirrorInItsOwnReflectionIsDrawnThereWithoutIt) {
    // The mirror's camera sees the mirror itself: that draw cannot sample the texture it
    // renders into (the window tests' GL check stops the run if it does), so the mirror is
    // drawn there plain, and the screen shows that plain grey in the mirror.
    RenderTexture reflection(256, 256);
    CameraPass& mirror = camera({0, 0, -5}, {0, 0, 0});
    mirror.target = &reflection;
    mirror.background = Color::black();
    DrawItem& seen = item(DrawShape::quad, {0, 0, 0}, {8, 8, 1}, {0.5f, 0.5f, 0.5f, 1});
    seen.material.reflection = &reflection;
    seen.material.unlit = true;
    camera({0, 0, -5}, {0, 0, 0});
    DrawItem& surface = item(DrawShape::quad, {0, 0, 0}, {4, 4, 1}, {0.5f, 0.5f, 0.5f, 1});
    surface.material.reflection = &reflection;
    surface.material.unlit = true;
    for (int frame = 0; frame < 2; ++frame) { // the second with the texture drawn once
        const Color c = draw().pixel(640, 360);
        EXPECT_GT(c.r, 40);
        EXPECT_NEAR(c.r, c.g, 8);
        EXPECT_NEAR(c.g, c.b, 8);
    }
}

TEST_F(GlBackendTest, MaterialsTakeTheirTextureOffsetScaleEmissionAndTransparency) {
    Texture stripes;
    stripes.width = 2;
    stripes.height = 1;
    stripes.pixels = {255, 0, 0, 255, 0, 255, 0, 255}; // red | green
    CameraPass& pass = camera({0, 0, -2}, {0, 0, 0});
    DrawItem& q = item(DrawShape::quad, {0, 0, 0}, {1, 1, 1});
    q.material.unlit = true;
    q.material.main_texture = &stripes;
    const Vec2 left = on_screen(pass, {-0.3f, 0, 0}), right = on_screen(pass, {0.3f, 0, 0});
    PixelImage image = draw();
    // A quad faces -z: seen from the front its u runs from left to right.
    EXPECT_GT(at(image, left).r, 200);
    EXPECT_GT(at(image, right).g, 200);
    scene.items[0].material.main_texture_offset = {0.5f, 0};
    image = draw();
    EXPECT_GT(at(image, left).g, 200);
    EXPECT_GT(at(image, right).r, 200);

    // Emission lights a dark unlit-by-the-sun surface.
    scene.items[0].material = {};
    scene.items[0].material.color = Color::black();
    scene.items[0].material.emission = true;
    scene.items[0].material.emission_color = {0, 0, 1, 1};
    EXPECT_GT(at(draw(), left).b, 240);

    // Half transparent white over black reads half grey.
    scene.items[0].material = {};
    scene.items[0].material.unlit = true;
    scene.items[0].material.color = {1, 1, 1, 0.5f};
    scene.items[0].material.transparent = true;
    EXPECT_NEAR(at(draw(), left).r, 128, 3);
}

TEST_F(GlBackendTest, PointAndSpotLightsLightWhatIsNearAndInsideTheCone) {
    CameraPass& pass = camera({0, 10, -0.01f}, {0, 0, 0});
    pass.ambient = Color::black();
    item(DrawShape::plane, {0, 0, 0}, {2, 1, 2});
    DrawLight point;
    point.type = DrawLightType::point;
    point.position = {-3, 1, 0};
    point.range = 4;
    point.intensity = 2;
    scene.lights.push_back(point);
    DrawLight spot;
    spot.type = DrawLightType::spot;
    spot.position = {3, 3, 0};
    spot.direction = {0, -1, 0};
    spot.range = 10;
    spot.spot_angle = 40;
    spot.intensity = 2;
    scene.lights.push_back(spot);
    scene.passes[0].light_count = 2;
    const PixelImage image = draw();
    EXPECT_GT(brightness(at(image, on_screen(pass, {-3, 0, 0}))), 60);
    EXPECT_LT(brightness(at(image, on_screen(pass, {0, 0, 4}))), 5); // out of both
    EXPECT_GT(brightness(at(image, on_screen(pass, {3, 0, 0}))), 60);
    EXPECT_LT(brightness(at(image, on_screen(pass, {3, 0, 3}))), 5); // outside the cone
}

TEST_F(GlBackendTest, AtNightAHeadlightCastsTheShadowTheDarkSunCannot) {
    CameraPass& pass = camera({0, 12, -6}, {0, 0, 4});
    pass.ambient = Color::black();
    item(DrawShape::plane, {0, 0, 5}, {2, 1, 2});
    item(DrawShape::cube, {0, 0.5f, 3}, {1, 1, 1}, {0.8f, 0.8f, 0.8f, 1});
    // The sun has gone dark; a lamp low in front of the box shines along the ground.
    sun(Vec3{1, -1, 1}).color = Color::black();
    DrawLight lamp;
    lamp.type = DrawLightType::spot;
    lamp.position = {0, 1, 0};
    lamp.direction = Vec3{0, -0.15f, 1}.normalized();
    lamp.range = 30;
    lamp.spot_angle = 70;
    lamp.intensity = 3;
    lamp.shadows = true;
    scene.lights.push_back(lamp);
    ++scene.passes[0].light_count;
    const Vec3 behind{0, 0, 6}, beside{3, 0, 6};
    const PixelImage image = draw();
    EXPECT_GT(brightness(at(image, on_screen(pass, beside))), 40);
    EXPECT_LT(brightness(at(image, on_screen(pass, behind))), 10);
    // A lamp that casts none lights the ground behind the box too.
    scene.lights.back().shadows = false;
    const PixelImage unshadowed = draw();
    EXPECT_GT(brightness(at(unshadowed, on_screen(pass, behind))), 40);
}

TEST_F(GlBackendTest, APointLightLightsOnlyTheItemsItsRangeReaches) {
    CameraPass& pass = camera({0, 10, -0.01f}, {0, 0, 0});
    pass.ambient = Color::black();
    // Two tiles side by side; the light hangs over the left one, its range
    // ending just short of the right one's edge.
    item(DrawShape::plane, {-6, 0, 0}, {0.5f, 1, 0.5f});
    item(DrawShape::plane, {6, 0, 0}, {0.5f, 1, 0.5f});
    DrawLight point;
    point.type = DrawLightType::point;
    point.position = {-3, 1, 0};
    point.range = 6;
    point.intensity = 2;
    scene.lights.push_back(point);
    pass.light_count = 1;
    const PixelImage image = draw();
    EXPECT_GT(brightness(at(image, on_screen(pass, {-4, 0, 0}))), 60);
    EXPECT_EQ(brightness(at(image, on_screen(pass, {3.6f, 0, 0}))), 0);

    // The lists behind it: the near tile gets the light's slot, the far none;
    // lights past what an item can hold are left off, in the pass's order.
    const gl::PassLights lights = gl::pass_lights(scene, pass);
    EXPECT_EQ(gl::item_lights(scene.items[0], lights).count, 1u);
    EXPECT_EQ(gl::item_lights(scene.items[1], lights).count, 0u);
    for (int i = 0; i < 20; ++i) {
        DrawLight headlight = point;
        headlight.type = DrawLightType::spot;
        headlight.position = {-6, 1, static_cast<float>(i) * 0.1f};
        scene.lights.push_back(headlight);
    }
    scene.passes[0].light_count = 21;
    const gl::PassLights many = gl::pass_lights(scene, scene.passes[0]);
    EXPECT_EQ(many.count, gl::max_lights);
    const gl::ItemLights near = gl::item_lights(scene.items[0], many);
    EXPECT_EQ(near.count, gl::max_item_lights);
    EXPECT_EQ(near.slots, 0x76543210u);
}

TEST_F(GlBackendTest, ASpotLightReachesOnlyTheItemsItsConeCanTouch) {
    CameraPass& pass = camera({0, 14, -0.01f}, {0, 0, 0});
    pass.ambient = Color::black();
    // A lamp 10 m up over a tile; a second tile 8 m aside is inside its range
    // but outside its cone, unless the lamp is turned to it.
    item(DrawShape::plane, {0, 0, 0}, {0.1f, 1, 0.1f});
    item(DrawShape::plane, {8, 0, 0}, {0.1f, 1, 0.1f});
    DrawLight spot;
    spot.type = DrawLightType::spot;
    spot.position = {0, 10, 0};
    spot.range = 20;
    spot.spot_angle = 30;
    spot.intensity = 4;
    const struct {
        Vec3 direction;
        unsigned under, aside; // the lists
        bool lit_under, lit_aside;
    } aims[] = {
        {{0, -1, 0}, 1, 0, true, false}, // straight down: the tile below only
        // At the far tile: the box round the cone still holds the lamp's foot,
        // which the shader leaves dark.
        {{8, -10, 0}, 1, 1, false, true},
        {{0, 1, 0}, 0, 0, false, false}, // up: neither, though both are in range
    };
    scene.lights.push_back(spot);
    pass.light_count = 1;
    for (const auto& a : aims) {
        SCOPED_TRACE(a.direction.x);
        scene.lights.back().direction = a.direction.normalized();
        const gl::PassLights lights = gl::pass_lights(scene, scene.passes[0]);
        EXPECT_EQ(gl::item_lights(scene.items[0], lights).count, a.under);
        EXPECT_EQ(gl::item_lights(scene.items[1], lights).count, a.aside);
        const PixelImage image = draw();
        EXPECT_EQ(brightness(at(image, on_screen(scene.passes[0], {0, 0, 0}))) > 20, a.lit_under);
        EXPECT_EQ(brightness(at(image, on_screen(scene.passes[0], {8, 0, 0}))) > 20, a.lit_aside);
    }
}

TEST(LitVariant, AnItemGetsTheCheapestProgramThatStillDrawsAllItUses) {
    // The sun with a lamp at x = 10 that reaches 2 m; items are 1 m boxes.
    DrawList scene;
    CameraPass pass;
    pass.pixel_light_count = 4;
    DrawLight sun;
    sun.type = DrawLightType::directional;
    DrawLight lamp;
    lamp.position = {10, 0, 0};
    lamp.range = 2;
    auto box_at = [](float x, bool unlit = false) {
        DrawItem item;
        item.bounds_min = {x - 0.5f, -0.5f, -0.5f};
        item.bounds_max = {x + 0.5f, 0.5f, 0.5f};
        item.material.unlit = unlit;
        return item;
    };
    struct Case {
        const char* what;
        std::vector<DrawLight> lights;
        DrawItem item;
        bool textured, reflected;
        int lighting; // 0 unlit, 1 the sun alone, 2 the sun and the light loop
        int loop;     // lights the loop runs over
    };
    DrawLight second_sun = sun;
    second_sun.direction = {1, 0, 0};
    const Case cases[] = {
        {"only the sun reaches it", {sun, lamp}, box_at(0), false, false, 1, 0},
        {"the lamp reaches it too", {sun, lamp}, box_at(9), false, false, 2, 1},
        {"only the lamp reaches it", {lamp}, box_at(9), false, false, 2, 1},
        {"no light at all", {lamp}, box_at(0), false, false, 1, 0},
        {"two suns: both in the loop", {sun, second_sun}, box_at(0), false, false, 2, 2},
        {"three lamps and the sun", {sun, lamp, lamp, lamp}, box_at(9), false, false, 2, 4},
        {"unlit, the lamp beside it", {sun, lamp}, box_at(9, true), false, false, 0, 0},
        {"painted and mirrored", {sun}, box_at(0), true, true, 1, 0},
        {"painted, unlit", {sun}, box_at(0, true), true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.lights = c.lights;
        pass.light_count = static_cast<std::uint32_t>(c.lights.size());
        const int variant =
            gl::lit_variant(c.item, gl::pass_lights(scene, pass), c.textured, c.reflected);
        ASSERT_GE(variant, 0);
        ASSERT_LT(variant, gl::lit_variant_count);
        const std::string defines = gl::lit_variant_defines(variant);
        EXPECT_NE(defines.find("LIGHTING " + std::to_string(c.lighting)), std::string::npos)
            << defines;
        EXPECT_NE(defines.find(std::string("TEXTURED ") + (c.textured ? "1" : "0")),
                  std::string::npos);
        EXPECT_NE(defines.find(std::string("REFLECTED ") + (c.reflected ? "1" : "0")),
                  std::string::npos);
        EXPECT_EQ(gl::lit_variant_unlit(variant), c.lighting == 0);
        EXPECT_EQ(gl::lit_variant_loop_lights(variant), c.loop);
        EXPECT_EQ(gl::lit_variant_defines(gl::lit_variant_unreflected(variant)),
                  "#define LIGHTING " + std::to_string(c.lighting) +
                      "\n#define REFLECTED 0\n#define TEXTURED " + (c.textured ? "1" : "0") + "\n" +
                      (c.loop ? "#define LOOP_LIGHTS " + std::to_string(c.loop) + "\n" : ""));
    }
}

TEST_F(GlBackendTest, ACasterOutsideTheViewStillShadowsAndShadowsOffSkipsThePass) {
    CameraPass& pass = camera({0, 3, -8}, {0, 0, 0});
    item(DrawShape::plane, {0, 0, 0}, {3, 1, 3}, {0.8f, 0.8f, 0.8f, 1});
    // A tall post above and behind the camera, with the sun behind it: the
    // view never holds it, its shadow falls on the ground in front.
    DrawItem& post = item(DrawShape::cube, {0, 12, -12}, {2, 2, 2});
    post.in_view = false;
    sun(Vec3{0, -1, 1});
    const Vec2 shaded = on_screen(pass, {0, 0, 0});
    const float dark = brightness(at(draw(), shaded));
    EXPECT_EQ(backend->stats().instances, 1 + 2); // the ground; both into the shadow map
    scene.passes[0].shadows = false;
    const float lit = brightness(at(draw(), shaded));
    EXPECT_GT(lit, dark + 40);
    EXPECT_EQ(backend->stats().instances, 1);
}

TEST_F(GlBackendTest, ARenderScaleDrawsTheViewSmallerAndTheUiAtFullSize) {
    camera({0, 0, -5}, {0, 0, 0});
    item(DrawShape::cube, {0, 0, 0}, {2, 2, 2}, {1, 0, 0, 1}).material.unlit = true;
    UiItem bar;
    bar.rect = {101, 101, 3, 3}; // finer than the scaled view's pixels
    bar.color = {0, 1, 0, 1};
    ui.items.push_back(bar);
    scene.render_scale = 0.5f;
    const PixelImage image = draw();
    ASSERT_EQ(image.width, 1280);
    EXPECT_EQ(image.pixel(640, 360), Color(255, 0, 0, 255)); // scaled up to fill the screen
    EXPECT_EQ(image.pixel(20, 20), Color(0, 0, 0, 255));
    EXPECT_EQ(image.pixel(101, 101), Color(0, 255, 0, 255));
    EXPECT_EQ(image.pixel(100, 101), Color(0, 0, 0, 255));
    EXPECT_EQ(image.pixel(104, 103), Color(0, 0, 0, 255));
    // The cube's edge is blurred by the stretch: some pixel across it is
    // neither the cube nor the background.
    const int edge = static_cast<int>(on_screen(scene.passes[0], {1, 0, -1}).x);
    bool blended = false;
    for (int x = edge - 3; x <= edge + 3; ++x) {
        const Color c = image.pixel(x, 360);
        blended = blended || (c.r > 10 && c.r < 245);
    }
    EXPECT_TRUE(blended);
}

TEST_F(GlBackendTest, PreparingDrawsNothingOnScreenAndLeavesTheStatsAlone) {
    camera({0, 0, -5}, {0, 0, 0});
    item(DrawShape::cube, {0, 0, 0}, {2, 2, 2}, {1, 0, 0, 1}).material.unlit = true;
    draw();
    const GlRenderBackend::Stats before = backend->stats();
    backend->prepare();
    backend->prepare(); // once is enough; again does nothing
    EXPECT_EQ(backend->stats().instances, before.instances);
    EXPECT_EQ(backend->stats().passes, before.passes);
    PixelImage image;
    ASSERT_TRUE(backend->capture(image));
    EXPECT_EQ(image.pixel(640, 360), Color(255, 0, 0, 255)) << "the last frame still shows";
    EXPECT_EQ(draw().pixel(640, 360), Color(255, 0, 0, 255));
}

TEST_F(GlBackendTest, SameMaterialPrimitivesGoOutInOneCall) {
    camera({0, 30, -30}, {0, 0, 0});
    for (int x = 0; x < 40; ++x)
        for (int z = 0; z < 50; ++z)
            item(DrawShape::cube, {static_cast<float>(x - 20), 0, static_cast<float>(z - 25)},
                 {0.5f, 0.5f, 0.5f}, {0.3f, 0.7f, 0.2f, 1});
    item(DrawShape::sphere, {0, 3, 0});
    sun({0.3f, -1, 0.2f});
    draw();
    // All drawn; into the shadow map only those its square holds.
    const Frustum shadow_volume(shadow_matrix(scene.passes[0], scene.lights[0]));
    int casters = 0;
    for (const DrawItem& item : scene.items)
        casters += shadow_volume.intersects({item.bounds_min, item.bounds_max}) ? 1 : 0;
    EXPECT_LT(casters, 2001);
    EXPECT_EQ(backend->stats().instances, 2001 + casters);
    EXPECT_LE(backend->stats().draw_calls, 4);
}

TEST_F(GlBackendTest, ACodeMadeMeshIsDrawnAndRedrawnWhenItChanges) {
    Mesh mesh;
    mesh.positions = {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}};
    mesh.indices = {0, 1, 2, 0, 2, 7}; // the second triangle points past the vertices
    CameraPass& pass = camera({0, 0, -3}, {0, 0, 0});
    DrawItem& it = item(DrawShape::mesh, {0, 0, 0});
    it.mesh = &mesh;
    it.material.unlit = true;
    const Vec2 centre = on_screen(pass, {0, -0.3f, 0});
    EXPECT_EQ(at(draw(), centre), Color(255, 255, 255, 255));
    mesh.positions = {{-1, 0.5f, 0}, {0, 1, 0}, {1, 0.5f, 0}};
    mesh.changed();
    EXPECT_EQ(at(draw(), centre), Color(0, 0, 0, 255));
}

TEST_F(GlBackendTest, UiImagesDrawInOrderWithTheirColourAndFill) {
    UiItem back;
    back.rect = {100, 100, 400, 100};
    back.color = {1, 0, 0, 1};
    ui.items.push_back(back);
    UiItem bar = back;
    bar.color = {0, 1, 0, 1};
    bar.fill = 0.25f;
    ui.items.push_back(bar);
    const PixelImage image = draw();
    EXPECT_EQ(image.pixel(150, 150), Color(0, 255, 0, 255)); // the bar, on top
    EXPECT_EQ(image.pixel(250, 150), Color(255, 0, 0, 255)); // past its fill
    EXPECT_EQ(image.pixel(50, 150), Color(0, 0, 0, 255));
    // Stretched from the list's screen to the window's.
    ui.screen = {640, 360};
    EXPECT_EQ(draw().pixel(300, 300), Color(0, 255, 0, 255));
}

// A texture of flat colours, rows from the top: paint(x, y) gives each pixel.
template <class Paint> void paint_texture(Texture& t, int w, int h, Paint paint) {
    t.width = w;
    t.height = h;
    t.pixels.clear();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = paint(x, y);
            for (const float v : {c.r, c.g, c.b, c.a})
                t.pixels.push_back(static_cast<std::uint8_t>(v * 255));
        }
    t.changed();
}

TEST_F(GlBackendTest, ATurnedImageDrawsTurnedAboutItsCentre) {
    // Red on the left half, green on the right.
    Texture halves;
    paint_texture(halves, 16, 16,
                  [](int x, int) { return x < 8 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1); });
    Sprite sprite;
    sprite.texture = &halves;
    UiItem image;
    image.rect = {440, 310, 400, 100}; // centred on (640, 360)
    image.sprite = &sprite;
    image.rotation = 90; // counter-clockwise: the left half goes to the bottom
    ui.items.push_back(image);
    const PixelImage turned = draw();
    EXPECT_EQ(turned.pixel(640, 500), Color(255, 0, 0, 255));
    EXPECT_EQ(turned.pixel(640, 220), Color(0, 255, 0, 255));
    EXPECT_EQ(turned.pixel(500, 360), Color(0, 0, 0, 255)); // where it stood unturned
    ui.items[0].rotation = -90;
    EXPECT_EQ(draw().pixel(640, 500), Color(0, 255, 0, 255));
}

TEST_F(GlBackendTest, ASlicedImageKeepsItsCornersAndStretchesTheRest) {
    // A 16-pixel sprite with 4-pixel red corners, the rest green.
    Texture panel;
    paint_texture(panel, 16, 16, [](int x, int y) {
        const bool corner = (x < 4 || x >= 12) && (y < 4 || y >= 12);
        return corner ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1);
    });
    Sprite sprite;
    sprite.texture = &panel;
    sprite.border = {4, 4, 4, 4};
    UiItem image;
    image.rect = {100, 100, 400, 200};
    image.sprite = &sprite;
    image.slice = {20, 20, 20, 20}; // the corners 20 pixels on the screen
    ui.items.push_back(image);
    const PixelImage sliced = draw();
    for (const Vec2 corner : {Vec2{110, 110}, Vec2{490, 110}, Vec2{110, 290}, Vec2{490, 290}})
        EXPECT_EQ(at(sliced, corner), Color(255, 0, 0, 255)) << corner.x << ' ' << corner.y;
    // Just past a corner: an edge, where stretched whole it would still be the corner
    // (the filter blends in a little of the corner's red).
    EXPECT_LT(sliced.pixel(150, 110).r, 40);
    EXPECT_LT(sliced.pixel(110, 150).r, 40);
    ui.items[0].slice = {};
    EXPECT_EQ(draw().pixel(150, 110), Color(255, 0, 0, 255));
}

TEST_F(GlBackendTest, ASpriteShrunkOverALightGroundHasNoDarkFringe) {
    // A white disc on see-through black, drawn at a quarter of its size: the
    // mip maps must not average the black into its edge.
    Texture disc;
    paint_texture(disc, 64, 64, [](int x, int y) {
        const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
        return dx * dx + dy * dy < 24 * 24 ? Color(1, 1, 1, 1) : Color(0, 0, 0, 0);
    });
    Sprite sprite;
    sprite.texture = &disc;
    UiItem ground;
    ground.rect = {0, 0, 200, 200};
    ground.color = {1, 1, 1, 1};
    ui.items.push_back(ground);
    UiItem image;
    image.rect = {50, 50, 16, 16};
    image.sprite = &sprite;
    ui.items.push_back(image);
    const PixelImage drawn = draw();
    for (int y = 40; y < 76; ++y)
        for (int x = 40; x < 76; ++x)
            ASSERT_GE(drawn.pixel(x, y).r, 250) << x << ' ' << y;
}

TEST_F(GlBackendTest, CatalogueTexturesAndSpritesShowTheirPaintedPictures) {
    // Named as the catalogue names them, without pixels of their own.
    ArtShelf shelf(ArtShelf::default_dir());
    ASSERT_TRUE(shelf.error().empty()) << shelf.error();
    const PixelImage* planks = shelf.find("BarnPlanks");
    ASSERT_TRUE(planks);
    const Color painted = planks->mean(0, 0, planks->width, planks->height);
    Texture texture;
    texture.set_name("BarnPlanks");
    camera({0, 0, -1}, {0, 0, 0});
    // A unit quad a metre away stands 623 pixels tall in the middle.
    DrawItem& q = item(DrawShape::quad, {0, 0, 0}, {1, 1, 1});
    q.material.unlit = true;
    q.material.main_texture = &texture;
    Sprite sprite;
    sprite.set_name("BarnPlanks");
    UiItem image;
    image.rect = {0, 0, 256, 256};
    image.sprite = &sprite;
    ui.items.push_back(image);
    const PixelImage drawn = draw();
    for (const Color c : {drawn.mean(0, 0, 256, 256), drawn.mean(345, 65, 590, 590)}) {
        EXPECT_NEAR(c.r, painted.r, 12);
        EXPECT_NEAR(c.g, painted.g, 12);
        EXPECT_NEAR(c.b, painted.b, 12);
    }
    // An unknown name is drawn plain.
    sprite.set_name("NoSuchPicture");
    EXPECT_EQ(draw().mean(0, 0, 256, 256), Color(255, 255, 255, 255));
}

TEST_F(GlBackendTest, TextIsDrawnInsideItsRectangleInItsColour) {
    const std::string words = "Über den Feldern ziehen die Traktoren ihre Furchen, Tag für Tag.";
    UiItem text;
    text.kind = UiItem::Kind::text;
    text.rect = {300, 200, 240, 80};
    text.text = &words;
    text.font_size = 28;
    text.color = {1, 1, 0, 1};
    text.align = TextAlign::middle_center;
    ui.items.push_back(text);
    const PixelImage image = draw();
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Color c = image.pixel(x, y);
            if (c.r + c.g + c.b == 0) continue;
            const bool in = x >= 300 && x < 540 && y >= 200 && y < 280;
            (in ? inside : outside)++;
            if (in) {
                EXPECT_LE(c.b, c.r);
            }
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(backend->font_error().empty());
}

} // namespace
} // namespace furrow::testing
