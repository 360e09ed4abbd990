// Screen layout of the canvases: where each rectangle stands on the screen,
// the UI list the canvases draw, and the hit test every press goes through.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <optional>
#include <vector>

namespace furrow {

// The root of a UI tree drawn over the screen. Canvases draw in rising sort
// order; of equal ones, the one that came alive first draws first. A canvas
// inside another draws as part of it, in its place among its siblings, unless
// it overrides sorting: then it draws after the rest of the outer canvas, in
// rising sort order, and takes presses before it (a panel over the controls). A canvas
// inside another that is switched off draws nothing and takes no press.
class Canvas : public Component {
public:
    int sort_order = 0;
    bool override_sorting = false;

    void OnEnable() override;
    void OnDisable() override;
    void declare(Declaration& d) override;
};

// A rectangle on the screen in pixels, from the top left, y down.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    Vec2 center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const ScreenRect&) const = default;
};

// What a point on the screen landed on.
struct UiHit {
    Ref<GameObject> target; // the topmost raycast target under the point, or empty
    Ref<Button> button;     // the button that takes the press: on the target or above it
    bool pressed = false;   // the button ran its bindings
};

class UiSystem : public EngineSystem {
public:
    explicit UiSystem(Engine& engine) : engine_(engine) {}
    static UiSystem& of(Engine& engine) { return engine.system<UiSystem>(); }

    // The screen in pixels (the render system's).
    Vec2 screen_size() const;

    // Where the object's rectangle stands now, or nothing when the object is
    // under no live canvas. Objects without a RectTransform fill their parent.
    std::optional<ScreenRect> screen_rect(const GameObject& object) const;

    // The UI list of everything active and enabled, in drawing order.
    void build(UiList& out) const;

    // The topmost image or text that catches presses under the point, and the
    // button that would take the press.
    UiHit hit_test(Vec2 point) const;
    // A press at the point: the button under it runs, when it is interactable
    // and nothing drawn above it caught the point.
    UiHit press_at(Vec2 point);
    static UiHit press_at(Engine& engine, Vec2 point) { return of(engine).press_at(point); }

    // A rectangle being laid out: its corners in screen pixels with y up (the
    // canvas's own direction), and the pixels one canvas unit spans inside it.
    // A turned rectangle stands where its centre is, corners as if unturned,
    // turned by `angle` (radians, counter-clockwise) about that centre; its
    // children are laid out in the unturned rectangle and turn with it.
    struct Frame {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float sx = 1, sy = 1;
        float angle = 0;
    };

    // The list the render pass built this frame: the render system's, which
    // this system fills in the render phase after the cameras.
    const UiList& ui_list() const { return RenderSystem::of(engine_).ui_list(); }
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::render, RenderSystem::ui_order}};
        return slots;
    }
    // A headless run that reads no lists lists no UI either (presses find their target by
    // walking the canvases, not by the list).
    void run(FramePhase) override {
        RenderSystem& render = RenderSystem::of(engine_);
        if (render.lists_read()) build(render.ui_list());
    }

private:
    friend class Canvas;
    template <class Visit> void walk(Visit&& visit) const;
    // A nested canvas that draws after the rest of its outer one.
    struct Deferred {
        const GameObject* object;
        Frame parent;
        int sort_order;
    };
    template <class Visit>
    void walk_object(const GameObject& object, const Frame& parent, int canvas, Visit& visit,
                     std::vector<Deferred>& later) const;
    const std::vector<Canvas*>& drawing_order() const;

    Engine& engine_;
    std::vector<Ref<Canvas>> canvases_; // in the order they came alive
    mutable std::vector<Canvas*> order_;
    mutable std::vector<Deferred> later_; // kept, so a frame's walk takes no memory
};

} // namespace furrow
