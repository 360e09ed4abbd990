// The keyboard's keys by name and the actions they are bound to. A device (the window) or a
// play script says which key went down or up; the keyboard turns that into the virtual axes,
// buttons and keys the game reads, through bindings the player may change.
#pragma once

#include "platform/core/engine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace furrow {

// What a key may be bound to. The order is kept: a stored binding is numbered by it.
enum class KeyAction : std::uint8_t {
    forward, // "Vertical" +1: walk forward, throttle
    back,    // "Vertical" -1: walk back, brake
    left,    // "Horizontal" -1
    right,   // "Horizontal" +1
    jump,    // the key "Space", the buttons "Jump" and "Handbrake"
    run,     // the key "LeftShift"
    horn,    // the button "Horn"
    view,    // the button "View": chase or cab view
    reset,   // the button "Reset"
    map,     // the key "M": the minimap
    pause,   // the key "Escape": pause, or back
};
inline constexpr std::size_t key_action_count = 11;

struct KeyActionInfo {
    KeyAction action;
    std::string_view name;        // "forward": a text's "{forward}" stands for its key
    std::string_view label;       // as the settings and the controls list name it
    std::string_view default_key; // a key name of `keyboard_keys()`
    std::string_view fixed_key;   // a second key that always does it, or ""
};
std::span<const KeyActionInfo, key_action_count> key_actions();
const KeyActionInfo& key_action(KeyAction action);

struct KeyboardKey {
    std::string_view name;  // "LeftShift": what devices and scripts say
    std::string_view label; // "Left Shift": what the player reads
};
// Every key a binding may name, in a kept order: a stored binding is a key's place + 1.
std::span<const KeyboardKey> keyboard_keys();
// The key of that name, or null.
const KeyboardKey* find_keyboard_key(std::string_view name);
// The key's place + 1 in `keyboard_keys()`, 0 for no such key; and back (null for none).
int keyboard_key_code(std::string_view name);
const KeyboardKey* keyboard_key_of_code(int code);

// Keys that keep their own job and cannot be bound: the arrows beside the movement keys,
// Escape beside the pause key, F1 (the controls list) and F11 (full screen). Why, or "".
std::string_view kept_key_reason(std::string_view name);

class Keyboard : public EngineSystem {
public:
    explicit Keyboard(Engine& engine) : engine_(engine) { bind_defaults(); }
    static Keyboard& of(Engine& engine) { return engine.system<Keyboard>(); }

    // A key went down or up. Keys this keyboard does not know are ignored. What it does reaches
    // Input at the start of the next frame, in the order pressed.
    void press(std::string_view key, bool down);
    // Lets go of every key held (focus lost, or the bindings changed under held keys).
    void release_all();

    std::string_view key_of(KeyAction action) const;
    // The actions a key does now: the one bound to it, and those it is kept for.
    std::vector<KeyAction> actions_of(std::string_view key) const;

    struct Rebound {
        enum class Outcome : std::uint8_t { bound, unchanged, swapped, refused } outcome;
        std::optional<KeyAction> other; // swapped: the action that took the old key
        std::string message;            // what the player is told
    };
    // Binds `action` to `key`. A key bound to another action swaps with it; a kept or unknown key
    // is refused and nothing changes.
    Rebound bind(KeyAction action, std::string_view key);
    void bind_defaults();

    // The text with each "{name}" of an action replaced by the label of its key now.
    std::string with_keys(std::string_view text) const;

    // The controls list (F1): keys, then what they do, for the bindings in force.
    std::vector<std::pair<std::string, std::string>> help_rows() const;

    // While capturing, the next key that goes down is kept for `take_captured` and does nothing
    // else (its release too); Escape is captured like any other key.
    void start_capture();
    void stop_capture();
    bool capturing() const { return capturing_; }
    std::optional<std::string> take_captured();

    std::span<const PhaseSlot> phases() const override {
        // Before Input polls the devices (10) and the recorder notes what they did (11).
        static constexpr PhaseSlot slots[] = {{FramePhase::begin_frame, 9}};
        return slots;
    }
    void run(FramePhase phase) override;

private:
    void feed(KeyAction action, bool down);
    float axis_value(KeyAction plus, KeyAction minus) const;

    Engine& engine_;
    std::array<std::string, key_action_count> bound_;
    struct Change {
        std::string key;
        bool down;
    };
    std::vector<Change> changes_;
    std::set<std::string, std::less<>> held_;
    std::set<std::string, std::less<>> swallowed_; // captured keys, until they come up
    bool capturing_ = false;
    std::optional<std::string> captured_;
    float written_vertical_ = 0, written_horizontal_ = 0;
};

} // namespace furrow
