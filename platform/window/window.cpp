#include "platform/window/window.h"

#include "platform/window/sdl_input.h"

#include "platform/window/gl_api.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdlib>
#include <cstring>

namespace furrow {
namespace {

// Mesa's driver (a *_dri.so opened by libGL) stays loaded until the process
// ends: unloaded at context teardown, what it leaves would reach the leak
// checker as frames of no module, which no suppression can name.
void keep_gl_driver_loaded() {
#ifndef __EMSCRIPTEN__
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            const std::size_t n = name ? std::strlen(name) : 0;
            if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0)
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

// Mesa's software rasteriser mallocs and frees tens of megabytes a frame
// (each pass's binned triangles in 64 KB blocks, a vertex buffer for every
// instance drawn). With glibc's default thresholds a free that reached the
// top of the heap gave the memory back to the system, and the next frame
// faulted every page in again: a story field frame took about 1.4 times as
// long. The heap keeps what it has instead, and buffers of up to a few
// megabytes (instance data, UI vertices) come from it rather than from a
// fresh mapping each time.
void keep_freed_memory() {
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
}

} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Window> Window::open(const WindowOptions& options, WindowFailure& failure,
                                     std::string& error) {
    failure = WindowFailure::none;
    // Without a display SDL's X11 driver fails to start; say so plainly rather
    // than passing on SDL's wording.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
#ifdef __EMSCRIPTEN__
    // The page's canvas is the display.
    display = "canvas";
#endif
    if ((!display || !*display) && (!wayland || !*wayland) && (!driver || !*driver)) {
        failure = WindowFailure::no_display;
        error = "no display to open a window on (DISPLAY is not set)";
        return nullptr;
    }
    keep_freed_memory();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Focus loss pauses the game; it must not also minimise a full-screen window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure = WindowFailure::no_display;
        error = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    w->impl_ = std::make_unique<Impl>();
#ifdef __EMSCRIPTEN__
    // WebGL 2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    w->impl_->window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options.width, options.height, flags);
    if (!w->impl_->window) {
        failure = WindowFailure::no_gl;
        error = std::string("cannot open an OpenGL window (") + SDL_GetError() + ")";
        return nullptr;
    }
    w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
    if (!w->impl_->context) {
        failure = WindowFailure::no_gl;
        error =
            std::string("this display offers no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return nullptr;
    }
#ifndef __EMSCRIPTEN__
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        failure = WindowFailure::no_gl;
        error =
            "this display's OpenGL is too old: 3.3 core is needed, it offers " + w->gl_version();
        return nullptr;
    }
#endif
    keep_gl_driver_loaded();
    w->vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    return w;
}

Window::~Window() = default;

void Window::poll(WindowEvents& events) {
    SDL_Event e;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    SDL_GL_GetDrawableSize(impl_->window, &dw, &dh);
    const float sx = w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1;
    const float sy = h > 0 ? static_cast<float>(dh) / static_cast<float>(h) : 1;
    while (SDL_PollEvent(&e)) {
        const bool f11 = e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11;
        if (e.type == SDL_KEYDOWN && !e.key.repeat)
            events.key_names.push_back(std::string((e.key.keysym.mod & KMOD_CTRL) ? "Ctrl+" : "") +
                                       SDL_GetKeyName(e.key.keysym.sym));
        if (e.type == SDL_TEXTINPUT) events.text += e.text.text;
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
            e.button.which != SDL_TOUCH_MOUSEID)
            events.left_presses.push_back(
                {static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
        if (input_ && !f11 && input_->handle(e, sx, sy)) continue;
        switch (e.type) {
        case SDL_QUIT:
            events.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) events.quit = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                events.focus_lost = true;
                events.focus_gained = false;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                events.focus_gained = true;
                events.focus_lost = false;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT)
                events.clicks.push_back(
                    {static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy});
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11)
                set_fullscreen(!fullscreen_);
            else
                events.keys.push_back(e.key.keysym.sym);
            break;
        default:
            break;
        }
    }
    int mx = 0, my = 0;
    const Uint32 buttons = SDL_GetMouseState(&mx, &my);
    events.mouse = {static_cast<float>(mx) * sx, static_cast<float>(my) * sy};
    events.left_held = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    const SDL_Keymod mods = SDL_GetModState();
    events.ctrl = (mods & KMOD_CTRL) != 0;
    events.shift = (mods & KMOD_SHIFT) != 0;
}

void Window::swap() {
    SDL_GL_SwapWindow(impl_->window);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

void Window::set_fullscreen(bool on) {
    if (on == fullscreen_) return;
    SDL_Window* w = impl_->window;
    if (on) {
        SDL_GetWindowPosition(w, &windowed_x_, &windowed_y_);
        SDL_GetWindowSize(w, &windowed_w_, &windowed_h_);
    }
    if (SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
    // Back in a window: the size and place it had, so the picture is not left cropped to
    // the desktop's size until the player resizes it.
    if (!on && windowed_w_ > 0 && windowed_h_ > 0) {
        SDL_SetWindowSize(w, windowed_w_, windowed_h_);
        SDL_SetWindowPosition(w, windowed_x_, windowed_y_);
    }
}

std::string Window::gl_version() const {
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v ? v : "no version";
}

} // namespace furrow
