// Input sources feed the virtual axes, buttons and keys at the start of a frame.
#include "platform/input/input.h"
#include "tests/support/engine_fixture.h"

#include <vector>

namespace furrow::testing {
namespace {

// Notes what Input says in Update.
class InputReader : public Component {
public:
    std::vector<float> horizontal;
    std::vector<bool> jump_down;
    std::vector<bool> jump_held;
    void Update() override {
        Input& input = Input::of(engine());
        horizontal.push_back(input.axis("Horizontal"));
        jump_down.push_back(input.button_down("Jump"));
        jump_held.push_back(input.button("Jump"));
    }
};
FURROW_COMPONENT(InputReader);

TEST(InputSourceTest, QueuedChangesReachUpdateInTheNextFrameBesideDirectSettings) {
    reset_shared_state();
    Engine engine;
    auto* reader = engine.create_object("Reader")->add_component<InputReader>();
    Input& input = Input::of(engine);
    QueuedInputSource queued;
    input.add_source(&queued);

    queued.queue_axis("Horizontal", -1);
    queued.queue_button("Jump", true);
    EXPECT_FALSE(input.button("Jump")) << "nothing before the frame starts";
    engine.step();
    queued.queue_button("Jump", false);
    engine.step();
    // A play script sets Input directly between frames; it still counts.
    input.set_button("Jump", true);
    input.set_axis("Horizontal", 0.5f);
    engine.step();
    EXPECT_EQ(reader->horizontal, (std::vector<float>{-1, -1, 0.5f}));
    EXPECT_EQ(reader->jump_down, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(reader->jump_held, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(queued.pending(), 0u);

    input.remove_source(&queued);
    queued.queue_axis("Horizontal", 1);
    engine.step();
    EXPECT_FLOAT_EQ(reader->horizontal.back(), 0.5f) << "a removed source feeds nothing";
}

} // namespace
} // namespace furrow::testing
