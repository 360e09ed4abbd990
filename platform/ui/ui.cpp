/*
 * Reads and writes UI settings as scene data, runs what a button is bound to, and works out the
 * canvas scale. Each from_value returns an empty string on success, or else an error text with its
 * output left as it was. The declare methods publish fields under their scene names. A click goes
 * from Button::press through EventHook::invoke to run_binding, which finds the component and its
 * operation by name at that moment, so a binding may load well and still fail when run.
 */
#include "platform/ui/ui.h"

#include "platform/core/log.h"
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace furrow {

FURROW_COMPONENT(RectTransform);
FURROW_COMPONENT(Image);
FURROW_COMPONENT(Text);
FURROW_COMPONENT(Button);
FURROW_COMPONENT(CanvasScaler);

// ---------------------------------------------------------------- unit float

std::string from_value(const FieldValue& v, const Resolver& r, UnitFloat& out) {
    // Reads a plain float first and clamps it after, so 1.5 is stored as 1 and is no error; only a
    // value that isn't a float is refused.
    float f = 0;
    std::string error = from_value(v, r, f);
    if (error.empty()) out.value = clamp01(f);
    return error;
}
FieldValue to_value(UnitFloat v) {
    return to_value(v.value);
}
std::string to_text(UnitFloat v) {
    return to_text(v.value);
}
// The pointer is never read: its type only selects the overload, as in the other type_label
// functions here.
const char* type_label(const UnitFloat*) {
    return "float";
}

// ---------------------------------------------------------------- fonts

namespace {
std::string configure_font(Font& font, const FieldValue& entry, const Resolver&) {
    if (std::string e = only_keys(entry, {"file"}); !e.empty()) return e;
    // The "file" entry is optional, and without it the font keeps the name it has. Any other key
    // is refused above, so a misspelt one is reported instead of ignored.
    if (const FieldValue* file = entry.member("file")) {
        const auto* name = file->as<std::string>();
        if (!name || name->empty()) return "file: expected a file name";
        // Only a plain name passes, as the file is looked for in the font folder; the reason for a
        // refusal is put into the message.
        if (std::string problem = plain_name_problem(*name); !problem.empty())
            return "file: \"" + *name + "\" is not a file of the font folder (" + problem + ")";
        font.file = *name;
    }
    return {};
}
} // namespace

FURROW_ASSET_KIND(Font, "fonts", "font", configure_font);

// ---------------------------------------------------------------- alignment

namespace {
// A value named by one of `names`, or given as its index.
template <class E, std::size_t N>
std::string enum_from_value(const FieldValue& v, const Resolver& r, const char* const (&names)[N],
                            E& out, const char* what, const char* choices,
                            const char* range_error) {
    // A text must match a name exactly, capitals included: "Sliced" gives index 1, while "sliced"
    // is an error that lists the choices.
    if (const auto* name = v.as<std::string>()) {
        for (std::size_t i = 0; i < N; ++i)
            if (*name == names[i]) {
                out = static_cast<E>(i);
                return {};
            }
        return std::string("no ") + what + " \"" + *name + "\"" + choices;
    }
    int i = 0;
    if (std::string error = from_value(v, r, i); !error.empty()) return error;
    // Checked before the cast, so no number without a name gets into the enum: with two names, 0
    // and 1 pass and 2 is refused.
    if (i < 0 || i >= static_cast<int>(N)) return range_error;
    out = static_cast<E>(i);
    return {};
}

// The place in this table is the enum's number, used as an index in both directions, so the order
// must follow TextAlign: "middle_center" is 4.
constexpr const char* align_names[] = {"upper_left",  "upper_center",  "upper_right",
                                       "middle_left", "middle_center", "middle_right",
                                       "lower_left",  "lower_center",  "lower_right"};
} // namespace

std::string from_value(const FieldValue& v, const Resolver& r, TextAlign& out) {
    return enum_from_value(v, r, align_names, out, "alignment", " (upper_left ... lower_right)",
                           "an alignment is 0 to 8");
}
FieldValue to_value(TextAlign v) {
    // Written as a name, which from_value reads back. The index isn't checked, so the value must
    // be one of the nine.
    return FieldValue(std::string(align_names[static_cast<int>(v)]));
}
std::string to_text(TextAlign v) {
    return align_names[static_cast<int>(v)];
}
const char* type_label(const TextAlign*) {
    return "alignment";
}

// ---------------------------------------------------------------- image type

namespace {
// Same order as ImageType: simple is 0, sliced is 1. A new type needs its name added here, or
// to_value and to_text would read past the end.
constexpr const char* image_type_names[] = {"Simple", "Sliced"};
} // namespace

std::string from_value(const FieldValue& v, const Resolver& r, ImageType& out) {
    return enum_from_value(v, r, image_type_names, out, "image type", " (Simple, Sliced)",
                           "an image type is 0 (Simple) or 1 (Sliced)");
}
FieldValue to_value(ImageType v) {
    return FieldValue(std::string(image_type_names[static_cast<int>(v)]));
}
std::string to_text(ImageType v) {
    return image_type_names[static_cast<int>(v)];
}
const char* type_label(const ImageType*) {
    return "image type";
}

// ---------------------------------------------------------------- bindings

namespace {

// A member that is missing, isn't a text or is empty gives the same error, and out is set only on
// success.
std::string text_member(const FieldValue& v, const char* name, std::string& out) {
    const FieldValue* m = v.member(name);
    const std::string* s = m ? m->as<std::string>() : nullptr;
    if (!s || s->empty()) return std::string("a binding needs a \"") + name + "\" name";
    out = *s;
    return {};
}

// An operation with an argument called without one gets the zero of its kind,
// as a listener left at its default does.
FieldValue argument_for(const Operation& op, const FieldValue& given) {
    // A given argument is passed on as it is, even when its kind doesn't fit the operation;
    // call_operation reports that as an error. Only a null one is replaced, for example by 0 for
    // an integer or real.
    if (!given.is_null()) return given;
    switch (op.arg) {
    case Operation::Arg::integer:
    case Operation::Arg::real:
        return FieldValue(0);
    case Operation::Arg::boolean:
        return FieldValue(false);
    case Operation::Arg::text:
        return FieldValue(std::string());
    case Operation::Arg::none:
        break;
    }
    return given;
}

} // namespace

std::string from_value(const FieldValue& v, const Resolver& r, ButtonBinding& out) {
    if (!v.as<FieldValue::Map>())
        return "expected a binding {\"target\", \"component\", \"operation\", \"argument\"}";
    // Filled step by step and moved to out only at the end, so a binding that fails halfway
    // doesn't leave a mix of old and new parts.
    ButtonBinding parsed;
    const FieldValue* target = v.member("target");
    if (!target || target->is_null()) return "a binding needs a \"target\"";
    if (std::string error = from_value(*target, r, parsed.target); !error.empty())
        return "target: " + error;
    // Catches a target that was read without an error but still left the reference empty.
    if (!parsed.target) return "a binding needs a \"target\"";
    if (std::string error = text_member(v, "component", parsed.component); !error.empty())
        return error;
    // The class name can be checked while loading, but the operation's name is only required to be
    // there: operations are declared by a component instance, so run_binding is the first to look
    // it up.
    if (!find_component_type(parsed.component))
        return "no component class \"" + parsed.component + "\"";
    if (std::string error = text_member(v, "operation", parsed.operation); !error.empty())
        return error;
    if (const FieldValue* arg = v.member("argument")) {
        // Lists, maps and objects are refused, because argument_for and to_text deal only with
        // numbers, true/false and texts.
        if (arg->as<FieldValue::List>() || arg->as<FieldValue::Map>() || arg->as<Object*>())
            return "argument: expected a number, true/false or a text";
        parsed.argument = *arg;
    }
    out = std::move(parsed);
    return {};
}

FieldValue to_value(const ButtonBinding& v) {
    FieldValue::Map map;
    // Cast to the Object base so the value holds an object reference, the form in which FieldValue
    // keeps objects. A target that is gone is written as null, which from_value refuses when it is
    // read back.
    map.push_back({"target", FieldValue(static_cast<Object*>(v.target.get()))});
    map.push_back({"component", FieldValue(v.component)});
    map.push_back({"operation", FieldValue(v.operation)});
    // Left out when null; from_value reads a missing argument as null again, so the round trip
    // keeps it.
    if (!v.argument.is_null()) map.push_back({"argument", v.argument});
    return FieldValue(std::move(map));
}

std::string to_text(const ButtonBinding& v) {
    std::string out = object_text(v.target.get()) + " " + v.component + "." + v.operation + "(";
    // A null argument matches none of these cases and leaves empty brackets, as in "Levels()".
    if (const auto* d = v.argument.as<double>())
        out += to_text(*d);
    else if (const auto* b = v.argument.as<bool>())
        out += to_text(*b);
    else if (const auto* s = v.argument.as<std::string>())
        out += "\"" + *s + "\"";
    return out + ")";
}

const char* type_label(const ButtonBinding*) {
    return "binding";
}

bool run_binding(const ButtonBinding& binding) {
    GameObject* target = binding.target.get();
    // The target may have been destroyed since the binding was loaded, so this is checked on each
    // run.
    if (!target) {
        log_error("UI binding " + binding.component + "." + binding.operation +
                  ": its target object is gone");
        return false;
    }
    Component* component = target->get_component(binding.component);
    if (!component) {
        log_error("UI binding: no " + binding.component + " on " + target->path());
        return false;
    }
    // Asks the live component to declare itself again for every call, so the operation found is
    // tied to this instance. op belongs to the declaration, which therefore has to stay in scope
    // until the call is done.
    Declaration declaration(*component);
    component->declare(declaration);
    const Operation* op = declaration.find_operation(binding.operation);
    if (!op) {
        log_error("UI binding: " + binding.component + " on " + target->path() +
                  " has no operation " + binding.operation);
        return false;
    }
    if (std::string error = call_operation(*op, argument_for(*op, binding.argument));
        !error.empty()) {
        log_error("UI binding " + binding.component + "." + binding.operation + " on " +
                  target->path() + ": " + error);
        return false;
    }
    return true;
}

// A listener added while this runs waits for the next invoke, and a binding removed meanwhile
// still gets its turn in this one.
void EventHook::invoke() const {
    // Copies, so a listener that changes the list does not pull it from under us.
    const std::vector<ButtonBinding> run = bindings;
    const std::vector<std::function<void()>> callbacks = listeners_;
    // The result is dropped on purpose: run_binding has already logged the failure, and the
    // remaining listeners still run.
    for (const ButtonBinding& b : run)
        run_binding(b);
    for (const auto& callback : callbacks)
        callback();
}

std::string from_value(const FieldValue& v, const Resolver& r, EventHook& out) {
    // Null empties the bindings from scene data but leaves the listeners added in code, which
    // scene data knows nothing about.
    if (v.is_null()) {
        out.bindings.clear();
        return {};
    }
    std::vector<ButtonBinding> parsed;
    // Wraps the local list so the general list reader fills it, one binding at a time through the
    // from_value above. The old bindings are replaced only once the whole list has been read.
    TypedField<std::vector<ButtonBinding>> field(parsed);
    if (std::string error = field.assign(v, r); !error.empty()) return error;
    out.bindings = std::move(parsed);
    return {};
}

FieldValue to_value(const EventHook& v) {
    FieldValue::List list;
    for (const ButtonBinding& b : v.bindings)
        list.push_back(to_value(b));
    return FieldValue(std::move(list));
}

std::string to_text(const EventHook& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.bindings.size(); ++i) {
        if (i) out += ", ";
        out += to_text(v.bindings[i]);
    }
    return out + "]";
}

const char* type_label(const EventHook*) {
    return "list of binding";
}

// ---------------------------------------------------------------- components

void RectTransform::declare(Declaration& d) {
    // These strings are the names used in scene data, not the C++ member names; changing one
    // breaks scenes that set the field.
    d.field("anchoredPosition", anchored_position).field("sizeDelta", size_delta);
    d.field("anchorMin", anchor_min).field("anchorMax", anchor_max).field("pivot", pivot);
}

void Image::set_fill_amount(float amount) {
    fill_amount_.value = clamp01(amount);
}

void Image::declare(Declaration& d) {
    d.field("sprite", sprite).field("color", color).field("type", type).field("fill", fill);
    d.field("preserveAspect", preserve_aspect);
    // fillAmount is declared as a UnitFloat, so a value from scene data is clamped just as in
    // set_fill_amount.
    d.field("fillAmount", fill_amount_).field("raycastTarget", raycast_target);
}

void Text::declare(Declaration& d) {
    d.field("text", text).field("color", color).field("fontSize", font_size);
    d.field("alignment", alignment).field("font", font).field("raycastTarget", raycast_target);
}

bool Button::press() {
    // Checked here for every caller, so neither a pointer nor a shortcut key can run a button that
    // is switched off or hidden.
    if (!interactable || !is_active_and_enabled()) return false;
    on_click.invoke();
    // True means the listeners were run, not that they succeeded; invoke reports nothing back.
    return true;
}

void Button::declare(Declaration& d) {
    d.field("interactable", interactable).field("onClick", on_click);
}

float CanvasScaler::scale_factor(Vec2 screen) const {
    if (ui_scale_mode == ScaleMode::constant_pixel_size)
        return constant_scale_factor > 0 ? constant_scale_factor : 1;
    // With a size of zero or less there is no ratio to take, and the logarithms below need
    // positive ones, so the scale falls back to 1.
    if (reference_resolution.x <= 0 || reference_resolution.y <= 0) return 1;
    if (screen.x <= 0 || screen.y <= 0) return 1;
    const float wx = screen.x / reference_resolution.x;
    const float wy = screen.y / reference_resolution.y;
    // For a reference of 800 x 600 on a screen of 1600 x 600, wx is 2 and wy is 1: expand takes 1
    // and shrink takes 2.
    switch (screen_match_mode) {
    case ScreenMatchMode::expand:
        return std::min(wx, wy);
    case ScreenMatchMode::shrink:
        return std::max(wx, wy);
    case ScreenMatchMode::match_width_or_height:
        break;
    }
    // Blend in log space, so halfway between a 2x and a 0.5x fit is 1x.
    const float t = clamp01(match_width_or_height);
    // At t = 0 this is wx and at t = 1 it is wy. With wx 4 and wy 1, halfway is 2, where a plain
    // average would give 2.5. The clamp keeps t from going past either fit.
    return std::exp2(std::log2(wx) * (1 - t) + std::log2(wy) * t);
}

void CanvasScaler::declare(Declaration& d) {
    d.field("uiScaleMode", ui_scale_mode).field("scaleFactor", constant_scale_factor);
    d.field("referenceResolution", reference_resolution);
    d.field("screenMatchMode", screen_match_mode);
    d.field("matchWidthOrHeight", match_width_or_height);
}

} // namespace furrow
