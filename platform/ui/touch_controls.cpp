#include "platform/ui/touch_controls.h"

#include "platform/input/input.h"

#include <algorithm>

namespace furrow {
namespace {

float deflection(float offset, float range) {
    if (range <= 0) return offset == 0 ? 0.0f : (offset > 0 ? 1.0f : -1.0f);
    return std::clamp(offset / range, -1.0f, 1.0f);
}

} // namespace

FURROW_COMPONENT(TouchStick);
FURROW_COMPONENT(TouchLookPad);
FURROW_COMPONENT(TouchButton);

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
    write({});
}

void TouchStick::pointer_drag(Vec2 screen) {
    if (!held_) return;
    const Vec2 offset = screen - origin_;
    write({deflection(offset.x, movement_range), deflection(offset.y, movement_range)});
}

void TouchStick::pointer_up() {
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
    if (!horizontal_axis.empty()) in.set_axis(horizontal_axis, delta_.x);
    if (!vertical_axis.empty()) in.set_axis(vertical_axis, delta_.y);
    wrote_ = true;
}

void TouchLookPad::pointer_up() {
    held_ = false;
}

void TouchLookPad::LateUpdate() {
    if (!wrote_) return;
    wrote_ = false;
    delta_ = {};
    Input& in = Input::of(engine());
    if (!horizontal_axis.empty()) in.set_axis(horizontal_axis, 0);
    if (!vertical_axis.empty()) in.set_axis(vertical_axis, 0);
}

void TouchLookPad::OnDisable() {
    held_ = false;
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

} // namespace furrow
