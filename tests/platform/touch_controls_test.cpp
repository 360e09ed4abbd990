// On-screen stick, look pad and buttons feeding the virtual input.
#include "platform/ui/touch_controls.h"

#include "platform/input/input.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

class TouchControlsTest : public EngineTest {
protected:
    Input& input() { return Input::of(engine); }
};

TEST_F(TouchControlsTest, StickDeflectsEachAxisUpToExactlyOne) {
    auto* stick = make_with<TouchStick>("Stick");
    stick->movement_range = 100;
    struct Case {
        Vec2 finger;
        Vec2 axes;
    };
    for (const Case c : {Case{{150, 100}, {0.5f, 0}}, Case{{300, 100}, {1, 0}},
                         Case{{100, -500}, {0, -1}}, Case{{250, 250}, {1, 1}}}) {
        SCOPED_TRACE(c.finger.x);
        stick->pointer_down({100, 100});
        EXPECT_EQ(input().axis("Horizontal"), 0);
        stick->pointer_drag(c.finger);
        EXPECT_EQ(input().axis("Horizontal"), c.axes.x);
        EXPECT_EQ(input().axis("Vertical"), c.axes.y);
        stick->pointer_up();
        EXPECT_EQ(input().axis("Horizontal"), 0);
        EXPECT_EQ(input().axis("Vertical"), 0);
    }
}

TEST_F(TouchControlsTest, StickLeavesOtherFeedsAloneAndLetsGoWhenHidden) {
    auto* stick = make_with<TouchStick>("Stick");
    frames(1);
    input().set_axis("Horizontal", 0.7f); // a script or keyboard
    frames(3);
    EXPECT_EQ(input().axis("Horizontal"), 0.7f);
    stick->pointer_drag({500, 0}); // not pressed: nothing
    EXPECT_EQ(input().axis("Horizontal"), 0.7f);

    stick->pointer_down({0, 0});
    stick->pointer_drag({0, 400});
    EXPECT_EQ(input().axis("Vertical"), 1);
    stick->game_object().set_active(false);
    EXPECT_FALSE(stick->held());
    EXPECT_EQ(input().axis("Vertical"), 0);
    stick->pointer_down({0, 0}); // hidden sticks take no touches
    EXPECT_FALSE(stick->held());
}

TEST_F(TouchControlsTest, LookDragIsADeltaForOneFrame) {
    auto* pad = make_with<TouchLookPad>("Look");
    pad->sensitivity = 0.5f;
    frames(1);
    pad->pointer_down({10, 10});
    pad->pointer_drag({14, 8});
    pad->pointer_drag({20, 8}); // two drags before the frame add up
    EXPECT_EQ(input().axis("Mouse X"), 5);
    EXPECT_EQ(input().axis("Mouse Y"), -1);

    struct Reader : Component {
        float seen = -99;
        void Update() override { seen = Input::of(engine()).axis("Mouse X"); }
    };
    auto* reader = make("Reader")->add_component<Reader>();
    frames(1);
    EXPECT_EQ(reader->seen, 5);
    EXPECT_EQ(input().axis("Mouse X"), 0);
    frames(1);
    EXPECT_EQ(reader->seen, 0);

    // A value it did not write is not its to clear.
    input().set_axis("Mouse X", 2);
    frames(1);
    EXPECT_EQ(input().axis("Mouse X"), 2);
}

TEST_F(TouchControlsTest, ButtonsFeedNamedButtonsAndKeys) {
    auto* jump = make_with<TouchButton>("Jump");
    jump->button_name = "Jump";
    jump->key_name = "Space";
    auto* run = make_with<TouchButton>("Run");
    run->key_name = "LeftShift";
    frames(1);

    jump->press();
    run->press();
    EXPECT_TRUE(input().button_down("Jump"));
    EXPECT_TRUE(input().key_down("Space"));
    EXPECT_TRUE(input().key("LeftShift"));
    frames(1);
    EXPECT_FALSE(input().button_down("Jump")) << "went down in the last frame only";
    EXPECT_TRUE(input().button("Jump"));
    jump->press(); // still held: no second press
    EXPECT_FALSE(input().key_down("Space"));

    jump->release();
    EXPECT_TRUE(input().key_up("Space"));
    run->set_enabled(false);
    EXPECT_FALSE(input().key("LeftShift"));
}

} // namespace
} // namespace furrow::testing
