// The keyboard: keys by name feed what they are bound to, rebinding swaps or refuses, and a
// capture takes the next key for the settings without it doing anything else.
#include "platform/input/keyboard.h"

#include "platform/input/input.h"
#include "tests/support/engine_fixture.h"

#include <string>

namespace furrow::testing {
namespace {

// The tests press keys by name, step the engine, and read the result from Input as game code
// would. A press waits for the start of the next frame, so each change needs an engine.step()
// before it shows, while bind() works at once. Both references belong to the same engine, which is
// how the keyboard's output reaches the Input that is checked.
class KeyboardTest : public EngineTest {
protected:
    Keyboard& keyboard = Keyboard::of(engine);
    Input& input = Input::of(engine);
};

TEST_F(KeyboardTest, KeysFeedTheirActionsAndTheKeptKeysBesideThem) {
    keyboard.press("W", true);
    EXPECT_EQ(input.axis("Vertical"), 0) << "nothing before the frame starts";
    engine.step();
    EXPECT_EQ(input.axis("Vertical"), 1);
    keyboard.press("Up", true); // the arrow beside it
    // Letting go of one key must not zero the axis while another key for the same direction is
    // held.
    keyboard.press("W", false);
    engine.step();
    EXPECT_EQ(input.axis("Vertical"), 1) << "Up still held";
    keyboard.press("Down", true);
    // Up gives 1 and Down gives -1, and the axis is their sum.
    engine.step();
    EXPECT_EQ(input.axis("Vertical"), 0) << "forward and back cancel";
    keyboard.press("Up", false);
    keyboard.press("Down", false);
    keyboard.press("A", true);
    engine.step();
    EXPECT_EQ(input.axis("Vertical"), 0);
    EXPECT_EQ(input.axis("Horizontal"), -1);
    keyboard.press("A", false);

    // A script's axis stays while no key changes.
    engine.step();
    // The release of A was delivered by the step before, so no key changes in the coming frame.
    // Writing the axis in every frame would overwrite this 0.5 with 0.
    input.set_axis("Horizontal", 0.5f);
    engine.step();
    EXPECT_EQ(input.axis("Horizontal"), 0.5f);

    keyboard.press("Space", true);
    keyboard.press("H", true);
    keyboard.press("P", true);
    engine.step();
    // One physical key feeds several outputs: Space is seen as a key, as Jump and as Handbrake.
    EXPECT_TRUE(input.key("Space"));
    EXPECT_TRUE(input.button("Jump"));
    EXPECT_TRUE(input.button("Handbrake"));
    EXPECT_TRUE(input.button("Horn"));
    EXPECT_TRUE(input.key("Escape")) << "P pauses";
    keyboard.press("Space", false);
    keyboard.press("H", false);
    engine.step();
    EXPECT_FALSE(input.key("Space"));
    EXPECT_FALSE(input.button("Handbrake"));
    EXPECT_FALSE(input.button("Horn"));
    keyboard.press("Q", true); // bound to nothing
    // A name the keyboard does not know has to be accepted without disturbing the keys pressed
    // around it.
    keyboard.press("NoSuchKey", true);
    keyboard.press("F1", true);
    engine.step();
    // F1 reaches Input under its own name.
    EXPECT_TRUE(input.key("F1"));
}

TEST_F(KeyboardTest, BindingSwapsOrRefusesAndSaysWhich) {
    using Outcome = Keyboard::Rebound::Outcome;
    struct Case {
        KeyAction action;
        const char* key;
        Outcome outcome;
        const char* message;
        const char* action_key_after; // the action's key afterwards
    };
    // The cases share one keyboard and run in order, each starting from the bindings the last one
    // left. Horn takes J, then view takes J and hands horn its old C; later forward takes
    // LeftShift and run receives W. Refused cases leave the action's key as it was.
    const Case cases[] = {
        {KeyAction::horn, "J", Outcome::bound, "Horn now on J", "J"},
        {KeyAction::horn, "J", Outcome::unchanged, "Horn stays on J", "J"},
        {KeyAction::view, "J", Outcome::swapped, "Chase or cab view now on J, Horn moved to C",
         "J"},
        {KeyAction::run, "Escape", Outcome::refused,
         "Escape always pauses and backs out; Run stays on Left Shift", "LeftShift"},
        {KeyAction::jump, "Up", Outcome::refused,
         "Up always moves forward; Jump, handbrake stays on Space", "Space"},
        {KeyAction::jump, "F11", Outcome::refused,
         "F11 always switches full screen; Jump, handbrake stays on Space", "Space"},
        {KeyAction::map, "Scroll", Outcome::refused, "This key cannot be used; Minimap stays on M",
         "M"},
        {KeyAction::forward, "LeftShift", Outcome::swapped,
         "Forward, throttle now on Left Shift, Run moved to W", "LeftShift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Keyboard::Rebound r = keyboard.bind(c.action, c.key);
        EXPECT_EQ(r.outcome, c.outcome);
        // The message is compared in full because it has to name the action that lost its key, or
        // the reason for the refusal.
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(keyboard.key_of(c.action), c.action_key_after);
    }
    // A swap gives the displaced action the key that the other one just gave up, so no action is
    // left without a key.
    EXPECT_EQ(keyboard.key_of(KeyAction::horn), "C");
    EXPECT_EQ(keyboard.key_of(KeyAction::run), "W");
    // Every action still has a key of its own.
    for (const KeyActionInfo& a : key_actions())
        for (const KeyActionInfo& b : key_actions()) {
            // Skips comparing an action with itself, which would always be equal.
            if (a.action != b.action) {
                EXPECT_NE(keyboard.key_of(a.action), keyboard.key_of(b.action));
            }
        }

    // Runs after several swaps, so it shows that every action is put back, not only the last one
    // changed.
    keyboard.bind_defaults();
    for (const KeyActionInfo& a : key_actions())
        EXPECT_EQ(keyboard.key_of(a.action), a.default_key);
}

TEST_F(KeyboardTest, RebindingLetsGoOfWhatTheHeldKeysDid) {
    keyboard.press("W", true);
    keyboard.press("H", true);
    engine.step();
    ASSERT_EQ(input.axis("Vertical"), 1);
    ASSERT_TRUE(input.button("Horn"));
    // Both keys are down while their meanings are exchanged. The axis and the button are released
    // inside bind(), before any step, since otherwise the old actions would stay on with no key to
    // end them.
    keyboard.bind(KeyAction::forward, "H"); // W now on the horn, H forward
    EXPECT_EQ(input.axis("Vertical"), 0);
    EXPECT_FALSE(input.button("Horn"));
    keyboard.press("W", false); // their releases change nothing
    keyboard.press("H", false);
    engine.step();
    EXPECT_EQ(input.axis("Vertical"), 0);
    EXPECT_FALSE(input.button("Horn"));
    // Only a fresh press uses the new binding: W now sounds the horn.
    keyboard.press("W", true);
    engine.step();
    EXPECT_TRUE(input.button("Horn"));
}

TEST_F(KeyboardTest, ACaptureTakesTheNextKeyAndItsReleaseOnly) {
    keyboard.start_capture();
    // Escape can be captured although bind() refuses it for other actions; capturing only reports
    // the key, and bind() decides whether it may be used.
    keyboard.press("Escape", true);
    engine.step();
    EXPECT_FALSE(input.key("Escape")) << "the captured key does nothing";
    EXPECT_FALSE(keyboard.capturing());
    EXPECT_EQ(keyboard.take_captured(), "Escape");
    // Reading the captured key empties it, so a caller polling in every frame handles it once.
    EXPECT_EQ(keyboard.take_captured(), std::nullopt) << "taken once";
    // The release belongs to the captured press and is taken with it; after that Escape works as
    // usual.
    keyboard.press("Escape", false);
    engine.step();
    keyboard.press("Escape", true); // the next press is the game's again
    engine.step();
    EXPECT_TRUE(input.key("Escape"));

    keyboard.start_capture();
    // Stopping before any key arrives leaves nothing to take, and the next key goes to the game.
    keyboard.stop_capture();
    keyboard.press("H", true);
    engine.step();
    EXPECT_TRUE(input.button("Horn")) << "a stopped capture takes nothing";
    EXPECT_EQ(keyboard.take_captured(), std::nullopt);
}

TEST_F(KeyboardTest, TheControlsListNamesTheKeysInForce) {
    auto keys_for = [&](const std::string& action) {
        for (const auto& [keys, what] : keyboard.help_rows())
            if (what == action) return keys;
        // Returned when no row has the wanted text, so a renamed action shows up as a clear
        // mismatch.
        return std::string("(none)");
    };
    // The key that can be rebound comes first and the fixed one after it.
    EXPECT_EQ(keys_for("walk forward, throttle"), "W / Up");
    EXPECT_EQ(keys_for("walk back, brake"), "S / Down");
    EXPECT_EQ(keys_for("pause, or back"), "P / Escape");
    keyboard.bind(KeyAction::forward, "I");
    keyboard.bind(KeyAction::horn, "RightShift");
    // Only the first half follows the new binding; the arrow key is fixed and stays listed.
    EXPECT_EQ(keys_for("walk forward, throttle"), "I / Up");
    // The list shows a readable name with a space, not the name passed to bind().
    EXPECT_EQ(keys_for("horn"), "Right Shift");
}

TEST_F(KeyboardTest, TextsNameTheKeysBoundNow) {
    // Moves one action off its default, so a text filled in from the defaults would fail the first
    // case.
    keyboard.bind(KeyAction::back, "K");
    struct Case {
        const char* text;
        const char* shown;
    };
    // An unknown name, an unclosed brace and an empty pair are left exactly as written, so
    // ordinary text with braces survives.
    const Case cases[] = {
        {"{forward}/{back} drive", "W/K drive"},
        {"{run} runs, {pause} pauses", "Left Shift runs, P pauses"},
        {"{nothing} and {forward", "{nothing} and {forward"},
        {"no keys {}", "no keys {}"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboard.with_keys(c.text), c.shown) << c.text;
}

TEST(KeyboardKeys, CodesRoundTripAndStayInPlace) {
    // Goes from name to code and back for every key, which would fail if two keys shared a code.
    for (const KeyboardKey& k : keyboard_keys())
        EXPECT_EQ(keyboard_key_of_code(keyboard_key_code(k.name))->name, k.name);
    // Stored bindings name keys by these codes: the list only grows at its end.
    EXPECT_EQ(keyboard_key_code("A"), 1);
    EXPECT_EQ(keyboard_key_code("J"), 10);
    EXPECT_EQ(keyboard_key_code("Space"), 37);
    // Zero is the code for no key, so real codes start at 1 and the last one equals the size of
    // the list.
    EXPECT_EQ(keyboard_key_code("nothing"), 0);
    EXPECT_EQ(keyboard_key_of_code(0), nullptr);
    EXPECT_EQ(keyboard_key_of_code(-3), nullptr);
    // One past the last code must give null like zero and negative codes do, so a stored number
    // that is out of range finds no key.
    EXPECT_EQ(keyboard_key_of_code(static_cast<int>(keyboard_keys().size()) + 1), nullptr);
}

} // namespace
} // namespace furrow::testing
