// UI components: rectangles, images, texts, buttons with their on-click
// bindings, and the canvas scaler. Headless they hold state; a window draws them.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"

#include <functional>
#include <string>
#include <vector>

namespace furrow {

// One listener set in scene data: call OPERATION of the component of class
// COMPONENT on TARGET, with ARGUMENT (null for operations without one).
//   {"target": "/Menu", "component": "MySelection", "operation": "Levels", "argument": 2}
struct ButtonBinding {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    FieldValue argument;
};

std::string from_value(const FieldValue& v, const Resolver& r, ButtonBinding& out);
FieldValue to_value(const ButtonBinding& v);
std::string to_text(const ButtonBinding& v);
const char* type_label(const ButtonBinding*);

// Runs one binding. A binding that cannot be resolved (target gone, no such
// component or operation, argument of the wrong kind) is logged as an error
// and returns false; it never throws.
bool run_binding(const ButtonBinding& binding);

// A list of listeners: bindings from scene data, plus callbacks added in code
// (not part of scene data, not copied with the object).
class EventHook {
public:
    std::vector<ButtonBinding> bindings;

    // Runs every binding in order, then every callback; one that fails does
    // not stop the rest.
    void invoke() const;
    void add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    std::size_t size() const { return bindings.size() + listeners_.size(); }

private:
    std::vector<std::function<void()>> listeners_;
};

std::string from_value(const FieldValue& v, const Resolver& r, EventHook& out);
FieldValue to_value(const EventHook& v);
std::string to_text(const EventHook& v);
const char* type_label(const EventHook*);

// A float kept within 0..1 however it is set: in code, scene data or scripts.
struct UnitFloat {
    float value = 0;
};
std::string from_value(const FieldValue& v, const Resolver& r, UnitFloat& out);
FieldValue to_value(UnitFloat v);
std::string to_text(UnitFloat v);
const char* type_label(const UnitFloat*);

// A UI rectangle: anchors and pivot in parent-relative 0..1 units, position
// and size in canvas units (y up). Its place on the screen is worked out by
// the canvas it stands under (platform/ui/layout.h).
class RectTransform : public Component {
public:
    Vec2 anchored_position;
    Vec2 size_delta{100, 100};
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};

    void declare(Declaration& d) override;
};

// Text alignment in scene data and scripts: a name ("middle_center") or its number.
std::string from_value(const FieldValue& v, const Resolver& r, TextAlign& out);
FieldValue to_value(TextAlign v);
std::string to_text(TextAlign v);
const char* type_label(const TextAlign*);

// A typeface for texts, by the file it is read from.
class Font : public Asset {
public:
    std::string file;
};

// How an image spreads its sprite over its rectangle: stretched whole, or
// sliced, where the sprite's border corners keep their size and only the
// edges and the middle stretch (a panel of any shape keeps round corners).
enum class ImageType : std::uint8_t { simple = 0, sliced = 1 };
std::string from_value(const FieldValue& v, const Resolver& r, ImageType& out);
FieldValue to_value(ImageType v);
std::string to_text(ImageType v);
const char* type_label(const ImageType*);

// A picture. "Enabled" is the component's own enabled flag.
class Image : public Component {
public:
    Ref<Sprite> sprite;
    Color color = Color::white();
    ImageType type = ImageType::simple; // "type": "Simple" or "Sliced"
    bool fill = false;                  // drawn filled (a progress bar) rather than whole
    // Drawn at its sprite's own shape, as large as fits the rectangle and centred in it,
    // rather than stretched over it (a round wheel stays round on a wide button). Needs a
    // sprite whose texture has a size; presses still land on the whole rectangle.
    bool preserve_aspect = false;
    // Catches presses: whatever lies under it on the screen does not get them.
    bool raycast_target = true;

    float fill_amount() const { return fill_amount_.value; }
    // Clamped to 0..1: progress bars are filled by adding steps past the end.
    void set_fill_amount(float amount);

    void declare(Declaration& d) override;

private:
    UnitFloat fill_amount_{1};
};

class Text : public Component {
public:
    std::string text;
    Color color = Color::black();
    int font_size = 14;
    TextAlign alignment = TextAlign::upper_left;
    Ref<Font> font; // empty: the default font
    // Labels let presses through to the button they sit on.
    bool raycast_target = false;

    void declare(Declaration& d) override;
};

class Button : public Component {
public:
    bool interactable = true;
    EventHook on_click; // "onClick" in scene data

    // Runs the on-click bindings in order, only when the button is
    // interactable and active and enabled. True when they ran.
    bool press();

    void declare(Declaration& d) override;
};

enum class ScaleMode { constant_pixel_size = 0, scale_with_screen_size = 1 };
enum class ScreenMatchMode { match_width_or_height = 0, expand = 1, shrink = 2 };

// How the canvas scales to the screen: a fixed factor, or a reference
// resolution fitted to the screen's width, height, or both (expand keeps the
// whole reference area on the screen, shrink fills the screen with it).
class CanvasScaler : public Component {
public:
    ScaleMode ui_scale_mode = ScaleMode::scale_with_screen_size;
    float constant_scale_factor = 1; // for constant pixel size
    Vec2 reference_resolution{800, 600};
    ScreenMatchMode screen_match_mode = ScreenMatchMode::match_width_or_height;
    float match_width_or_height = 0; // 0 width, 1 height

    // Screen pixels per canvas unit for a screen of that size.
    float scale_factor(Vec2 screen) const;

    void declare(Declaration& d) override;
};

} // namespace furrow
