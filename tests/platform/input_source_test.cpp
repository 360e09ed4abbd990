// Input sources feed the virtual axes, buttons and keys at the start of a frame.
#include "platform/input/input.h"
#include "tests/support/engine_fixture.h"

#include <string>
#include <vector>

namespace furrow::testing {
namespace {

// A source as a device is: changes queued now reach Input at the start of the next
// frame, in the order queued.
class QueuedInputSource : public InputSource {
public:
    void queue_axis(std::string_view name, float value) {
        queue_.push_back({false, std::string(name), value});
    }
    void queue_button(std::string_view name, bool held) {
        queue_.push_back({true, std::string(name), held ? 1.0f : 0.0f});
    }
    std::size_t pending() const { return queue_.size(); }
    void poll(Input& input) override {
        for (const Change& c : queue_)
            c.button ? input.set_button(c.name, c.value != 0) : input.set_axis(c.name, c.value);
        queue_.clear();
    }

private:
    struct Change {
        bool button;
        std::string name;
        float value;
    };
    std::vector<Change> queue_;
};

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
