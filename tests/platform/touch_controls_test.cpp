// On-screen stick, look pad and buttons feeding the virtual input.
#include "platform/ui/touch_controls.h"

#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

#include <cmath>

namespace furrow::testing {
namespace {

// Plays fingers on the on-screen controls and reads the outcome back from the engine's Input,
// where axes, buttons and keys can also be written by other feeds. Some tests call a control's own
// pointer or press methods; those built on a canvas send screen points through TouchPointers,
// which picks the control under each finger. The controls write to Input at once, while down edges
// and look deltas expire with the frame, so it matters where a test runs frames. A control must
// also undo what it wrote when it is released, and leave alone what another feed wrote.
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
    // The axis is the drag from the press point divided by the range, limited on each axis alone.
    // From (100, 100), x 150 gives 50 / 100 = 0.5 and y -500 gives -6, cut to -1. The corner case
    // (150, 150) gives 1 on both axes, not the 0.71 of a round limit.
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
    // A stick at rest must not write its own zero each frame, or it would wipe out the 0.7 here.
    frames(3);
    EXPECT_EQ(input().axis("Horizontal"), 0.7f);
    stick->pointer_drag({500, 0}); // not pressed: nothing
    EXPECT_EQ(input().axis("Horizontal"), 0.7f);

    stick->pointer_down({0, 0});
    stick->pointer_drag({0, 400});
    EXPECT_EQ(input().axis("Vertical"), 1);
    // No pointer_up follows a hidden stick, so hiding has to do the release itself; otherwise the
    // axis would stay at 1.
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
    // Horizontally (4 + 6) * 0.5 = 5, vertically (-2 + 0) * 0.5 = -1. Each drag counts from the
    // previous finger position, and the sum waits for the frame.
    EXPECT_EQ(input().axis("Mouse X"), 5);
    EXPECT_EQ(input().axis("Mouse Y"), -1);

    // Reads the axis from inside the frame, since by the time frames(1) returns the delta is
    // already gone. The -99 marks an Update that never ran.
    struct Reader : Component {
        float seen = -99;
        void Update() override { seen = Input::of(engine()).axis("Mouse X"); }
    };
    auto* reader = make("Reader")->add_component<Reader>();
    frames(1);
    EXPECT_EQ(reader->seen, 5);
    // The delta outlives the Update of that frame and is cleared before the frame ends, so scripts
    // see it once.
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
    // Only a key name is set here, so a button can feed a key without feeding a named button.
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
    // Disabling a held button lets go of its key, as hiding does for the stick.
    run->set_enabled(false);
    EXPECT_FALSE(input().key("LeftShift"));
}

// A canvas of one screen pixel per unit, with controls at known places (1280x720 screen).
class PointerTest : public TouchControlsTest {
protected:
    void SetUp() override {
        RenderSystem::of(engine).screen_size = {1280, 720};
        canvas = make("Canvas");
        canvas->add_component<RectTransform>();
        canvas->add_component<CanvasScaler>()->ui_scale_mode = ScaleMode::constant_pixel_size;
        canvas->add_component<Canvas>();
    }
    // A control with an image that catches presses, its centre at `centre` (from the top left).
    template <class T> T* place(const char* name, Vec2 centre, Vec2 size = {100, 100}) {
        GameObject* o = make(name, canvas);
        auto* rect = o->add_component<RectTransform>();
        // Both anchors sit on the canvas's top left corner, where y grows upwards, so the distance
        // from the top is negated: a centre of (100, 620) is stored as (100, -620). With the
        // anchors on one point, size_delta is the full size.
        rect->anchor_min = rect->anchor_max = {0, 1};
        rect->anchored_position = {centre.x, -centre.y};
        rect->size_delta = size;
        o->add_component<Image>();
        return o->add_component<T>();
    }
    GameObject* canvas = nullptr;
    TouchPointers pointers{engine};
};

TEST_F(PointerTest, EachFingerHoldsItsOwnControlAndElsewhereIsAPress) {
    auto* stick = place<TouchStick>("Stick", {100, 620});
    auto* gas = place<TouchButton>("Gas", {1180, 620});
    gas->button_name = "Gas";
    auto* play = place<Button>("Play", {640, 100});
    int clicks = 0;
    play->on_click.add_listener([&] { ++clicks; });
    std::vector<std::string> pressed;
    // Collects only what TouchPointers reports as a press; the stick and the gas button are held
    // by their fingers and must not turn up in this list.
    pointers.on_press = [&](const GameObject& b) { pressed.push_back(b.path()); };
    frames(1);

    pointers.down(1, {100, 620});
    pointers.down(2, {1180, 620});
    pointers.move(1, {150, 620});
    EXPECT_TRUE(stick->held());
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0.5f);
    EXPECT_TRUE(input().button("Gas"));
    // Gas covers x 1130 to 1230, so this point is well outside it. The finger stays bound to the
    // control it landed on until it goes up.
    pointers.move(2, {600, 300}); // a finger that slides off keeps what it holds
    EXPECT_TRUE(input().button("Gas"));
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0.5f) << "one finger's moves leave the other's";
    pointers.up(2);
    EXPECT_FALSE(input().button("Gas"));
    EXPECT_TRUE(stick->held());

    const UiHit hit = pointers.down(3, {640, 100});
    pointers.up(3);
    EXPECT_TRUE(hit.pressed);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pressed, std::vector<std::string>{"/Canvas/Play"});
    // Fingers 2 and 3 are up again, which leaves finger 1 on the stick.
    EXPECT_EQ(pointers.held(), 1u);
    pointers.release_all();
    EXPECT_FALSE(stick->held());
    EXPECT_EQ(input().axis("Horizontal"), 0);
}

TEST_F(PointerTest, SteeringWheelTurnsWithTheFingerAndComesBack) {
    auto* wheel = place<TouchSteeringWheel>("Wheel", {640, 360}, {200, 200});
    wheel->max_angle = 180;
    wheel->return_speed = 360;
    frames(1);
    struct Case {
        Vec2 finger;
        float axis;
    };
    // From the top, clockwise to full lock (the finger may go on; the wheel stops), then back.
    // Its picture turns with it: clockwise as seen.
    auto drawn_turn = [&] {
        // The wheel is the one image on the canvas, so it is item 0 of a freshly built list.
        UiList list;
        UiSystem::of(engine).build(list);
        return list.items.at(0).rotation;
    };
    pointers.down(1, {640, 260});
    // The turn adds up from the change in finger angle at each move and is limited at each step.
    // Top to right is 90 of 180 degrees, 0.5; the bottom is 1; the left would be 270 but stays at
    // 180. Going back to the bottom takes 90 off the limited value, giving 0.5, so the top ends at
    // -90 degrees, -0.5, rather than at 0.
    for (const Case c : {Case{{740, 360}, 0.5f}, Case{{640, 460}, 1}, Case{{540, 360}, 1},
                         Case{{640, 460}, 0.5f}, Case{{740, 360}, 0}, Case{{640, 260}, -0.5f}}) {
        SCOPED_TRACE(c.finger.x);
        pointers.move(1, c.finger);
        EXPECT_NEAR(input().axis("Horizontal"), c.axis, 1e-4);
        // The drawn rotation runs against the axis, so the two cancel. The remainder drops whole
        // turns, which makes 180 and -180 count as the same picture.
        EXPECT_NEAR(std::remainder(drawn_turn() + c.axis * 180, 360.0f), 0,
                    1e-2); // half a turn either way
    }
    pointers.up(1);
    // The wheel was left at -90 degrees, and a quarter of a second at 360 a second covers 90. The
    // two frames after this bring it to exactly zero.
    seconds(0.25); // back at 360 degrees a second: half way
    EXPECT_NEAR(input().axis("Horizontal"), 0, 0.02);
    frames(2);
    EXPECT_EQ(wheel->angle(), 0);
    EXPECT_EQ(drawn_turn(), 0);
    input().set_axis("Horizontal", 0.3f); // the keys steer while nobody holds the wheel
    frames(5);
    EXPECT_EQ(input().axis("Horizontal"), 0.3f);
    EXPECT_NEAR(std::remainder(drawn_turn() + 0.3f * 180, 360.0f), 0, 1e-2)
        << "the picture turns with the keys";
    EXPECT_EQ(wheel->angle(), 0) << "the wheel itself is not held";
}

TEST_F(TouchControlsTest, KeyShortcutPressesTheFirstButtonThatCanTakeIt) {
    auto* keys = make_with<KeyShortcut>("Keys");
    keys->key = "Escape";
    int presses[3] = {0, 0, 0};
    // The order in which the buttons are added is the order in which the shortcut tries them: B0
    // is hidden, B1 is not interactable, so B2 gets the press.
    for (int i = 0; i < 3; ++i) {
        auto* b = make_with<Button>("B" + std::to_string(i));
        // The index is captured by value because the listener runs long after this loop variable
        // is gone.
        b->on_click.add_listener([&presses, i] { ++presses[i]; });
        keys->buttons.emplace_back(&b->game_object());
    }
    engine.find("/B0")->set_active(false);
    engine.find("/B1")->get_component<Button>()->interactable = false;
    frames(1);
    input().set_key("Escape", true);
    frames(3); // held: one press, on the way down
    input().set_key("Escape", false);
    frames(1);
    EXPECT_EQ(presses[0], 0);
    EXPECT_EQ(presses[1], 0);
    EXPECT_EQ(presses[2], 1);
}

} // namespace
} // namespace furrow::testing
