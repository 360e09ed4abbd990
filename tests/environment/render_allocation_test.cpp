// Once a scene has been drawn, the render and present phases allocate nothing:
// operator new is replaced in this test program (tests/probe) and counts while a probe
// system says so.
#include "environment/camera_to_world_publisher.h"
#include "environment/mirror_reflection.h"
#include "platform/animation/animation.h"
#include "tests/probe/allocation_probe.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace furrow::testing {
namespace {

// Counts from the start of the render phase to the end of the present phase.
class AllocationWindow : public EngineSystem {
public:
    explicit AllocationWindow(Engine&) {}
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::render, -1000},
                                              {FramePhase::present, 1000}};
        return slots;
    }
    void run(FramePhase phase) override {
        probe::counting_allocations = phase == FramePhase::render;
    }
};

// Renders a camera of its own from its callback, the way a second mirror or
// a minimap would.
class Peeker : public Component {
public:
    Ref<Camera> hidden;
    void OnWillRenderObject() override {
        if (hidden && RenderSystem::of(engine()).current_camera() != hidden.get()) hidden->render();
    }
};
FURROW_COMPONENT(Peeker);

class RenderAllocationTest : public EngineTest {};

TEST_F(RenderAllocationTest, ASteadySceneIsDrawnWithoutAllocating) {
    // Two cameras, one publishing its matrix; a mirror; many props, some on a
    // culled layer, some with two renderers; lights; a hidden camera rendered
    // from a callback into a texture.
    Camera* view = make_with<Camera>("View");
    view->game_object().set_position({0, 3, -12});
    view->game_object().add_component<CameraInverseViewMatrix>();
    Camera* side = make_with<Camera>("Side");
    side->depth = 1;
    side->culling_mask = ~(1 << 4);
    GameObject* pond = make("Pond");
    auto* water = pond->add_component<MeshRenderer>();
    water->shape = PrimitiveShape::plane;
    Material* surface = engine.assets().get_or_create<Material>("pond water");
    surface->set_texture("_ReflectionTex", nullptr);
    water->materials = {surface};
    pond->add_component<MirrorReflection>();
    Material* soil = engine.assets().get_or_create<Material>("soil");
    for (int i = 0; i < 60; ++i) {
        auto* r = make_with<MeshRenderer>("Prop" + std::to_string(i));
        r->shape = PrimitiveShape::cube;
        r->materials = {soil};
        r->game_object().set_position({static_cast<float>(i % 10), 0, static_cast<float>(i / 10)});
        r->game_object().set_layer(i % 7 == 0 ? 4 : 0);
        if (i % 10 == 0)
            r->game_object().add_component<MeshRenderer>()->shape = PrimitiveShape::quad;
    }
    RenderTexture peek_texture(32, 32);
    Camera* hidden = make_with<Camera>("Peek");
    hidden->set_enabled(false);
    hidden->target_texture = &peek_texture;
    make_with<Peeker>("Prop5")->hidden = hidden;
    for (LightType type : {LightType::directional, LightType::point, LightType::spot})
        make_with<Light>("Light")->light_type = type;
    make("Walker")->add_component<Animator>();
    engine.system<AllocationWindow>();

    probe::allocations_counted = 0;
    frames(1);
    EXPECT_GT(probe::allocations_counted.load(), 0)
        << "the first frame makes the lists and the mirror's camera";
    frames(2); // the lists reach their size
    probe::allocations_counted = 0;
    frames(30);
    probe::counting_allocations = false;
    EXPECT_EQ(probe::allocations_counted.load(), 0);

    // The frames did draw: the reflection and the peek first, then the views.
    const DrawList& list = RenderSystem::of(engine).draw_list();
    ASSERT_GE(list.passes.size(), 4u);
    EXPECT_NE(list.passes[0].target, nullptr);
    EXPECT_GT(list.items.size(), 100u);
}

} // namespace
} // namespace furrow::testing
