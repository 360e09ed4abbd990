// The window's keyboard: SDL's keys reach the keyboard by name and do what they are bound to,
// and F1's list names the keys in force.
#include "app/window/controls_help.h"
#include "platform/input/input.h"
#include "platform/input/keyboard.h"
#include "platform/render/render.h"
#include "platform/window/sdl_input.h"
#include "tests/support/engine_fixture.h"

#include <SDL.h>

#include <algorithm>

namespace furrow::testing {
namespace {

class SdlKeyboard : public EngineTest {
protected:
    void SetUp() override {
        input = std::make_unique<SdlInput>(engine);
        Input::of(engine).add_source(input.get());
    }
    void TearDown() override {
        // Input was given a bare pointer, so the source is taken off its list before reset()
        // destroys it.
        Input::of(engine).remove_source(input.get());
        input.reset();
    }
    // Hands one key event straight to SdlInput, past SDL's queue, and steps one frame so the
    // checks that follow see its effect. Just the keycode is filled in; the scancode stays zero.
    // The event must be reported as handled.
    void key(SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        EXPECT_TRUE(input->handle(e));
        engine.step();
    }
    std::unique_ptr<SdlInput> input;
};

TEST_F(SdlKeyboard, KeysDoWhatTheyAreBoundTo) {
    Input& in = Input::of(engine);
    struct Case {
        SDL_Keycode sym;
        bool (*held)(Input&);
        const char* what;
    };
    // One frame has to be enough for the full effect: W must give exactly 1 on its axis, with no
    // ramp.
    const Case defaults[] = {
        {SDLK_w, [](Input& i) { return i.axis("Vertical") == 1; }, "W forward"},
        {SDLK_DOWN, [](Input& i) { return i.axis("Vertical") == -1; }, "Down back"},
        {SDLK_a, [](Input& i) { return i.axis("Horizontal") == -1; }, "A left"},
        {SDLK_SPACE, [](Input& i) { return i.button("Handbrake") && i.key("Space"); }, "Space"},
        {SDLK_LSHIFT, [](Input& i) { return i.key("LeftShift"); }, "Left Shift runs"},
        {SDLK_h, [](Input& i) { return i.button("Horn"); }, "H horn"},
        {SDLK_c, [](Input& i) { return i.button("View"); }, "C view"},
        {SDLK_r, [](Input& i) { return i.button("Reset"); }, "R reset"},
        {SDLK_m, [](Input& i) { return i.key("M"); }, "M minimap"},
        {SDLK_ESCAPE, [](Input& i) { return i.key("Escape"); }, "Escape pauses"},
        {SDLK_p, [](Input& i) { return i.key("Escape"); }, "P pauses"},
        {SDLK_F1, [](Input& i) { return i.key("F1"); }, "F1 help"},
    };
    for (const Case& c : defaults) {
        SCOPED_TRACE(c.what);
        // Each key is released before the next goes down, since some share a reading: W and Down
        // both move Vertical, and Escape and P both show as the key Escape.
        key(c.sym, true);
        EXPECT_TRUE(c.held(in));
        key(c.sym, false);
        EXPECT_FALSE(c.held(in));
    }

    // Forward on the keypad's 8, the horn on Right Shift.
    Keyboard::of(engine).bind(KeyAction::forward, "Keypad8");
    Keyboard::of(engine).bind(KeyAction::horn, "RightShift");
    // Binding replaces the default instead of adding to it, so W must now leave Vertical at 0.
    key(SDLK_w, true);
    EXPECT_EQ(in.axis("Vertical"), 0);
    key(SDLK_w, false);
    key(SDLK_KP_8, true);
    EXPECT_EQ(in.axis("Vertical"), 1);
    key(SDLK_KP_8, false);
    key(SDLK_RSHIFT, true);
    EXPECT_TRUE(in.button("Horn"));
    key(SDLK_RSHIFT, false);
    // H, the horn's default, must do nothing once Right Shift has taken its place.
    key(SDLK_h, true);
    EXPECT_FALSE(in.button("Horn"));
    key(SDLK_h, false);
}

TEST_F(SdlKeyboard, TheControlsListShowsTheBindingsInForce) {
    engine.system<ControlsHelpOverlay>();
    Keyboard::of(engine).bind(KeyAction::view, "V");
    key(SDLK_F1, true);
    ASSERT_TRUE(engine.system<ControlsHelpOverlay>().shown());
    // Compares an item's whole text, so a lone C is not found inside a longer line such as the
    // view's description. Items with no text are skipped.
    auto drawn = [&](std::string_view text) {
        const UiList& ui = RenderSystem::of(engine).ui_list();
        return std::any_of(ui.items.begin(), ui.items.end(),
                           [&](const UiItem& i) { return i.text && *i.text == text; });
    };
    EXPECT_TRUE(drawn("V"));
    EXPECT_TRUE(drawn("chase or cab view"));
    EXPECT_FALSE(drawn("C"));
    // Both default keys of one action stand in a single item, joined by a slash.
    EXPECT_TRUE(drawn("W / Up"));
    EXPECT_TRUE(drawn("walk forward, throttle"));
}

} // namespace
} // namespace furrow::testing
