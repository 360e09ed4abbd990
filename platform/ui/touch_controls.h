// On-screen touch controls: a stick, a look pad and buttons that feed the named axes, buttons
// and keys of Input, so game code reads one input whatever drives it.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// An on-screen control that a pointer (the mouse, one finger) holds from the moment it lands
// until it lifts. Pointer positions are screen pixels, y up.
class PointerTarget {
public:
    virtual ~PointerTarget() = default;
    virtual void pointer_down(Vec2 screen) = 0;
    virtual void pointer_drag(Vec2 screen) = 0;
    virtual void pointer_up() = 0;
    // A control that lets taps through (a scroll list over its buttons) takes a pointer only
    // once it drags; one that lifts where it landed taps the button there instead.
    virtual bool taps_through() const { return false; }
};

// A stick that centres where the finger lands. Each axis is the finger's offset from that
// point over `movement_range`, clamped to -1..1 on its own, so a push along an axis reaches
// full deflection exactly. Values change only on pointer events; between them whatever else
// set the axes (a script, a keyboard) keeps its value.
class TouchStick : public Component, public PointerTarget {
public:
    std::string horizontal_axis{touch_input::horizontal};
    std::string vertical_axis{touch_input::vertical};
    float movement_range = 100; // screen pixels to full deflection

    // Pointer events in screen pixels, y up.
    void pointer_down(Vec2 screen) override;
    void pointer_drag(Vec2 screen) override;
    void pointer_up() override;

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
class TouchLookPad : public Component, public PointerTarget {
public:
    std::string horizontal_axis{touch_input::look_x};
    std::string vertical_axis{touch_input::look_y};
    float sensitivity = 0.1f; // axis units per pixel

    void pointer_down(Vec2 screen) override;
    void pointer_drag(Vec2 screen) override;
    void pointer_up() override;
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
class TouchButton : public Component, public PointerTarget {
public:
    std::string button_name;
    std::string key_name;

    void press();
    void release();
    bool held() const { return held_; }
    void pointer_down(Vec2) override { press(); }
    void pointer_drag(Vec2) override {}
    void pointer_up() override { release(); }

    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    void feed(bool held);
    bool held_ = false;
};

// A steering wheel turned by a finger around its centre: the turn from the middle over
// `max_angle` feeds the axis (-1 full left, 1 full right). Let go, it turns back to the middle
// at `return_speed` degrees a second of real time. It writes the axis only while it is off
// the middle or coming back, so keys and scripts steer as before while nobody touches it.
// Its object turns with it (the wheel's picture), about the rectangle's pivot.
class TouchSteeringWheel : public Component, public PointerTarget {
public:
    std::string axis_name{touch_input::horizontal};
    float max_angle = 180;    // degrees of wheel turn to full lock
    float return_speed = 360; // degrees a second; 0 snaps back at once

    void pointer_down(Vec2 screen) override;
    void pointer_drag(Vec2 screen) override;
    void pointer_up() override;
    bool held() const { return held_; }
    float angle() const { return angle_; } // degrees, clockwise positive

    void Update() override;
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    std::optional<Vec2> centre() const;
    void write();
    bool held_ = false;
    float angle_ = 0;
    float last_pointer_angle_ = 0;
};

// A key that presses an on-screen button: when KEY goes down, the first of `buttons` that is
// shown, enabled and interactable runs its bindings (so one list serves "open the pause panel"
// and "back out of the panel on top").
class KeyShortcut : public Component {
public:
    std::string key;
    std::vector<Ref<GameObject>> buttons;

    void Update() override;
    void declare(Declaration& d) override;
};

// The pointers on the screen (the mouse, each finger, by id). One that lands on an on-screen
// control (a stick, look pad, wheel or touch button, on what the hit test finds or above it)
// holds that control until it lifts, so several fingers work several controls at once;
// anywhere else it is a press through the hit test. Positions are screen pixels from the top
// left, y down, as the window reports them.
class TouchPointers {
public:
    explicit TouchPointers(Engine& engine) : engine_(engine) {}
    UiHit down(int id, Vec2 point);
    void move(int id, Vec2 point);
    void up(int id);
    // Lets go of every control held (the window lost focus).
    void release_all();
    std::size_t held() const { return held_.size(); }
    // Told of every button a pointer pressed (a recording writes it down).
    std::function<void(const GameObject& button)> on_press;

private:
    Vec2 y_up(Vec2 point) const;
    UiHit press(Vec2 point);
    struct Held {
        int id;
        Ref<Component> control;
        Vec2 landed{};        // screen pixels, y down, as given to down()
        bool dragged = false; // moved past the tap slop: the control has it
    };
    Engine& engine_;
    std::vector<Held> held_;
};

} // namespace furrow
