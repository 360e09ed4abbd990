/*
 * Keeps a row of pages moving towards one chosen page. Keys, wheel, operations and the end of a
 * drag only choose the page number; Update then eases the content to the offset that number
 * implies. A drag moves the content directly, and easing, keys and wheel wait until it ends. Start
 * places the content at once, without easing.
 */
#include "platform/ui/scroll_snap.h"

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace furrow {

FURROW_COMPONENT(ScrollSnap);

namespace {
// Closer than this the list stops easing and sits exactly on its page.
constexpr float rest_distance = 0.5f;
} // namespace

void ScrollSnap::declare(Declaration& d) {
    d.field("content", content)
        .field("page_spacing", page_spacing)
        .field("start_page", start_page)
        .field("snap_time", snap_time)
        .field("position", position)
        .operation("go_to_page", &ScrollSnap::go_to_page_op)
        .operation("next_page", &ScrollSnap::next_page)
        .operation("previous_page", &ScrollSnap::previous_page);
}

int ScrollSnap::page_count() const {
    const RectTransform* c = content.get();
    return c ? static_cast<int>(c->game_object().child_count()) : 0;
}

bool ScrollSnap::go_to_page(int page) {
    const int count = page_count();
    if (page < 0 || page >= count) {
        log_error("ScrollSnap " + game_object().path() + ": no page " + std::to_string(page) +
                  " in a list of " + std::to_string(count));
        return false;
    }
    page_ = page;
    sent_ = true;
    // Sending the list to a page takes it out of a drag, so Update can ease again; a further
    // pointer move starts the drag anew.
    dragging_ = false;
    return true;
}

void ScrollSnap::go_to_page_op(int page) {
    go_to_page(page);
}

void ScrollSnap::next_page() {
    if (page_ + 1 < page_count()) go_to_page(page_ + 1);
}

void ScrollSnap::previous_page() {
    if (page_ > 0) go_to_page(page_ - 1);
}

void ScrollSnap::drag(float pixels) {
    dragging_ = true;
    set_offset(offset() + pixels);
}

void ScrollSnap::end_drag() {
    dragging_ = false;
    const int count = page_count();
    if (count == 0 || page_spacing <= 0) return;
    // Content at -460 with pages 300 apart gives 1.53, so page 2; the clamp brings a pull past
    // either end back to the first or last page.
    const int nearest = static_cast<int>(std::lround(-offset() / page_spacing));
    page_ = std::clamp(nearest, 0, count - 1);
}

float ScrollSnap::offset() const {
    const RectTransform* c = content.get();
    return c ? c->anchored_position.x : 0.0f;
}

bool ScrollSnap::settled() const {
    // Exact equality can hold because Update writes the target itself once the distance is within
    // rest_distance.
    return !dragging_ && offset() == target_offset();
}

void ScrollSnap::set_offset(float x) {
    if (RectTransform* c = content.get()) c->anchored_position.x = x;
}

void ScrollSnap::Start() {
    // A list opens on its start page without a visible scroll.
    if (page_count() == 0) return;
    if (!sent_) page_ = std::clamp(start_page, 0, page_count() - 1);
    set_offset(target_offset());
}

void ScrollSnap::pointer_down(Vec2 screen) {
    pointer_x_ = screen.x;
}

void ScrollSnap::pointer_drag(Vec2 screen) {
    // Screen pixels to the canvas units the content moves in.
    float scale = 1;
    for (const GameObject* o = &game_object(); o; o = o->parent())
        if (const auto* scaler = o->get_component<CanvasScaler>()) {
            scale = scaler->scale_factor(UiSystem::of(engine()).screen_size());
            break;
        }
    // Only the move since the last call counts: 30 screen pixels at scale 2 shift the content by
    // 15.
    drag((screen.x - pointer_x_) / (scale > 0 ? scale : 1));
    pointer_x_ = screen.x;
}

void ScrollSnap::pointer_up() {
    if (dragging_) end_drag();
}

void ScrollSnap::Update() {
    const Input& input = Input::of(engine());
    const float h = input.axis(input_names::horizontal);
    const int key = h > 0.5f ? 1 : h < -0.5f ? -1 : 0;
    // Steps only when the key changes, so holding an arrow turns one page; a press made during a
    // drag is still recorded below but turns none.
    if (key != held_key_ && key != 0 && !dragging_) key > 0 ? next_page() : previous_page();
    held_key_ = key;
    const float wheel = input.axis(input_names::scroll_wheel);
    if (wheel != 0 && !dragging_) wheel < 0 ? next_page() : previous_page();
    if (Text* t = position.get())
        t->text = std::to_string(page_ + 1) + " / " + std::to_string(page_count());
    if (dragging_ || !content) return;
    const float target = target_offset();
    const float distance = target - offset();
    if (std::fabs(distance) <= rest_distance || snap_time <= 0) {
        set_offset(target);
        return;
    }
    const float dt = engine().time().unscaled_delta_time();
    // The share covered depends on elapsed time, not on frame count: 0.1 s at a snap_time of 0.1
    // covers about 63% of the distance left.
    set_offset(offset() + distance * (1.0f - std::exp(-dt / snap_time)));
}

} // namespace furrow
