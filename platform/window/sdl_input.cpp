#include "platform/window/sdl_input.h"

#include "platform/core/log.h"
#include "platform/ui/layout.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

constexpr int mouse_pointer = -1;

// Fingers by SDL's id, kept clear of the mouse's.
int finger_pointer(SDL_FingerID id) {
    return static_cast<int>(static_cast<std::uint64_t>(id) & 0x3fffffff);
}

} // namespace

SdlInput::SdlInput(Engine& engine) : engine_(engine), pointers_(engine) {
    // Controllers plugged in before the start arrive as "added" events too.
    subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!subsystem_) log_info(std::string("game controllers are not read: ") + SDL_GetError());
}

SdlInput::~SdlInput() {
    for (auto& [id, controller] : controllers_)
        SDL_GameControllerClose(controller);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::queue(bool key, std::string_view name, bool held) {
    changes_.push_back({key, std::string(name), held});
}

void SdlInput::key_event(int sym, bool down) {
    switch (sym) {
    case SDLK_w:
    case SDLK_s:
    case SDLK_a:
    case SDLK_d:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
        keys_held_[sym] = down;
        break;
    case SDLK_SPACE:
        queue(true, input_names::jump_key, down);
        queue(false, input_names::jump_button, down);
        queue(false, "Handbrake", down);
        break;
    case SDLK_LSHIFT:
        queue(true, input_names::run_key, down);
        break;
    case SDLK_h:
        queue(false, input_names::horn_button, down);
        break;
    case SDLK_r:
        queue(false, input_names::reset_button, down);
        break;
    case SDLK_c:
        queue(false, input_names::view_button, down);
        break;
    case SDLK_ESCAPE:
        queue(true, input_names::escape_key, down);
        break;
    case SDLK_F1:
        queue(true, input_names::help_key, down);
        break;
    default:
        break;
    }
}

void SdlInput::controller_button(int button, bool down) {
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
        if (e.key.repeat) return true;
        key_event(e.key.keysym.sym, e.type == SDL_KEYDOWN);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return true; // the finger events say it
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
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
        if (looking_) {
            look_dx_ += static_cast<float>(e.motion.xrel) * sx;
            look_dy_ += static_cast<float>(e.motion.yrel) * sy;
        }
        if (e.motion.state & SDL_BUTTON_LMASK)
            pointers_.move(mouse_pointer, {static_cast<float>(e.motion.x) * sx,
                                           static_cast<float>(e.motion.y) * sy});
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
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
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            if (controllers_.contains(id)) {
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
        float v = std::clamp(raw, -1.0f, 1.0f);
        v = std::abs(v) < stick_dead_zone
                ? 0
                : std::copysign((std::abs(v) - stick_dead_zone) / (1 - stick_dead_zone), v);
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return best;
}

void SdlInput::write_axis(Input& input, std::string_view name, float value) {
    auto it = written_.find(name);
    const float last = it == written_.end() ? 0.0f : it->second;
    if (value == last) return;
    written_[std::string(name)] = value;
    input.set_axis(name, value);
}

void SdlInput::poll(Input& input) {
    for (const Change& c : changes_)
        c.key ? input.set_key(c.name, c.held) : input.set_button(c.name, c.held);
    changes_.clear();

    auto held = [&](int a, int b) {
        auto is = [&](int sym) {
            auto it = keys_held_.find(sym);
            return it != keys_held_.end() && it->second;
        };
        return is(a) || is(b);
    };
    const float key_v =
        (held(SDLK_w, SDLK_UP) ? 1.0f : 0.0f) - (held(SDLK_s, SDLK_DOWN) ? 1.0f : 0.0f);
    const float key_h =
        (held(SDLK_d, SDLK_RIGHT) ? 1.0f : 0.0f) - (held(SDLK_a, SDLK_LEFT) ? 1.0f : 0.0f);
    // Stick up is SDL's negative y; the triggers run 0..1.
    const float pad_v =
        std::clamp(-stick(SDL_CONTROLLER_AXIS_LEFTY) + stick(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) -
                       stick(SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                   -1.0f, 1.0f);
    const float pad_h = stick(SDL_CONTROLLER_AXIS_LEFTX);
    write_axis(input, input_names::vertical, key_v != 0 ? key_v : pad_v);
    write_axis(input, input_names::horizontal, key_h != 0 ? key_h : pad_h);

    // Looking: this frame's mouse movement and right-stick deflection; screen y down is look down.
    const float look_x =
        look_dx_ * look_sensitivity + stick(SDL_CONTROLLER_AXIS_RIGHTX) * stick_look_speed;
    const float look_y =
        -look_dy_ * look_sensitivity - stick(SDL_CONTROLLER_AXIS_RIGHTY) * stick_look_speed;
    look_dx_ = look_dy_ = 0;
    // The right stick held off centre looks around as the right mouse button does.
    const bool stick_look =
        stick(SDL_CONTROLLER_AXIS_RIGHTX) != 0 || stick(SDL_CONTROLLER_AXIS_RIGHTY) != 0;
    if (stick_look != stick_looking_) {
        stick_looking_ = stick_look;
        if (!looking_) input.set_button(input_names::look_button, stick_look);
    }
    write_axis(input, input_names::look_x, look_x);
    write_axis(input, input_names::look_y, look_y);
}

void SdlInput::release_all() {
    pointers_.release_all();
    keys_held_.clear();
    looking_ = false;
    stick_looking_ = false;
    for (std::string_view k : {input_names::jump_key, input_names::run_key, input_names::escape_key,
                               input_names::help_key})
        queue(true, k, false);
    for (std::string_view b :
         {input_names::jump_button, std::string_view("Handbrake"), input_names::horn_button,
          input_names::reset_button, input_names::view_button, input_names::look_button})
        queue(false, b, false);
}

} // namespace furrow
