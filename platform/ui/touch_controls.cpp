/*
 * A pointer event enters through TouchPointers, which finds a control with the UI hit test,
 * remembers it under the pointer's id and sends it later moves and the lift, with y flipped to
 * point up. The controls turn those calls into values written to Input by name. The stick, look
 * pad and wheel ignore a drag unless a pointer_down was accepted first, and each control lets go
 * in OnDisable. They differ in when their output ends: stick and button on release, look pad in
 * LateUpdate, wheel over several Updates. A pointer that finds no control becomes a UI press, and
 * KeyShortcut presses UI buttons from a key.
 */
#include "platform/ui/touch_controls.h"

#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace furrow {
namespace {

// Maps an offset to -1..1: with a range of 100, 50 gives 0.5 and -250 gives -1. A range of 0 or
// less can't be divided by, so the stick then acts as a switch, where any offset is full
// deflection and 0 stays 0.
float deflection(float offset, float range) {
    if (range <= 0) return offset == 0 ? 0.0f : (offset > 0 ? 1.0f : -1.0f);
    return std::clamp(offset / range, -1.0f, 1.0f);
}

} // namespace

FURROW_COMPONENT(TouchStick);
FURROW_COMPONENT(TouchLookPad);
FURROW_COMPONENT(TouchButton);
FURROW_COMPONENT(TouchSteeringWheel);
FURROW_COMPONENT(KeyShortcut);

// ---------------------------------------------------------------- stick

void TouchStick::declare(Declaration& d) {
    d.field("horizontal_axis", horizontal_axis)
        .field("vertical_axis", vertical_axis)
        .field("movement_range", movement_range);
}

void TouchStick::pointer_down(Vec2 screen) {
    if (!is_active_and_enabled()) return;
    held_ = true;
    origin_ = screen;
    // Zeroes both axes at once, so a value left by a key or script doesn't last into the touch.
    write({});
}

void TouchStick::pointer_drag(Vec2 screen) {
    if (!held_) return;
    // Measured from where the finger landed, not from the last event. Landing at (200, 200) and
    // dragging to (250, 80) with a range of 100 gives (0.5, -1).
    const Vec2 offset = screen - origin_;
    write({deflection(offset.x, movement_range), deflection(offset.y, movement_range)});
}

void TouchStick::pointer_up() {
    // Without this check, disabling a stick nobody holds would zero axes that something else is
    // setting.
    if (!held_) return;
    held_ = false;
    write({});
}

void TouchStick::OnDisable() {
    pointer_up();
}

void TouchStick::write(Vec2 value) {
    value_ = value;
    Input& in = Input::of(engine());
    if (!horizontal_axis.empty()) in.set_axis(horizontal_axis, value.x);
    if (!vertical_axis.empty()) in.set_axis(vertical_axis, value.y);
}

// ---------------------------------------------------------------- look pad

void TouchLookPad::declare(Declaration& d) {
    d.field("horizontal_axis", horizontal_axis)
        .field("vertical_axis", vertical_axis)
        .field("sensitivity", sensitivity);
}

void TouchLookPad::pointer_down(Vec2 screen) {
    if (!is_active_and_enabled()) return;
    held_ = true;
    last_ = screen;
}

void TouchLookPad::pointer_drag(Vec2 screen) {
    if (!held_) return;
    // Several drags in one frame add up to that frame's delta.
    delta_ = delta_ + (screen - last_) * sensitivity;
    last_ = screen;
    Input& in = Input::of(engine());
    // Writes the frame's running total rather than the latest step: drags of 10 and 5 pixels at
    // 0.1 leave 1.5 on the axis, not 0.5.
    if (!horizontal_axis.empty()) in.set_axis(horizontal_axis, delta_.x);
    if (!vertical_axis.empty()) in.set_axis(vertical_axis, delta_.y);
    wrote_ = true;
}

void TouchLookPad::pointer_up() {
    // The axes stay as they are until LateUpdate, so a drag and lift within one frame still turns
    // the view.
    held_ = false;
}

void TouchLookPad::LateUpdate() {
    // Only a frame with a drag is cleared; otherwise this would wipe look values written by
    // others.
    if (!wrote_) return;
    wrote_ = false;
    delta_ = {};
    Input& in = Input::of(engine());
    if (!horizontal_axis.empty()) in.set_axis(horizontal_axis, 0);
    if (!vertical_axis.empty()) in.set_axis(vertical_axis, 0);
}

void TouchLookPad::OnDisable() {
    held_ = false;
    // Clears what this frame's drag wrote right away instead of leaving it for the regular
    // LateUpdate.
    LateUpdate();
}

// ---------------------------------------------------------------- button

void TouchButton::declare(Declaration& d) {
    d.field("button_name", button_name)
        .field("key_name", key_name)
        .operation("press", &TouchButton::press)
        .operation("release", &TouchButton::release);
}

void TouchButton::press() {
    // held_ keeps presses and releases in pairs, whether they come from a pointer or from a
    // binding that calls the declared operations. A second press changes nothing, and release
    // doesn't ask whether the button is active, because OnDisable relies on it.
    if (held_ || !is_active_and_enabled()) return;
    held_ = true;
    feed(true);
}

void TouchButton::release() {
    if (!held_) return;
    held_ = false;
    feed(false);
}

void TouchButton::OnDisable() {
    release();
}

void TouchButton::feed(bool held) {
    Input& input = Input::of(engine());
    if (!button_name.empty()) input.set_button(button_name, held);
    if (!key_name.empty()) input.set_key(key_name, held);
}

// ---------------------------------------------------------------- steering wheel

void TouchSteeringWheel::declare(Declaration& d) {
    d.field("axis_name", axis_name)
        .field("max_angle", max_angle)
        .field("return_speed", return_speed);
}

// The screen rectangle counts y downwards while pointer events count it upwards, so the centre is
// flipped to match: on a screen 600 high, 450 becomes 150. Empty when the object has no screen
// rectangle, and then the wheel can't be grabbed or turned.
std::optional<Vec2> TouchSteeringWheel::centre() const {
    UiSystem& ui = UiSystem::of(engine());
    const std::optional<ScreenRect> rect = ui.screen_rect(game_object());
    if (!rect) return std::nullopt;
    const Vec2 c = rect->center();
    return Vec2{c.x, ui.screen_size().y - c.y};
}

namespace {
// Degrees, counter-clockwise from screen right (y up).
float pointer_angle(Vec2 centre, Vec2 screen) {
    return std::atan2(screen.y - centre.y, screen.x - centre.x) * 180.0f /
           std::numbers::pi_v<float>;
}
} // namespace

void TouchSteeringWheel::pointer_down(Vec2 screen) {
    const std::optional<Vec2> c = centre();
    if (!c || !is_active_and_enabled()) return;
    held_ = true;
    // Only the finger's angle is noted. angle_ is kept, so a wheel caught on its way back goes on
    // from where it is.
    last_pointer_angle_ = pointer_angle(*c, screen);
}

void TouchSteeringWheel::pointer_drag(Vec2 screen) {
    const std::optional<Vec2> c = centre();
    if (!held_ || !c) return;
    const float a = pointer_angle(*c, screen);
    // The short way round, so a drag across the left side does not jump a whole turn.
    float turn = a - last_pointer_angle_;
    // From 170 to -170 degrees the raw difference is -340, which becomes 20, a small
    // counter-clockwise turn.
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    // Stored even when the wheel is at its stop, so turning back works at once: at 180, a finger
    // going 30 too far and then 10 back leaves the wheel at 170.
    last_pointer_angle_ = a;
    // Counter-clockwise on the screen turns the wheel left.
    angle_ = std::clamp(angle_ - turn, -max_angle, max_angle);
    write();
}

void TouchSteeringWheel::pointer_up() {
    held_ = false;
}

void TouchSteeringWheel::Update() {
    if (held_) return;
    if (angle_ == 0) {
        // At rest the picture follows whatever else steers (the keys, a gamepad), as the
        // wheel in the cab would; the axis is theirs, so nothing is written to it.
        if (axis_name.empty()) return;
        const float other = std::clamp(Input::of(engine()).axis(axis_name), -1.0f, 1.0f);
        game_object().set_local_euler_angles({0, 0, -other * max_angle});
        return;
    }
    // At 360 degrees a second a frame of 0.02 s gives a step of 7.2, so 100 becomes 92.8 and 5
    // becomes exactly 0. Landing on 0 instead of stepping past it is what lets the test above see
    // the wheel at rest.
    const float step = return_speed * engine().time().unscaled_delta_time();
    angle_ =
        return_speed <= 0 || std::abs(angle_) <= step ? 0 : angle_ - std::copysign(step, angle_);
    // The step that reaches 0 is written too, which leaves the axis centred before the wheel stops
    // writing to it.
    write();
}

void TouchSteeringWheel::OnDisable() {
    held_ = false;
    // A wheel already at rest has nothing of its own on the axis, so it leaves the value alone.
    if (angle_ == 0) return;
    angle_ = 0;
    write();
}

void TouchSteeringWheel::write() {
    // The picture turns with the wheel: clockwise is a negative turn about z.
    game_object().set_local_euler_angles({0, 0, -angle_});
    if (axis_name.empty()) return;
    // With a max_angle of 0 the angle is clamped to 0 as well; dividing by 1 then gives 0 instead
    // of 0/0.
    const float full = max_angle > 0 ? max_angle : 1;
    Input::of(engine()).set_axis(axis_name, std::clamp(angle_ / full, -1.0f, 1.0f));
}

// ---------------------------------------------------------------- key shortcut

void KeyShortcut::declare(Declaration& d) {
    d.field("key", key).field("buttons", buttons);
}

void KeyShortcut::Update() {
    if (key.empty() || !Input::of(engine()).key_down(key)) return;
    for (const Ref<GameObject>& ref : buttons) {
        GameObject* object = ref.get();
        // Entries whose object is gone or hidden, or that have no usable Button, are passed over
        // and the next one is tried.
        if (!object || !object->active_in_hierarchy()) continue;
        Button* button = object->get_component<Button>();
        if (button && button->interactable && button->is_active_and_enabled()) {
            button->press();
            // One key press runs one button. Its bindings may show or hide others in the list,
            // which must not answer the same press.
            return;
        }
    }
}

// ---------------------------------------------------------------- pointers

Vec2 TouchPointers::y_up(Vec2 point) const {
    return {point.x, UiSystem::of(engine_).screen_size().y - point.y};
}

UiHit TouchPointers::down(int id, Vec2 point) {
    up(id); // a pointer that never lifted (a lost event) lets go first
    UiSystem& ui = UiSystem::of(engine_);
    UiHit hit = ui.hit_test(point);
    // The nearest control at or above what caught the point takes the pointer.
    for (GameObject* o = hit.target.get(); o; o = o->parent()) {
        for (const auto& c : o->components()) {
            // PointerTarget is a second base beside Component, so only a dynamic_cast gets from
            // one to the other; it gives null for components that aren't controls.
            auto* target = dynamic_cast<PointerTarget*>(c.get());
            // A disabled control would ignore pointer_down, yet the pointer would be recorded as
            // held by it, so the search goes on past it.
            if (!target || !c->is_active_and_enabled()) continue;
            target->pointer_down(y_up(point));
            // Keeps a Ref, not a raw pointer, so move and up can tell when the control has gone
            // while held.
            held_.push_back({id, Ref<Component>(c.get()), point, false});
            return hit;
        }
        // The climb ends at the nearest canvas, after that object's own components have been
        // tried.
        if (o->get_component<Canvas>()) break;
    }
    return press(point);
}

UiHit TouchPointers::press(Vec2 point) {
    UiHit hit = UiSystem::of(engine_).press_at(point);
    // The ref is checked again, since the bindings that just ran may have removed the button.
    if (hit.pressed && on_press)
        if (Button* button = hit.button.get()) on_press(button->game_object());
    return hit;
}

void TouchPointers::move(int id, Vec2 point) {
    // Farther than this from where it landed, a pointer drags rather than taps.
    constexpr float tap_slop = 12;
    for (Held& h : held_) {
        if (h.id != id) continue;
        auto* target = dynamic_cast<PointerTarget*>(h.control.get());
        if (!target) continue;
        // Applies only to controls that let taps through; others get every move. 11 pixels from
        // the landing point is still a tap, 12 is a drag, and once dragged is set, coming back
        // closer doesn't undo it.
        if (!h.dragged && target->taps_through() && (point - h.landed).length() < tap_slop)
            continue;
        h.dragged = true;
        target->pointer_drag(y_up(point));
    }
}

void TouchPointers::up(int id) {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].id != id) continue;
        // Copied and erased before the calls below, because they can run code that comes back to
        // this list. release_all also needs the entry gone for its loop to end.
        const Held h = held_[i];
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        auto* target = dynamic_cast<PointerTarget*>(h.control.get());
        if (target) target->pointer_up();
        // The tap goes to where the pointer landed, not where it lifted; landed is still y down,
        // as press expects.
        if (target && target->taps_through() && !h.dragged) press(h.landed);
        return;
    }
}

void TouchPointers::release_all() {
    while (!held_.empty())
        up(held_.front().id);
}

} // namespace furrow
