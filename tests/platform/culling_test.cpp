// What a camera pass records: only what its view holds, shadow casters the
// sun's volume holds, world boxes that follow the object, and callbacks only
// for renderers in view.
#include "platform/render/culling.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

TEST(Culling, AFrustumKeepsBoxesThatReachIntoTheView) {
    // Looking down +z from the origin, 60 degrees high, square, 1 to 100 m.
    Mat4 view = Mat4::identity();
    view.at(2, 2) = -1; // the camera looks down its -z
    const Frustum frustum(Mat4::perspective(60, 1, 1, 100) * view);
    struct Case {
        const char* what;
        Aabb box;
        bool kept;
    };
    const Case cases[] = {
        {"ahead", {{-1, -1, 9}, {1, 1, 11}}, true},
        {"behind", {{-1, -1, -11}, {1, 1, -9}}, false},
        {"beyond the far plane", {{-1, -1, 101}, {1, 1, 103}}, false},
        {"straddling the far plane", {{-1, -1, 99}, {1, 1, 103}}, true},
        {"off to the side", {{20, -1, 9}, {22, 1, 11}}, false},
        {"poking in from the side", {{5, -1, 9}, {22, 1, 11}}, true},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.intersects(c.box), c.kept) << c.what;
    EXPECT_TRUE(Frustum().intersects({{1e6f, 1e6f, 1e6f}, {1e6f + 1, 1e6f + 1, 1e6f + 1}}))
        << "a default frustum keeps everything";
}

TEST(Culling, ATurnedAndScaledBoxIsBoundedInTheWorld) {
    const Mat4 m = Mat4::trs({10, 0, 0}, Quat::euler({0, 45, 0}), {2, 1, 2});
    const Aabb box = transformed(shape_bounds(DrawShape::cube), m);
    const float h = std::sqrt(2.0f); // a 2 m square turned 45 degrees
    EXPECT_NEAR(box.min.x, 10 - h, 1e-4);
    EXPECT_NEAR(box.max.x, 10 + h, 1e-4);
    EXPECT_NEAR(box.min.y, -0.5f, 1e-4);
    EXPECT_NEAR(box.max.z, h, 1e-4);
}

// Counts the render callbacks it gets, by camera.
class DrawCounter : public Component {
public:
    static inline Shared<std::vector<std::string>> seen{};
    void OnWillRenderObject() override {
        Camera* c = RenderSystem::of(engine()).current_camera();
        seen->push_back(game_object().name() + "@" + (c ? c->game_object().name() : "none"));
    }
};
FURROW_COMPONENT(DrawCounter);

class PassCullingTest : public EngineTest {
protected:
    PassCullingTest() {
        view = make_with<Camera>("View");
        view->game_object().set_position({0, 2, -10}); // looking down +z
    }
    ~PassCullingTest() override { DrawCounter::seen->clear(); }
    MeshRenderer* cube(std::string name, Vec3 at) {
        auto* r = make_with<MeshRenderer>(std::move(name));
        r->shape = PrimitiveShape::cube;
        r->game_object().set_position(at);
        return r;
    }
    Light* sun(Vec3 euler) {
        auto* l = make_with<Light>("Sun");
        l->light_type = LightType::directional;
        l->shadows = true;
        l->game_object().set_euler_angles(euler);
        return l;
    }
    const DrawList& list() { return RenderSystem::of(engine).null_backend().last_scene(); }
    // The renderers' names in the first pass, with "(shadow)" after casters
    // recorded only for the shadow map.
    std::vector<std::string> recorded() {
        std::vector<std::string> out;
        for (const DrawItem& item : list().items_of(list().passes.at(0)))
            engine.for_each_object([&](GameObject& o) {
                if (auto* r = o.get_component<MeshRenderer>();
                    r && static_cast<std::uint64_t>(r->instance_id()) == item.renderer)
                    out.push_back(o.name() + (item.in_view ? "" : "(shadow)"));
            });
        return out;
    }

    Camera* view = nullptr;
};

TEST_F(PassCullingTest, APassRecordsWhatItSeesAndCastersTheSunCarriesIntoIt) {
    cube("Ahead", {0, 0, 5});
    cube("Behind", {0, 0, -200}); // outside the shadow map too
    cube("Far aside", {200, 0, 5});
    // Behind the camera and high, with the sun shining from behind: its shadow
    // falls into the view.
    cube("Post", {0, 8, -14})->game_object().set_local_scale({1, 6, 1});
    MeshRenderer* glass = cube("Glass post", {1, 8, -14});
    Material* see_through = engine.assets().get_or_create<Material>("glass");
    see_through->set_color("_Color", {1, 1, 1, 0.5f});
    glass->materials = {Ref<Material>(see_through)};
    ASSERT_TRUE(see_through->values().transparent);
    MeshRenderer* no_cast = cube("No cast", {-1, 8, -14});
    no_cast->cast_shadows = false;
    sun({40, 0, 0});
    frames(1);
    EXPECT_THAT(recorded(), UnorderedElementsAre("Ahead", "Post(shadow)"));
    EXPECT_EQ(view->last_render().objects, 1) << "objects counts what the view holds";

    // With shadows off no caster outside the view is kept.
    QualitySettings::of(engine).shadows = false;
    frames(1);
    EXPECT_THAT(recorded(), ElementsAre("Ahead"));
    EXPECT_FALSE(list().passes[0].shadows);
}

TEST_F(PassCullingTest, AWorldBoxFollowsItsObjectAndItsMesh) {
    MeshRenderer* box = cube("Box", {0, 0, -30});
    frames(1);
    EXPECT_TRUE(recorded().empty());
    box->game_object().set_position({0, 0, 5});
    frames(1);
    EXPECT_THAT(recorded(), ElementsAre("Box"));
    EXPECT_NEAR(list().items[0].bounds_max.z, 5.5f, 1e-5);

    // A parent's move carries the child's box with it.
    GameObject* parent = make("Parent");
    box->game_object().set_parent(parent);
    parent->set_position({0, 0, -60});
    frames(1);
    EXPECT_TRUE(recorded().empty());
    parent->set_position({0, 0, 0});

    // A mesh made by code: its box is worked out again when it changes.
    Ref<Mesh> mesh(engine.assets().get_or_create<Mesh>("strip"));
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices = {0, 1, 2};
    mesh->changed();
    box->mesh = mesh;
    frames(1);
    ASSERT_THAT(recorded(), ElementsAre("Box"));
    EXPECT_NEAR(list().items[0].bounds_max.x, 1, 1e-5);
    mesh->positions[1] = {300, 0, 0};
    mesh->changed();
    frames(1);
    ASSERT_THAT(recorded(), ElementsAre("Box"));
    EXPECT_NEAR(list().items[0].bounds_max.x, 300, 1e-5);
}

TEST_F(PassCullingTest, OnlyRenderersInViewGetTheirCallbackAndStillInListOrder) {
    cube("First", {-1, 0, 5})->game_object().add_component<DrawCounter>();
    cube("Unseen", {0, 0, -30})->game_object().add_component<DrawCounter>();
    cube("Second", {1, 0, 5})->game_object().add_component<DrawCounter>();
    // Nothing to draw: no box to cull by, so it keeps its call.
    make_with<MeshRenderer>("Empty")->game_object().add_component<DrawCounter>();
    frames(1);
    EXPECT_THAT(DrawCounter::seen.get(), ElementsAre("First@View", "Second@View", "Empty@View"));
}

TEST_F(PassCullingTest, AHeadlessRunThatReadsNoListsRecordsPassesButNoItems) {
    cube("Ahead", {0, 0, 5})->game_object().add_component<DrawCounter>();
    sun({40, 0, 0});
    RenderSystem::of(engine).null_backend().set_recording(false);
    frames(1);
    ASSERT_EQ(list().passes.size(), 1u);
    EXPECT_TRUE(list().items.empty());
    EXPECT_EQ(list().passes[0].light_count, 1u);
    EXPECT_THAT(DrawCounter::seen.get(), ElementsAre("Ahead@View")) << "callbacks still run";
    EXPECT_EQ(view->render_count(), 1);
    RenderSystem::of(engine).null_backend().set_recording(true);
    frames(1);
    EXPECT_EQ(list().items.size(), 1u);
}

} // namespace
} // namespace furrow::testing
