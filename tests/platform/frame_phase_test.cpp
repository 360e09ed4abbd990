// Engine systems run in the phases they declare, whenever they were made.
#include "platform/animation/animation.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

std::vector<std::string>& calls() {
    return Recorder::calls.get();
}

const char* phase_name(FramePhase phase) {
    static const char* const names[] = {"begin",   "fixed",  "update",  "sequences", "late",
                                        "animate", "render", "present", "remove",    "switch"};
    return names[static_cast<std::size_t>(phase)];
}

// A system that notes "label:phase" into the recorder's list in every phase
// it was given.
template <int Tag> class Probe : public EngineSystem {
public:
    explicit Probe(Engine&) {}
    static inline std::vector<PhaseSlot> slots;
    static inline std::string label;
    std::span<const PhaseSlot> phases() const override { return slots; }
    void run(FramePhase phase) override { calls().push_back(label + ":" + phase_name(phase)); }
};

class FramePhaseTest : public EngineTest {
protected:
    template <int Tag> Probe<Tag>& probe(std::string label, std::vector<PhaseSlot> slots) {
        Probe<Tag>::label = std::move(label);
        Probe<Tag>::slots = std::move(slots);
        return engine.system<Probe<Tag>>();
    }
    void recorder() { make("r")->add_component<Recorder>()->label = "c"; }
};

TEST_F(FramePhaseTest, SystemsRunInTheirDeclaredPhaseAndOrderWhenEverTheyWereMade) {
    recorder();
    // Made in reverse of the frame, and "late" within render before "early".
    probe<0>("switch", {{FramePhase::scene_switch, 0}});
    probe<1>("late", {{FramePhase::render, 50}});
    probe<2>("early", {{FramePhase::render, 10}});
    probe<3>("first", {{FramePhase::update, -5}, {FramePhase::late_update, 5}});
    probe<4>("fixed", {{FramePhase::fixed_step, 1}, {FramePhase::begin_frame, 0}});
    frames(1); // 1/60 s: Start, no fixed step yet
    calls().clear();
    frames(1); // one fixed step
    EXPECT_THAT(calls(), ElementsAre("fixed:begin", "c:FixedUpdate", "fixed:fixed",
                                     // a negative order comes before the components' pass
                                     "first:update", "c:Update", "c:LateUpdate", "first:late",
                                     "early:render", "late:render", "switch:switch"));
}

TEST_F(FramePhaseTest, ASystemMadeDuringAFrameJoinsItsPhase) {
    // Made by another system's run, in the same phase.
    struct Maker : EngineSystem {
        explicit Maker(Engine& e) : engine(e) {}
        Engine& engine;
        std::span<const PhaseSlot> phases() const override {
            static constexpr PhaseSlot slots[] = {{FramePhase::render, 0}};
            return slots;
        }
        void run(FramePhase) override {
            calls().push_back("maker");
            engine.system<Probe<5>>();
        }
    };
    Probe<5>::label = "made";
    Probe<5>::slots = {{FramePhase::render, 1}, {FramePhase::present, 0}};
    engine.system<Maker>();
    frames(2);
    EXPECT_THAT(calls(), ElementsAre("maker", "made:render", "made:present", "maker", "made:render",
                                     "made:present"));
}

TEST_F(FramePhaseTest, SystemsAreFoundByTheirOwnClass) {
    EXPECT_EQ(engine.find_system<RenderSystem>(), nullptr);
    RenderSystem& render = RenderSystem::of(engine);
    EXPECT_EQ(engine.find_system<RenderSystem>(), &render);
    EXPECT_EQ(&engine.system<RenderSystem>(), &render) << "made once";
    EXPECT_EQ(engine.find_system<AnimationSystem>(), nullptr);
    // A base class is not a way in.
    EXPECT_EQ(engine.find_system<EngineSystem>(), nullptr);
}

// Notes when its object's IK pass and its camera's pass reach it.
class PoseProbe : public Component {
public:
    void LateUpdate() override { calls().push_back("late"); }
    void OnAnimatorIK(int layer) override { calls().push_back("ik" + std::to_string(layer)); }
    void OnPreCull() override { calls().push_back("cull"); }
};
FURROW_COMPONENT(PoseProbe);

TEST_F(FramePhaseTest, TheIkPassRunsOnceAFrameBeforeTheCamerasWhicheverWasMadeFirst) {
    // The camera (and the render system) first, the animator after.
    GameObject* o = make("Farmer");
    o->add_component<Camera>();
    o->add_component<PoseProbe>();
    o->add_component<Animator>()->layer_count = 2;
    frames(2);
    EXPECT_THAT(calls(), ElementsAre("late", "ik0", "ik1", "cull", "late", "ik0", "ik1", "cull"));
    EXPECT_EQ(o->get_component<Animator>()->ik_passes(), 4);
}

} // namespace
} // namespace furrow::testing
