/*
 * Lets the player rebind keys and keeps the bindings in the store. Pick notes the chosen action in
 * picking_ and starts a keyboard capture; Update then polls for the captured key, binds it and
 * saves if the binding changed. The keyboard holds the live bindings, so show and save both read
 * from it, and apply loads it from the store. picking_ is -1 while nothing is awaited, and
 * whatever ends a wait early also stops the capture.
 */
#include "menu/key_settings.h"

#include "core/keys.h"
#include "platform/input/keyboard.h"
#include "platform/store/store.h"

#include <string>

namespace furrow {

FURROW_COMPONENT(KeySettings);

namespace {
void set_text(const Ref<Text>& text, std::string value) {
    if (Text* t = text.get()) t->text = std::move(value);
}

std::string label_of(std::string_view key) {
    const KeyboardKey* k = find_keyboard_key(key);
    return std::string(k ? k->label : key);
}
} // namespace

void KeySettings::declare(Declaration& d) {
    d.field("panel", panel)
        .field("keys", keys)
        .field("status", status)
        .operation("Open", &KeySettings::Open)
        .operation("Close", &KeySettings::Close)
        .operation("Pick", &KeySettings::Pick)
        .operation("Defaults", &KeySettings::Defaults);
}

void KeySettings::apply(Engine& engine) {
    Keyboard& keyboard = Keyboard::of(engine);
    // One by one, so a damaged store that names a key twice still leaves each key one action.
    for (const KeyActionInfo& a : key_actions()) {
        // A code that matches no key, or a key kept for its own job, falls back to the action's
        // default.
        const int code =
            engine.store().get(keys::word_number(keys::key_binding, static_cast<int>(a.action)));
        const KeyboardKey* key = keyboard_key_of_code(code);
        const std::string_view wanted =
            key && kept_key_reason(key->name).empty() ? key->name : a.default_key;
        if (keyboard.key_of(a.action) != wanted) keyboard.bind(a.action, wanted);
    }
}

void KeySettings::Start() {
    apply(engine());
    show();
}

void KeySettings::Update() {
    if (picking_ < 0) return;
    Keyboard& keyboard = Keyboard::of(engine());
    // The panel can be hidden without Close being called, so the wait is dropped here too;
    // otherwise the next key pressed elsewhere would be bound.
    if (GameObject* p = panel.get(); p && !p->active_in_hierarchy()) {
        keyboard.stop_capture();
        picking_ = -1;
        show();
        return;
    }
    const std::optional<std::string> key = keyboard.take_captured();
    if (!key) return;
    const auto action = static_cast<KeyAction>(picking_);
    // Cleared before show() runs, so the row goes back to a key label instead of "...".
    picking_ = -1;
    if (*key == "Escape") {
        set_text(status, std::string(key_action(action).label) + " stays on " +
                             label_of(keyboard.key_of(action)));
    } else {
        const Keyboard::Rebound r = keyboard.bind(action, *key);
        set_text(status, r.message);
        // Only these two outcomes changed the keyboard; after any other there is nothing new to
        // store.
        if (r.outcome == Keyboard::Rebound::Outcome::bound ||
            r.outcome == Keyboard::Rebound::Outcome::swapped)
            save();
    }
    show();
}

void KeySettings::OnDisable() {
    if (picking_ < 0) return;
    Keyboard::of(engine()).stop_capture();
    picking_ = -1;
}

void KeySettings::Open() {
    if (GameObject* p = panel.get()) p->set_active(true);
    set_text(status, "Tap an action, then press its new key");
    show();
}

void KeySettings::Close() {
    Keyboard::of(engine()).stop_capture();
    picking_ = -1;
    if (GameObject* p = panel.get()) p->set_active(false);
}

void KeySettings::Pick(int action) {
    // The number is cast to KeyAction and used for lookups, so one outside the list is ignored.
    if (action < 0 || action >= static_cast<int>(key_action_count)) return;
    picking_ = action;
    Keyboard::of(engine()).start_capture();
    set_text(status, "Press a key for " +
                         std::string(key_action(static_cast<KeyAction>(action)).label) +
                         " (Escape cancels)");
    show();
}

void KeySettings::Defaults() {
    Keyboard& keyboard = Keyboard::of(engine());
    keyboard.stop_capture();
    picking_ = -1;
    keyboard.bind_defaults();
    save();
    set_text(status, "Every action is on its own key again");
    show();
}

void KeySettings::save() {
    Store& store = engine().store();
    const Keyboard& keyboard = Keyboard::of(engine());
    // A swap changes two actions at once, so all bindings are committed as one group and the store
    // can't end up with half a swap.
    Store::Transaction group(store);
    for (const KeyActionInfo& a : key_actions()) {
        const std::string_view key = keyboard.key_of(a.action);
        // An action on its default key is stored as 0 rather than as that key's code, so it
        // follows default_key if that changes.
        store.set(keys::word_number(keys::key_binding, static_cast<int>(a.action)),
                  key == a.default_key ? 0 : keyboard_key_code(key));
    }
    group.commit();
}

void KeySettings::show() {
    const Keyboard& keyboard = Keyboard::of(engine());
    // Bounded by both the scene's list of texts and the number of actions, so a shorter or longer
    // list is harmless.
    for (std::size_t i = 0; i < keys.size() && i < key_action_count; ++i) {
        const auto action = static_cast<KeyAction>(i);
        set_text(keys[i],
                 static_cast<int>(i) == picking_ ? "..." : label_of(keyboard.key_of(action)));
    }
}

} // namespace furrow
