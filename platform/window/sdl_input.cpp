/*
 * Turns SDL events into the game's input in two steps. handle() takes one event at a time: keys
 * and pointers go straight to Keyboard and TouchPointers, while controller buttons and the look
 * button are queued and mouse travel and wheel notches are summed. poll() then empties the queue
 * into Input, reads the sticks of the open controllers and writes the axes that changed. Both
 * steps share the map of open controllers, the sums and the record of last written axis values, so
 * events should be handled before the poll that is to show them.
 */
#include "platform/window/sdl_input.h"

#include "platform/core/log.h"
#include "platform/input/keyboard.h"
#include "platform/ui/layout.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

// Negative on purpose: finger_pointer() gives no negative number, so a finger and the mouse can be
// down together without sharing a pointer.
constexpr int mouse_pointer = -1;

// Fingers by SDL's id, kept clear of the mouse's.
int finger_pointer(SDL_FingerID id) {
    // Keeps the low 30 bits, so the result fits an int and lies in 0..1073741823 even when SDL's
    // signed 64-bit id is negative.
    return static_cast<int>(static_cast<std::uint64_t>(id) & 0x3fffffff);
}

} // namespace

SdlInput::SdlInput(Engine& engine) : engine_(engine), pointers_(engine) {
    Input::of(engine).set_keyboard(true);
    // Controllers plugged in before the start arrive as "added" events too.
    subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Not fatal: with no controller open, stick() gives 0 and the other devices still work. The
    // flag also tells the destructor whether there is a subsystem to quit.
    if (!subsystem_) log_info(std::string("game controllers are not read: ") + SDL_GetError());
}

SdlInput::~SdlInput() {
    // Controllers are closed before their subsystem quits, since quitting it first would leave
    // these handles dangling.
    for (auto& [id, controller] : controllers_)
        SDL_GameControllerClose(controller);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::queue(bool key, std::string_view name, bool held) {
    // The name is copied because the change waits until poll(), which may be after the caller's
    // view has ended.
    changes_.push_back({key, std::string(name), held});
}

// The keyboard's name of an SDL key, or "" for a key the game has no name for.
std::string_view SdlInput::key_name(int sym) {
    // The views returned point into static text, so they stay valid after the call.
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr std::string_view digits = "0123456789";
    // SDL's letter codes are the lowercase ASCII ones, so the distance from SDLK_a is the index:
    // SDLK_c gives 2, hence "C".
    if (sym >= SDLK_a && sym <= SDLK_z)
        return letters.substr(static_cast<std::size_t>(sym - SDLK_a), 1);
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return digits.substr(static_cast<std::size_t>(sym - SDLK_0), 1);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        static constexpr std::string_view f[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                 "F7", "F8", "F9", "F10", "F11", "F12"};
        return f[sym - SDLK_F1];
    }
    // SDL numbers the keypad 1 to 9 and then 0, so 0 falls outside this range and has its own case
    // below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
        static constexpr std::string_view kp[] = {"Keypad1", "Keypad2", "Keypad3",
                                                  "Keypad4", "Keypad5", "Keypad6",
                                                  "Keypad7", "Keypad8", "Keypad9"};
        return kp[sym - SDLK_KP_1];
    }
    switch (sym) {
    case SDLK_KP_0:
        return "Keypad0";
    case SDLK_SPACE:
        return "Space";
    case SDLK_LSHIFT:
        return "LeftShift";
    case SDLK_RSHIFT:
        return "RightShift";
    case SDLK_LCTRL:
        return "LeftCtrl";
    case SDLK_RCTRL:
        return "RightCtrl";
    case SDLK_LALT:
        return "LeftAlt";
    case SDLK_RALT:
        return "RightAlt";
    case SDLK_TAB:
        return "Tab";
    case SDLK_RETURN:
        return "Return";
    case SDLK_BACKSPACE:
        return "Backspace";
    case SDLK_UP:
        return "Up";
    case SDLK_DOWN:
        return "Down";
    case SDLK_LEFT:
        return "Left";
    case SDLK_RIGHT:
        return "Right";
    case SDLK_ESCAPE:
        return "Escape";
    case SDLK_INSERT:
        return "Insert";
    case SDLK_DELETE:
        return "Delete";
    case SDLK_HOME:
        return "Home";
    case SDLK_END:
        return "End";
    case SDLK_PAGEUP:
        return "PageUp";
    case SDLK_PAGEDOWN:
        return "PageDown";
    case SDLK_COMMA:
        return "Comma";
    case SDLK_PERIOD:
        return "Period";
    case SDLK_SLASH:
        return "Slash";
    case SDLK_SEMICOLON:
        return "Semicolon";
    case SDLK_QUOTE:
        return "Quote";
    case SDLK_LEFTBRACKET:
        return "LeftBracket";
    case SDLK_RIGHTBRACKET:
        return "RightBracket";
    case SDLK_BACKSLASH:
        return "Backslash";
    case SDLK_MINUS:
        return "Minus";
    case SDLK_EQUALS:
        return "Equals";
    case SDLK_BACKQUOTE:
        return "Backquote";
    default:
        return "";
    }
}

void SdlInput::key_event(int sym, bool down) {
    const std::string_view name = key_name(sym);
    // Goes to the keyboard at once rather than through the queue; a key without a name is dropped
    // here.
    if (!name.empty()) Keyboard::of(engine_).press(name, down);
}

void SdlInput::controller_button(int button, bool down) {
    // One button stands for a key and two buttons, and its release takes the same path, so
    // whatever the press set is let go again.
    if (button == SDL_CONTROLLER_BUTTON_A) {
        queue(true, input_names::jump_key, down);
        queue(false, input_names::jump_button, down);
        queue(false, "Handbrake", down);
    } else if (button == SDL_CONTROLLER_BUTTON_Y) {
        queue(false, input_names::reset_button, down);
    } else if (button == SDL_CONTROLLER_BUTTON_START) {
        queue(true, input_names::escape_key, down);
    }
}

bool SdlInput::handle(const SDL_Event& e, float sx, float sy) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A repeat changes nothing held, but still counts as handled so that the window does not
        // take it up.
        if (e.key.repeat) return true;
        key_event(e.key.keysym.sym, e.type == SDL_KEYDOWN);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return true; // the finger events say it
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Mouse positions come in window units; with a drawable twice the window's size, x = 100
        // becomes 200.
        const Vec2 p{static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy};
        if (e.button.button == SDL_BUTTON_LEFT) {
            if (down)
                pointers_.down(mouse_pointer, p);
            else
                pointers_.up(mouse_pointer);
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            looking_ = down;
            queue(false, input_names::look_button, down);
        }
        return true;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        // Movement is summed, as several motion events can arrive between two polls.
        if (looking_) {
            look_dx_ += static_cast<float>(e.motion.xrel) * sx;
            look_dy_ += static_cast<float>(e.motion.yrel) * sy;
        }
        if (e.motion.state & SDL_BUTTON_LMASK)
            pointers_.move(mouse_pointer, {static_cast<float>(e.motion.x) * sx,
                                           static_cast<float>(e.motion.y) * sy});
        return true;
    case SDL_MOUSEWHEEL:
        // A flipped wheel reports its notches with the opposite sign, so negating them gives the
        // same direction on either setting.
        wheel_ += static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y
                                                                                 : e.wheel.y);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so they are scaled by the screen
        // size and not by sx and sy: 0.5 on a screen 1280 wide is 640.
        const Vec2 screen = UiSystem::of(engine_).screen_size();
        const Vec2 p{e.tfinger.x * screen.x, e.tfinger.y * screen.y};
        const int id = finger_pointer(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
            pointers_.down(id, p);
        else if (e.type == SDL_FINGERMOTION)
            pointers_.move(id, p);
        else
            pointers_.up(id);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, but in the removal event it is the instance id, so the
        // map is keyed by the id asked for below.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            if (controllers_.contains(id)) {
                // Opening a controller twice only adds a reference in SDL; this gives back the
                // extra one and keeps the entry already held.
                SDL_GameControllerClose(c);
            } else {
                controllers_[id] = c;
                const char* name = SDL_GameControllerName(c);
                log_info(std::string("game controller connected: ") + (name ? name : "unnamed"));
            }
        }
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
            log_info("game controller disconnected");
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        controller_button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        return true; // read whole at the next poll
    default:
        // Leaves events such as quit, focus and typed text to the window.
        return false;
    }
}

// The strongest deflection of that axis on any controller, dead zone taken out, -1..1.
float SdlInput::stick(int controller_axis) const {
    float best = 0;
    for (const auto& [id, c] : controllers_) {
        const float raw = static_cast<float>(SDL_GameControllerGetAxis(
                              c, static_cast<SDL_GameControllerAxis>(controller_axis))) /
                          32767.0f;
        // SDL's range reaches -32768, which would come out slightly below -1.
        float v = std::clamp(raw, -1.0f, 1.0f);
        // What lies beyond the dead zone is stretched back to the full range, so the value starts
        // from 0 at its edge without a jump. With 0.15, a raw 0.575 gives 0.425 / 0.85 = 0.5.
        v = std::abs(v) < stick_dead_zone
                ? 0
                : std::copysign((std::abs(v) - stick_dead_zone) / (1 - stick_dead_zone), v);
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return best;
}

void SdlInput::write_axis(Input& input, std::string_view name, float value) {
    auto it = written_.find(name);
    // An axis not yet written counts as 0, so a stick at rest writes nothing at first.
    const float last = it == written_.end() ? 0.0f : it->second;
    if (value == last) return;
    written_[std::string(name)] = value;
    input.set_axis(name, value);
}

void SdlInput::poll(Input& input) {
    // Replayed in order, so a button pressed and released between two polls still reaches Input as
    // both changes.
    for (const Change& c : changes_)
        c.key ? input.set_key(c.name, c.held) : input.set_button(c.name, c.held);
    changes_.clear();

    // Stick up is SDL's negative y; the triggers run 0..1.
    const float pad_v =
        std::clamp(-stick(SDL_CONTROLLER_AXIS_LEFTY) + stick(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) -
                       stick(SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                   -1.0f, 1.0f);
    // The clamp above matters when stick and trigger add up: both at full give 2, written as 1,
    // while two full triggers cancel out.
    const float pad_h = stick(SDL_CONTROLLER_AXIS_LEFTX);
    // The keys' share is the keyboard's (Keyboard); these change only when a stick moves.
    write_axis(input, input_names::vertical, pad_v);
    write_axis(input, input_names::horizontal, pad_h);

    // Looking: this frame's mouse movement and right-stick deflection; screen y down is look down.
    const float look_x =
        look_dx_ * look_sensitivity + stick(SDL_CONTROLLER_AXIS_RIGHTX) * stick_look_speed;
    // Mouse and stick both count downwards as positive, hence both signs: 20 pixels down at 0.1
    // gives -2.
    const float look_y =
        -look_dy_ * look_sensitivity - stick(SDL_CONTROLLER_AXIS_RIGHTY) * stick_look_speed;
    // Cleared once used, so a still mouse brings the axis back to 0 at the next poll.
    look_dx_ = look_dy_ = 0;
    // The right stick held off centre looks around as the right mouse button does.
    const bool stick_look =
        stick(SDL_CONTROLLER_AXIS_RIGHTX) != 0 || stick(SDL_CONTROLLER_AXIS_RIGHTY) != 0;
    if (stick_look != stick_looking_) {
        stick_looking_ = stick_look;
        // While the right mouse button is held, the stick returning to centre must not let go of
        // the look button.
        if (!looking_) input.set_button(input_names::look_button, stick_look);
    }
    write_axis(input, input_names::look_x, look_x);
    write_axis(input, input_names::look_y, look_y);
    // The sum of notches stands for one poll; the next one without scrolling writes 0.
    write_axis(input, input_names::scroll_wheel, wheel_);
    wheel_ = 0;
}

void SdlInput::release_all() {
    pointers_.release_all();
    Keyboard::of(engine_).release_all();
    looking_ = false;
    // A stick still off centre then counts as newly moved: the next poll delivers the queued
    // release first and afterwards presses the look button again.
    stick_looking_ = false;
    // What a controller holds.
    for (std::string_view k : {input_names::jump_key, input_names::escape_key})
        queue(true, k, false);
    // These releases reach Input at the next poll, behind changes already queued, so an earlier
    // press cannot outlast them. A button added to controller_button() needs its name here too.
    for (std::string_view b : {input_names::jump_button, std::string_view("Handbrake"),
                               input_names::reset_button, input_names::look_button})
        queue(false, b, false);
}

} // namespace furrow
