// The player's devices from SDL's events: keyboard, mouse, touch fingers and game
// controllers, fed into the same virtual axes, buttons and keys that play scripts set.
#pragma once

#include "platform/input/input.h"
#include "platform/ui/touch_controls.h"

#include <map>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace furrow {

class Engine;

// Keys go to the keyboard (`Keyboard`) by name, which feeds what each is bound to. The
// mouse's left button and every finger are pointers on the on-screen controls (TouchPointers);
// while the right button is held, moving the mouse looks around ("Mouse X", "Mouse Y", the button
// "Look" held), so the pointer stays free for the UI. Game controllers, plugged in before or during
// play: the left stick moves and steers, the right stick looks (holding "Look" while off centre),
// the right trigger is throttle and the left one brake, A is Space (jump, handbrake), Y is "Reset"
// and Start is Escape (pause).
//
// An axis is written only when the device's value changes, so a script's or the autopilot's
// `axis` keeps its value while nobody touches the keys.
class SdlInput : public InputSource {
public:
    explicit SdlInput(Engine& engine);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // One event from SDL's queue, with the factors from window to drawable pixels. True when it
    // was input (the window ignores it then).
    bool handle(const SDL_Event& event, float scale_x = 1, float scale_y = 1);
    void poll(Input& input) override;

    TouchPointers& pointers() { return pointers_; }
    std::size_t controllers() const { return controllers_.size(); }
    // Lets go of everything held (the window lost focus, so its key-ups go elsewhere).
    void release_all();

    float look_sensitivity = 0.1f; // look axis units per mouse pixel
    float stick_look_speed = 6.0f; // look axis units per frame at full right-stick deflection
    float stick_dead_zone = 0.15f; // of full deflection

private:
    struct Change {
        bool key; // a key, else a button
        std::string name;
        bool held;
    };
    void queue(bool key, std::string_view name, bool held);
    void key_event(int sym, bool down);
    static std::string_view key_name(int sym);
    void controller_button(int button, bool down);
    float stick(int controller_axis) const;
    void write_axis(Input& input, std::string_view name, float value);

    Engine& engine_;
    TouchPointers pointers_;
    std::vector<Change> changes_;
    std::map<int, ::_SDL_GameController*> controllers_; // by joystick instance id
    std::map<std::string, float, std::less<>> written_;
    bool looking_ = false;       // the right mouse button is held
    bool stick_looking_ = false; // the right stick is off centre
    float look_dx_ = 0, look_dy_ = 0;
    float wheel_ = 0; // notches since the last poll
    bool subsystem_ = false;
};

} // namespace furrow
