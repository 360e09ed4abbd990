// On-screen touch controls: a stick, a look pad and buttons that feed the named axes, buttons
// and keys of Input, so game code reads one input whatever drives it.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/input/input.h"

#include <string>
#include <string_view>

namespace furrow {

// The names the game's walkers read, from the input part's one list. Headless, play scripts
// set the same names directly.
namespace touch_input {
using input_names::horizontal;
using input_names::jump_button;
using input_names::jump_key;
using input_names::look_x;
using input_names::look_y;
using input_names::run_key;
using input_names::vertical;
} // namespace touch_input

// A stick that centres where the finger lands. Each axis is the finger's offset from that
// point over `movement_range`, clamped to -1..1 on its own, so a push along an axis reaches
// full deflection exactly. Values change only on pointer events; between them whatever else
// set the axes (a script, a keyboard) keeps its value.
class TouchStick : public Component {
public:
    std::string horizontal_axis{touch_input::horizontal};
    std::string vertical_axis{touch_input::vertical};
    float movement_range = 100; // screen pixels to full deflection

    // Pointer events in screen pixels, y up.
    void pointer_down(Vec2 screen);
    void pointer_drag(Vec2 screen);
    void pointer_up();

    bool held() const { return held_; }
    Vec2 value() const { return value_; }

    // A stick that is hidden or removed lets go, so nobody walks on by themselves.
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    void write(Vec2 value);
    bool held_ = false;
    Vec2 origin_;
    Vec2 value_;
};

// A drag area for looking around. A drag moves the look axes by the pixels moved times
// `sensitivity` for the frame in which it happened, like a mouse delta; after that frame's
// LateUpdate the axes it wrote read 0 again.
class TouchLookPad : public Component {
public:
    std::string horizontal_axis{touch_input::look_x};
    std::string vertical_axis{touch_input::look_y};
    float sensitivity = 0.1f; // axis units per pixel

    void pointer_down(Vec2 screen);
    void pointer_drag(Vec2 screen);
    void pointer_up();
    bool held() const { return held_; }

    void LateUpdate() override;
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    bool held_ = false;
    bool wrote_ = false; // this frame's axes are ours to clear
    Vec2 last_;
    Vec2 delta_;
};

// An on-screen button: holds a named button ("Jump"), a key ("Space", "LeftShift") or both
// while pressed. An empty name feeds nothing.
class TouchButton : public Component {
public:
    std::string button_name;
    std::string key_name;

    void press();
    void release();
    bool held() const { return held_; }

    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    void feed(bool held);
    bool held_ = false;
};

} // namespace furrow
