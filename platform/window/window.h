// The game's window: an SDL2 window with an OpenGL 3.3 core context, its
// events, full screen and buffer swaps. The only place (with the GL
// back-end) that knows SDL.
#pragma once

#include "platform/core/math.h"

#include <memory>
#include <string>
#include <vector>

namespace furrow {

struct WindowOptions {
    std::string title = "Furrow";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true; // pace frames to the display where it allows
};

class SdlInput;

enum class WindowFailure { none, no_display, no_gl };

// What happened since the last poll.
struct WindowEvents {
    bool quit = false;         // the window was closed
    bool focus_lost = false;   // the last focus change, when there was one
    bool focus_gained = false; //
    std::vector<Vec2> clicks;  // left-button presses, in drawable pixels from the top left
    std::vector<int> keys;     // SDL key codes pressed (F11 is handled here)
    // Every key that went down, by SDL's name for it ("Z", "Delete", "F5", "Ctrl+Z" with Ctrl
    // held), whoever else takes it, and the mouse and modifiers as the poll left them: for the
    // level editor.
    std::vector<std::string> key_names;
    std::vector<Vec2> left_presses; // every left-button press, whoever else takes it
    std::string text;               // what was typed, as UTF-8 (SDL's text input)
    Vec2 mouse;
    bool left_held = false;
    bool ctrl = false;
    bool shift = false;
    void clear() {
        quit = focus_lost = focus_gained = false;
        clicks.clear();
        keys.clear();
        key_names.clear();
        left_presses.clear();
        text.clear();
    }
};

class Window {
public:
    // Opens the window and makes its GL context current. Null when there is
    // no display or no OpenGL 3.3 core context; `failure` says which and
    // `error` says it in a line.
    static std::unique_ptr<Window> open(const WindowOptions& options, WindowFailure& failure,
                                        std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void poll(WindowEvents& events);
    // The player's devices read from the same events (not owned; null: clicks only). It takes
    // the keys, mouse, fingers and controllers; F11 stays the window's.
    void set_input(SdlInput* input) { input_ = input; }
    void swap();

    // The drawable's size in pixels.
    int width() const;
    int height() const;
    // True when swaps wait for the display; false when the driver refused a
    // swap interval, and the caller paces frames itself.
    bool paced_by_display() const { return vsync_; }
    bool fullscreen() const { return fullscreen_; }
    void set_fullscreen(bool on);
    std::string gl_version() const;

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool vsync_ = false;
    bool fullscreen_ = false;
    int windowed_x_ = 0, windowed_y_ = 0, windowed_w_ = 0, windowed_h_ = 0; // before F11
    SdlInput* input_ = nullptr;
};

} // namespace furrow
