// A sideways scroll list that comes to rest with one page centred, and can be sent to a page.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui.h"

namespace furrow {

// The pages are the children of `content`, laid out `page_spacing` canvas pixels apart from
// left to right; page p is centred when the content sits at x = -p * page_spacing. The list
// eases towards its page on real time, so it keeps moving behind a paused game.
// While shown it answers the arrow keys (a page each), the mouse wheel and a pointer dragged
// across it; a pointer that lands and lifts without dragging taps what it landed on.
class ScrollSnap : public Component, public PointerTarget {
public:
    Ref<RectTransform> content;
    float page_spacing = 300;
    int start_page = 0;
    float snap_time = 0.1f; // seconds for the distance left to shrink by e (about 1/3)
    Ref<Text> position;     // may be empty: "3 / 20", the page in the middle of the list

    int page_count() const;
    // The page the list rests on or is heading for.
    int current_page() const { return page_; }
    // Scrolls so that `page` is centred. A page outside the list is logged and ignored (false).
    bool go_to_page(int page);
    void next_page();
    void previous_page();

    // A finger moves the content freely; letting go snaps to the nearest page.
    void drag(float pixels);
    void end_drag();

    // Where the content is, and whether it has come to rest on its page.
    float offset() const;
    bool settled() const;

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;

    void pointer_down(Vec2 screen) override;
    void pointer_drag(Vec2 screen) override;
    void pointer_up() override;
    bool taps_through() const override { return true; }

private:
    float target_offset() const { return -static_cast<float>(page_) * page_spacing; }
    void set_offset(float x);
    void go_to_page_op(int page); // the button form, without the answer

    int page_ = 0;
    bool sent_ = false; // sent to a page before Start: that page wins over start_page
    bool dragging_ = false;
    float pointer_x_ = 0; // screen pixels, where the pointer was last
    int held_key_ = 0;    // the arrow held: -1 left, 1 right
};

} // namespace furrow
