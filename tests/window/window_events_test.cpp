// The window's own events as the game sees them: losing focus pauses the
// application and regaining it resumes, F11 switches full screen on and off.
// The events are pushed into SDL's queue as the display would send them.
#include "app/runner.h"
#include "app/window/window_frontend.h"
#include "platform/core/engine.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>

namespace furrow::testing {
namespace {

void push_window_event(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(what);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(WindowEvents, LosingFocusPausesTheApplicationAndRegainingItResumes) {
    Engine engine;
    RunnerOptions options;
    options.window = true;
    options.fps_given = true;
    options.script = "focus.play"; // a run that watches the window, not the game's own loop
    auto frontend = make_window_frontend();
    std::ostringstream err;
    ASSERT_FALSE(frontend->open(engine, options, err)) << err.str();
    engine.run_frames(2); // what the display sent on opening is read first
    const bool before = engine.application_paused();
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    engine.run_frames(1);
    EXPECT_TRUE(engine.application_paused());
    engine.run_frames(3);
    EXPECT_TRUE(engine.application_paused()) << "stays paused until the focus returns";
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    engine.run_frames(1);
    EXPECT_FALSE(engine.application_paused());
    EXPECT_FALSE(before);
    frontend->close(engine);
}

TEST(WindowEvents, F11TogglesFullScreen) {
    WindowFailure failure;
    std::string error;
    WindowOptions options;
    options.width = 800; // smaller than any test display, so full screen is another size
    options.height = 600;
    auto window = Window::open(options, failure, error);
    ASSERT_TRUE(window) << error;
    WindowEvents events;
    window->poll(events);
    ASSERT_FALSE(window->fullscreen());
    const int width = window->width(), height = window->height();
    push_key(SDLK_F11);
    push_key(SDLK_a);
    events.clear();
    window->poll(events);
    EXPECT_TRUE(window->fullscreen());
    // F11 is the window's own; other keys go on to the game.
    EXPECT_EQ(events.keys, std::vector<int>{SDLK_a});
    push_key(SDLK_F11);
    events.clear();
    window->poll(events);
    EXPECT_FALSE(window->fullscreen());
    // Back to the window it was, not a desktop-sized drawable cropped by it.
    EXPECT_EQ(window->width(), width);
    EXPECT_EQ(window->height(), height);
}

} // namespace
} // namespace furrow::testing
