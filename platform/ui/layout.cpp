#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace furrow {

FURROW_COMPONENT(Canvas);

void Canvas::OnEnable() {
    UiSystem::of(engine()).canvases_.emplace_back(this);
}

void Canvas::OnDisable() {
    if (auto* system = engine().find_system<UiSystem>())
        std::erase(system->canvases_, Ref<Canvas>(this));
}

void Canvas::declare(Declaration& d) {
    d.field("sortingOrder", sort_order).field("overrideSorting", override_sorting);
}

namespace {

using Frame = UiSystem::Frame;

// Turns a point by the angle whose cosine and sine are c and s about a centre.
Vec2 turn_about(Vec2 p, Vec2 centre, float c, float s) {
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

// How far the transform turns the rectangle in the screen's plane, radians
// counter-clockwise: where it takes the x axis, seen from the front.
float screen_turn(const Quat& q) {
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0;
    const Vec3 x = q * Vec3{1, 0, 0};
    return x.x == 0 && x.y == 0 ? 0 : std::atan2(x.y, x.x);
}

// The object's rectangle inside its parent's. An object without a
// RectTransform fills its parent. Its transform's position adds to the
// anchored position, its scale scales the rectangle about the pivot and its
// rotation about z turns it about the pivot, so code that moves, scales or
// turns a UI object moves, scales or turns what is drawn.
Frame place_in(const GameObject& object, const Frame& parent) {
    Vec2 anchor_min{0, 0}, anchor_max{1, 1}, pivot{0.5f, 0.5f}, offset, size;
    if (const auto* rect = object.get_component<RectTransform>()) {
        anchor_min = rect->anchor_min;
        anchor_max = rect->anchor_max;
        pivot = rect->pivot;
        offset = rect->anchored_position;
        size = rect->size_delta;
    }
    const Vec3 position = object.local_position();
    const Vec3 scale = object.local_scale();
    const float pw = parent.x1 - parent.x0, ph = parent.y1 - parent.y0;
    const float ax0 = parent.x0 + pw * anchor_min.x, ax1 = parent.x0 + pw * anchor_max.x;
    const float ay0 = parent.y0 + ph * anchor_min.y, ay1 = parent.y0 + ph * anchor_max.y;
    const float w = std::max(0.0f, (ax1 - ax0) + size.x * parent.sx) * scale.x;
    const float h = std::max(0.0f, (ay1 - ay0) + size.y * parent.sy) * scale.y;
    const float px = ax0 + (ax1 - ax0) * pivot.x + (offset.x + position.x) * parent.sx;
    const float py = ay0 + (ay1 - ay0) * pivot.y + (offset.y + position.y) * parent.sy;
    Frame f{px - pivot.x * w,       py - pivot.y * h,    px + (1 - pivot.x) * w,
            py + (1 - pivot.y) * h, parent.sx * scale.x, parent.sy * scale.y};
    // A negative scale mirrors the rectangle; it still covers the same pixels.
    if (f.x0 > f.x1) std::swap(f.x0, f.x1);
    if (f.y0 > f.y1) std::swap(f.y0, f.y1);
    const float own = screen_turn(object.local_rotation());
    if (own == 0 && parent.angle == 0) return f;
    // Turned about its pivot, then along with the parent about the parent's centre.
    Vec2 centre{(f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2};
    if (own != 0) centre = turn_about(centre, {px, py}, std::cos(own), std::sin(own));
    if (parent.angle != 0)
        centre = turn_about(centre, {(parent.x0 + parent.x1) / 2, (parent.y0 + parent.y1) / 2},
                            std::cos(parent.angle), std::sin(parent.angle));
    const float hw = (f.x1 - f.x0) / 2, hh = (f.y1 - f.y0) / 2;
    f.x0 = centre.x - hw;
    f.x1 = centre.x + hw;
    f.y0 = centre.y - hh;
    f.y1 = centre.y + hh;
    f.angle = parent.angle + own;
    return f;
}

// Whether a point of the screen (y down) lies on the rectangle as drawn, turned or not.
bool covers(const Frame& f, Vec2 screen, Vec2 point) {
    if (f.angle != 0) {
        // Turn the point back into the unturned rectangle (y up while turning).
        const Vec2 centre{(f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2};
        const Vec2 p = turn_about({point.x, screen.y - point.y}, centre, std::cos(f.angle),
                                  -std::sin(f.angle));
        point = {p.x, screen.y - p.y};
    }
    return ScreenRect{f.x0, screen.y - f.y1, f.x1 - f.x0, f.y1 - f.y0}.contains(point);
}

ScreenRect on_screen(const Frame& f, Vec2 screen) {
    return {f.x0, screen.y - f.y1, f.x1 - f.x0, f.y1 - f.y0};
}

Frame root_frame(const Canvas& canvas, Vec2 screen) {
    const auto* scaler = canvas.game_object().get_component<CanvasScaler>();
    const float s = scaler && scaler->is_active_and_enabled() ? scaler->scale_factor(screen) : 1;
    return {0, 0, screen.x, screen.y, s, s};
}

// The part of `r` a picture of that width-to-height ratio takes when it keeps its shape:
// the whole width or the whole height, centred. An unknown shape takes all of `r`.
ScreenRect fit_shape(const ScreenRect& r, const Sprite* sprite) {
    const Texture* texture = sprite ? sprite->texture.get() : nullptr;
    if (!texture || texture->width <= 0 || texture->height <= 0 || r.width <= 0 || r.height <= 0)
        return r;
    const float aspect = static_cast<float>(texture->width) / static_cast<float>(texture->height);
    ScreenRect fitted = r;
    if (r.width > r.height * aspect)
        fitted.width = r.height * aspect;
    else
        fitted.height = r.width / aspect;
    fitted.x = r.x + (r.width - fitted.width) / 2;
    fitted.y = r.y + (r.height - fitted.height) / 2;
    return fitted;
}

// The outermost live canvas at or above the object: the root its tree draws under.
const Canvas* root_canvas(const GameObject& object) {
    const Canvas* root = nullptr;
    for (const GameObject* o = &object; o; o = o->parent())
        if (const auto* c = o->get_component<Canvas>(); c && c->is_active_and_enabled()) root = c;
    return root;
}

} // namespace

Vec2 UiSystem::screen_size() const {
    return RenderSystem::of(engine_).screen_size;
}

const std::vector<Canvas*>& UiSystem::drawing_order() const {
    order_.clear();
    for (const Ref<Canvas>& ref : canvases_) {
        Canvas* canvas = ref.get();
        if (!canvas || !canvas->is_active_and_enabled()) continue;
        // A canvas inside another draws as part of the outer one.
        if (root_canvas(canvas->game_object()) != canvas) continue;
        order_.push_back(canvas);
    }
    // By sort order, keeping the list's order among equals: an insertion sort,
    // as there are few canvases and std::stable_sort takes scratch memory each frame.
    for (std::size_t i = 1; i < order_.size(); ++i)
        for (std::size_t j = i; j > 0 && order_[j]->sort_order < order_[j - 1]->sort_order; --j)
            std::swap(order_[j], order_[j - 1]);
    return order_;
}

template <class Visit> void UiSystem::walk(Visit&& visit) const {
    const Vec2 screen = screen_size();
    std::vector<Deferred>& later = later_;
    for (const Canvas* canvas : drawing_order()) {
        const Frame root = root_frame(*canvas, screen);
        const GameObject& object = canvas->game_object();
        for (const auto& c : object.components())
            visit(object, *c, root, canvas->sort_order);
        later.clear();
        for (const auto& child : object.children())
            walk_object(*child, root, canvas->sort_order, visit, later);
        // Overriding canvases, lowest sort order first, in the order met among equals; one
        // met inside a deferred one joins the queue.
        for (std::size_t done = 0; done < later.size(); ++done) {
            std::size_t pick = done;
            for (std::size_t i = done + 1; i < later.size(); ++i)
                if (later[i].sort_order < later[pick].sort_order) pick = i;
            std::rotate(later.begin() + static_cast<std::ptrdiff_t>(done),
                        later.begin() + static_cast<std::ptrdiff_t>(pick),
                        later.begin() + static_cast<std::ptrdiff_t>(pick) + 1);
            const Deferred d = later[done];
            const Frame frame = place_in(*d.object, d.parent);
            for (const auto& c : d.object->components())
                visit(*d.object, *c, frame, canvas->sort_order);
            for (const auto& child : d.object->children())
                walk_object(*child, frame, canvas->sort_order, visit, later);
        }
    }
}

template <class Visit>
void UiSystem::walk_object(const GameObject& object, const Frame& parent, int canvas, Visit& visit,
                           std::vector<Deferred>& later) const {
    if (!object.active_self()) return;
    if (const auto* own = object.get_component<Canvas>()) {
        // A switched-off canvas draws nothing and takes no press; what is under it keeps its
        // state, so it comes back as it was.
        if (!own->enabled()) return;
        if (own->override_sorting) {
            later.push_back({&object, parent, own->sort_order});
            return;
        }
    }
    const Frame frame = place_in(object, parent);
    for (const auto& c : object.components())
        visit(object, *c, frame, canvas);
    for (const auto& child : object.children())
        walk_object(*child, frame, canvas, visit, later);
}

std::optional<ScreenRect> UiSystem::screen_rect(const GameObject& object) const {
    const Canvas* canvas = root_canvas(object);
    if (!canvas) return std::nullopt;
    const Vec2 screen = screen_size();
    // Down the chain from the canvas to the object.
    const GameObject* chain[64];
    std::size_t n = 0;
    for (const GameObject* o = &object; o != &canvas->game_object(); o = o->parent()) {
        if (n == std::size(chain)) return std::nullopt;
        chain[n++] = o;
    }
    Frame frame = root_frame(*canvas, screen);
    while (n > 0)
        frame = place_in(*chain[--n], frame);
    return on_screen(frame, screen);
}

void UiSystem::build(UiList& out) const {
    out.clear();
    const Vec2 screen = screen_size();
    out.screen = screen;
    walk([&](const GameObject&, const Component& c, const Frame& frame, int canvas) {
        if (!c.is_active_and_enabled()) return;
        const auto* image = component_cast<Image>(&c);
        const auto* text = image ? nullptr : component_cast<Text>(&c);
        if (!image && !text) return; // draws nothing
        ScreenRect r = on_screen(frame, screen);
        if (image && image->preserve_aspect) r = fit_shape(r, image->sprite.get());
        UiItem item;
        item.rect = {r.x, r.y, r.width, r.height};
        item.source = static_cast<std::uint64_t>(c.instance_id());
        item.canvas = canvas;
        item.rotation = frame.angle * (180 / std::numbers::pi_v<float>);
        if (image) {
            item.kind = UiItem::Kind::image;
            item.color = image->color;
            item.sprite = image->sprite.get();
            item.fill = image->fill ? image->fill_amount() : 1;
            // A sprite pixel is a canvas unit, so the corners scale with the canvas.
            if (image->type == ImageType::sliced && item.sprite) {
                const Vec4 b = item.sprite->border;
                const float sx = std::abs(frame.sx), sy = std::abs(frame.sy);
                item.slice = {b.x * sx, b.y * sy, b.z * sx, b.w * sy};
            }
        } else {
            item.kind = UiItem::Kind::text;
            item.color = text->color;
            item.text = &text->text;
            item.font = text->font.get();
            item.font_size = static_cast<float>(text->font_size) * std::abs(frame.sy);
            item.align = text->alignment;
        }
        out.items.push_back(item);
    });
}

UiHit UiSystem::hit_test(Vec2 point) const {
    const Vec2 screen = screen_size();
    const GameObject* top = nullptr;
    walk([&](const GameObject& object, const Component& c, const Frame& frame, int) {
        if (!c.is_active_and_enabled()) return;
        bool catches = false;
        if (const auto* image = component_cast<Image>(&c))
            catches = image->raycast_target;
        else if (const auto* text = component_cast<Text>(&c))
            catches = text->raycast_target;
        // Later ones draw on top, so the last one under the point wins.
        if (catches && covers(frame, screen, point)) top = &object;
    });
    UiHit hit;
    if (!top) return hit;
    hit.target.reset(const_cast<GameObject*>(top));
    // The press goes to the nearest button at or above what caught it, within its canvas.
    const GameObject* root = &root_canvas(*top)->game_object();
    for (const GameObject* o = top; o; o = o->parent()) {
        if (auto* button = o->get_component<Button>(); button && button->is_active_and_enabled()) {
            hit.button.reset(button);
            break;
        }
        if (o == root) break;
    }
    return hit;
}

UiHit UiSystem::press_at(Vec2 point) {
    UiHit hit = hit_test(point);
    if (Button* button = hit.button.get()) hit.pressed = button->press();
    return hit;
}

} // namespace furrow
