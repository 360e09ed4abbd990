// Virtual input: named axes, buttons and keys, fed by input sources (devices,
// on-screen controls, recordings) at the start of every frame, and by play
// scripts and the autopilot setting them directly between frames.
#pragma once

#include "platform/core/engine.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

// The names the game and the engine read, in one list: on-screen controls and play scripts
// feed these, and a script naming any other is wrong.
namespace input_names {
inline constexpr std::string_view horizontal = "Horizontal"; // sticks: -1 to 1
inline constexpr std::string_view vertical = "Vertical";
inline constexpr std::string_view look_x = "Mouse X"; // look: a frame's turn
inline constexpr std::string_view look_y = "Mouse Y";
inline constexpr std::string_view scroll_wheel = "Mouse ScrollWheel"; // a frame's notches, up +
inline constexpr std::string_view jump_button = "Jump";
inline constexpr std::string_view horn_button = "Horn"; // went down: the vehicle's horn
// went down: the driven vehicle back on the route
inline constexpr std::string_view reset_button = "Reset";
inline constexpr std::string_view view_button = "View";  // went down: chase or cab view
inline constexpr std::string_view look_button = "Look";  // held: the driving camera looks around
inline constexpr std::string_view jump_key = "Space";    // went down: jump
inline constexpr std::string_view run_key = "LeftShift"; // held: run
inline constexpr std::string_view escape_key = "Escape"; // went down: pause, or back
inline constexpr std::string_view help_key = "F1";       // went down: the controls on screen
inline constexpr std::string_view map_key = "M";         // went down: the minimap hides or shows

struct AxisName {
    std::string_view name;
    float limit; // values run from -limit to limit
};
inline constexpr AxisName axes[] = {
    {horizontal, 1}, {vertical, 1}, {look_x, 1000}, {look_y, 1000}, {scroll_wheel, 100}};
// The vehicle's buttons beside the walker's.
inline constexpr std::string_view buttons[] = {jump_button, "Gas",       "Brake",     "Left",
                                               "Right",     "Handbrake", horn_button, reset_button,
                                               view_button, look_button};
inline constexpr std::string_view keys[] = {jump_key, run_key, escape_key, help_key, map_key};

// The axis of that name, or null.
inline const AxisName* find_axis(std::string_view name) {
    for (const AxisName& a : axes)
        if (a.name == name) return &a;
    return nullptr;
}
inline bool is_button(std::string_view name) {
    for (std::string_view b : buttons)
        if (b == name) return true;
    return false;
}
inline bool is_key(std::string_view name) {
    for (std::string_view k : keys)
        if (k == name) return true;
    return false;
}
} // namespace input_names

class Input;

// Something that feeds Input: a keyboard, a gamepad, the on-screen sticks, a
// recording. Input polls each source once a frame in the begin-frame phase,
// in the order they were added; a source writes through Input's setters, so a
// press it reports shows as button_down in that frame's Update.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void poll(Input& input) = 0;
};

class Input : public EngineSystem {
public:
    explicit Input(Engine&) {}
    static Input& of(Engine& engine) { return engine.system<Input>(); }

    // Axes such as "Horizontal", "Vertical", "Mouse X", "Mouse Y"; 0 when never set.
    float axis(std::string_view name) const;
    void set_axis(std::string_view name, float value);

    // Buttons such as "Jump": held, and went down during this frame.
    bool button(std::string_view name) const { return held(buttons_, name); }
    bool button_down(std::string_view name) const { return went(buttons_, name, true); }
    bool button_up(std::string_view name) const { return went(buttons_, name, false); }
    void set_button(std::string_view name, bool held) { change(buttons_, name, held); }

    // Keys by name: "Space", "LeftShift", "Escape", ...
    bool key(std::string_view name) const { return held(keys_, name); }
    bool key_down(std::string_view name) const { return went(keys_, name, true); }
    bool key_up(std::string_view name) const { return went(keys_, name, false); }
    void set_key(std::string_view name, bool held) { change(keys_, name, held); }

    // Lets go of everything (a scene change does not, as on a device).
    void clear();

    // Whether the player has a keyboard (a window on a computer) rather than only the touch
    // screen of a phone: hints name keys or on-screen controls accordingly.
    bool has_keyboard() const { return keyboard_; }
    void set_keyboard(bool on) { keyboard_ = on; }

    // Sources polled at the start of every frame; not owned. Removing one
    // that was never added does nothing.
    void add_source(InputSource* source);
    void remove_source(InputSource* source);

    // Polls the sources at the start of the frame; forgets this frame's
    // presses and releases after the removals.
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::begin_frame, 10},
                                              {FramePhase::removals, 20}};
        return slots;
    }
    void run(FramePhase phase) override;
    void end_of_frame();

private:
    struct State {
        bool held = false;
        bool down = false; // changed to held since the last end of frame
        bool up = false;
    };
    using States = std::map<std::string, State, std::less<>>;
    static bool held(const States& s, std::string_view name);
    static bool went(const States& s, std::string_view name, bool down);
    static void change(States& s, std::string_view name, bool held);

    std::map<std::string, float, std::less<>> axes_;
    States buttons_;
    States keys_;
    std::vector<InputSource*> sources_;
    bool keyboard_ = false;
};

} // namespace furrow
