/*
 * Turns named key presses into the virtual input the game reads. Presses wait in a queue until the
 * begin-frame phase, where run drains them in order, sets aside captured keys, keeps the set of
 * held keys and feeds the actions each key stands for. Movement axes are worked out afterwards
 * from the whole held set. Releases are looked up through the current bindings, so whatever
 * changes the bindings first lets go of the held keys.
 */
#include "platform/input/keyboard.h"

#include "platform/input/input.h"

#include <algorithm>
#include <utility>

namespace furrow {
namespace {

// Rows must stand in the order of the KeyAction values, because key_action uses the value as the
// row number. The default keys must all differ, since bind expects a key to have at most one bound
// action.
constexpr KeyActionInfo action_table[key_action_count] = {
    {KeyAction::forward, "forward", "Forward, throttle", "W", "Up"},
    {KeyAction::back, "back", "Back, brake", "S", "Down"},
    {KeyAction::left, "left", "Left, steer left", "A", "Left"},
    {KeyAction::right, "right", "Right, steer right", "D", "Right"},
    {KeyAction::jump, "jump", "Jump, handbrake", "Space", ""},
    {KeyAction::run, "run", "Run", "LeftShift", ""},
    {KeyAction::horn, "horn", "Horn", "H", ""},
    {KeyAction::view, "view", "Chase or cab view", "C", ""},
    {KeyAction::reset, "reset", "Back on the route", "R", ""},
    {KeyAction::map, "map", "Minimap", "M", ""},
    {KeyAction::pause, "pause", "Pause, or back", "P", "Escape"},
};

// Append only: a stored binding is a key's place in this list.
constexpr KeyboardKey key_table[] = {
    {"A", "A"},
    {"B", "B"},
    {"C", "C"},
    {"D", "D"},
    {"E", "E"},
    {"F", "F"},
    {"G", "G"},
    {"H", "H"},
    {"I", "I"},
    {"J", "J"},
    {"K", "K"},
    {"L", "L"},
    {"M", "M"},
    {"N", "N"},
    {"O", "O"},
    {"P", "P"},
    {"Q", "Q"},
    {"R", "R"},
    {"S", "S"},
    {"T", "T"},
    {"U", "U"},
    {"V", "V"},
    {"W", "W"},
    {"X", "X"},
    {"Y", "Y"},
    {"Z", "Z"},
    {"0", "0"},
    {"1", "1"},
    {"2", "2"},
    {"3", "3"},
    {"4", "4"},
    {"5", "5"},
    {"6", "6"},
    {"7", "7"},
    {"8", "8"},
    {"9", "9"},
    {"Space", "Space"},
    {"LeftShift", "Left Shift"},
    {"RightShift", "Right Shift"},
    {"LeftCtrl", "Left Ctrl"},
    {"RightCtrl", "Right Ctrl"},
    {"LeftAlt", "Left Alt"},
    {"RightAlt", "Right Alt"},
    {"Tab", "Tab"},
    {"Return", "Enter"},
    {"Backspace", "Backspace"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Escape", "Escape"},
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
    {"F10", "F10"},
    {"F11", "F11"},
    {"F12", "F12"},
    {"Insert", "Insert"},
    {"Delete", "Delete"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page Up"},
    {"PageDown", "Page Down"},
    {"Keypad0", "Keypad 0"},
    {"Keypad1", "Keypad 1"},
    {"Keypad2", "Keypad 2"},
    {"Keypad3", "Keypad 3"},
    {"Keypad4", "Keypad 4"},
    {"Keypad5", "Keypad 5"},
    {"Keypad6", "Keypad 6"},
    {"Keypad7", "Keypad 7"},
    {"Keypad8", "Keypad 8"},
    {"Keypad9", "Keypad 9"},
    {"Comma", ","},
    {"Period", "."},
    {"Slash", "/"},
    {"Semicolon", ";"},
    {"Quote", "'"},
    {"LeftBracket", "["},
    {"RightBracket", "]"},
    {"Backslash", "\\"},
    {"Minus", "-"},
    {"Equals", "="},
    {"Backquote", "`"},
};

std::size_t index(KeyAction a) {
    return static_cast<std::size_t>(a);
}

// A name outside the key table is shown as it stands.
std::string_view label_of(std::string_view key) {
    const KeyboardKey* k = find_keyboard_key(key);
    return k ? k->label : key;
}

} // namespace

std::span<const KeyActionInfo, key_action_count> key_actions() {
    return action_table;
}

const KeyActionInfo& key_action(KeyAction action) {
    return action_table[index(action)];
}

std::span<const KeyboardKey> keyboard_keys() {
    return key_table;
}

const KeyboardKey* find_keyboard_key(std::string_view name) {
    for (const KeyboardKey& k : key_table)
        if (k.name == name) return &k;
    return nullptr;
}

// The pointer found lies inside key_table, so its distance from the start is the key's place: "A"
// gives 1, "B" gives 2, and 0 stays free for an unknown name.
int keyboard_key_code(std::string_view name) {
    const KeyboardKey* k = find_keyboard_key(name);
    return k ? static_cast<int>(k - key_table) + 1 : 0;
}

const KeyboardKey* keyboard_key_of_code(int code) {
    if (code < 1 || code > static_cast<int>(std::size(key_table))) return nullptr;
    return &key_table[code - 1];
}

// An empty result means the key may be bound. The arrows and Escape are also the fixed keys in
// action_table, while F1 is handled by name in run and release_all.
std::string_view kept_key_reason(std::string_view name) {
    if (name == "Up") return "Up always moves forward";
    if (name == "Down") return "Down always moves back";
    if (name == "Left") return "Left always steers left";
    if (name == "Right") return "Right always steers right";
    if (name == "Escape") return "Escape always pauses and backs out";
    if (name == "F1") return "F1 always shows the controls";
    if (name == "F11") return "F11 always switches full screen";
    return "";
}

// The constructor calls this too; nothing is held then, so release_all returns before it asks the
// engine for Input.
void Keyboard::bind_defaults() {
    release_all();
    for (const KeyActionInfo& a : action_table)
        bound_[index(a.action)] = std::string(a.default_key);
}

std::string_view Keyboard::key_of(KeyAction action) const {
    return bound_[index(action)];
}

// Matches come in table order, through either the bound or the fixed key. The key should be a real
// name: an empty one would match every action that has no fixed key, and run drops unknown names
// before they get here.
std::vector<KeyAction> Keyboard::actions_of(std::string_view key) const {
    std::vector<KeyAction> out;
    for (const KeyActionInfo& a : action_table)
        if (bound_[index(a.action)] == key || a.fixed_key == key) out.push_back(a.action);
    return out;
}

// The refusals and the unchanged case return before release_all, so a rejected choice leaves held
// keys alone. A swap keeps one key per action and one bound action per key: from the defaults,
// binding jump to "H" puts horn on "Space".
Keyboard::Rebound Keyboard::bind(KeyAction action, std::string_view key) {
    const std::string_view label = key_action(action).label;
    if (!find_keyboard_key(key))
        return {Rebound::Outcome::refused, std::nullopt,
                "This key cannot be used; " + std::string(label) + " stays on " +
                    std::string(label_of(key_of(action)))};
    if (const std::string_view kept = kept_key_reason(key); !kept.empty())
        return {Rebound::Outcome::refused, std::nullopt,
                std::string(kept) + "; " + std::string(label) + " stays on " +
                    std::string(label_of(key_of(action)))};
    if (key_of(action) == key)
        return {Rebound::Outcome::unchanged, std::nullopt,
                std::string(label) + " stays on " + std::string(label_of(key))};
    release_all();
    // A copy, because the slot is overwritten below while the swap and its message still need the
    // old name.
    const std::string old = bound_[index(action)];
    for (const KeyActionInfo& a : action_table) {
        if (a.action == action || bound_[index(a.action)] != key) continue;
        bound_[index(a.action)] = old;
        bound_[index(action)] = std::string(key);
        return {Rebound::Outcome::swapped, a.action,
                std::string(label) + " now on " + std::string(label_of(key)) + ", " +
                    std::string(a.label) + " moved to " + std::string(label_of(old))};
    }
    bound_[index(action)] = std::string(key);
    return {Rebound::Outcome::bound, std::nullopt,
            std::string(label) + " now on " + std::string(label_of(key))};
}

std::vector<std::pair<std::string, std::string>> Keyboard::help_rows() const {
    auto key = [&](KeyAction a) { return std::string(label_of(key_of(a))); };
    // Each key on a row of its own, so no row's keys run into what they do.
    auto with_fixed = [&](KeyAction a) {
        // After forward is bound to "I" this reads "I / Up".
        return key(a) + " / " + std::string(key_action(a).fixed_key);
    };
    return {
        {"Controls (F1 hides this)", ""},
        {with_fixed(KeyAction::forward), "walk forward, throttle"},
        {with_fixed(KeyAction::back), "walk back, brake"},
        {with_fixed(KeyAction::left), "walk left, steer left"},
        {with_fixed(KeyAction::right), "walk right, steer right"},
        {key(KeyAction::jump), "jump, handbrake"},
        {key(KeyAction::run), "run"},
        {"Right mouse held", "look around"},
        {key(KeyAction::horn), "horn"},
        {key(KeyAction::view), "chase or cab view"},
        {key(KeyAction::reset), "put the vehicle back on the route"},
        {key(KeyAction::pause) + " / Escape", "pause, or back"},
        {key(KeyAction::map), "minimap on or off"},
        {"Left mouse, fingers", "buttons and on-screen controls"},
        {"Gamepad: left stick move and steer, right stick look,", ""},
        {"  triggers throttle and brake, A jump or handbrake, Y reset, Start pause", ""},
    };
}

// With the default bindings "Press {jump}" becomes "Press Space". An unknown name is copied with
// its braces, and the inserted labels are not searched again for braces.
std::string Keyboard::with_keys(std::string_view text) const {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        // A missing opening brace makes close npos as well, so the one test below ends the loop
        // for either missing brace and the rest of the text is copied unchanged.
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const KeyActionInfo* action = nullptr;
        for (const KeyActionInfo& a : action_table)
            if (a.name == name) action = &a;
        if (action)
            out.append(label_of(key_of(action->action)));
        else
            out.append(text.substr(open, close - open + 1));
        at = close + 1;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

// The name is copied, so the caller's text need not outlive the call; unknown names are dropped
// later, in run.
void Keyboard::press(std::string_view key, bool down) {
    changes_.push_back({std::string(key), down});
}

void Keyboard::release_all() {
    // Now, under the bindings the keys went down with.
    if (held_.empty()) return;
    Input& input = Input::of(engine_);
    // The held set is emptied before the releases go out. If the device later reports one of these
    // keys coming up, run finds it no longer held and skips it.
    for (const std::string& key : std::exchange(held_, {})) {
        if (key == "F1") input.set_key(input_names::help_key, false);
        for (KeyAction a : actions_of(key))
            feed(a, false);
    }
    // Only an axis this keyboard last wrote as non-zero is reset, so a value set by another source
    // is not disturbed without need.
    if (written_vertical_ != 0) input.set_axis(input_names::vertical, written_vertical_ = 0);
    if (written_horizontal_ != 0) input.set_axis(input_names::horizontal, written_horizontal_ = 0);
}

// Forgets a key captured earlier but not yet taken.
void Keyboard::start_capture() {
    capturing_ = true;
    captured_.reset();
}

// A key already captured can still be taken, and its release is still swallowed.
void Keyboard::stop_capture() {
    capturing_ = false;
}

// Hands the key over once; the next call gives nothing until another capture. The name may be one
// the key table lacks, which bind then refuses.
std::optional<std::string> Keyboard::take_captured() {
    return std::exchange(captured_, std::nullopt);
}

void Keyboard::feed(KeyAction action, bool down) {
    Input& input = Input::of(engine_);
    switch (action) {
    case KeyAction::forward:
    case KeyAction::back:
    case KeyAction::left:
    case KeyAction::right:
        // Feeding these one by one would let releasing W stop the movement while Up is still held.
        break; // axes: written from what is held
    case KeyAction::jump:
        input.set_key(input_names::jump_key, down);
        input.set_button(input_names::jump_button, down);
        input.set_button("Handbrake", down);
        break;
    case KeyAction::run:
        input.set_key(input_names::run_key, down);
        break;
    case KeyAction::horn:
        input.set_button(input_names::horn_button, down);
        break;
    case KeyAction::view:
        input.set_button(input_names::view_button, down);
        break;
    case KeyAction::reset:
        input.set_button(input_names::reset_button, down);
        break;
    case KeyAction::map:
        input.set_key(input_names::map_key, down);
        break;
    case KeyAction::pause:
        input.set_key(input_names::escape_key, down);
        break;
    }
}

// Flags rather than counts: W and Up together give 1, not 2, and W with S gives 0.
float Keyboard::axis_value(KeyAction plus, KeyAction minus) const {
    bool p = false, m = false;
    for (const std::string& key : held_)
        for (KeyAction a : actions_of(key)) {
            p = p || a == plus;
            m = m || a == minus;
        }
    return (p ? 1.0f : 0.0f) - (m ? 1.0f : 0.0f);
}

void Keyboard::run(FramePhase) {
    // With no changes the held set is the same, so the axes need no new look.
    if (changes_.empty()) return;
    Input& input = Input::of(engine_);
    for (const Change& c : std::exchange(changes_, {})) {
        // Comes before the other checks, so repeated downs of a captured key are dropped along
        // with its release, after which the key works again.
        if (swallowed_.contains(c.key)) {
            if (!c.down) swallowed_.erase(c.key);
            continue;
        }
        // Tested before the table lookup, so even an unknown key ends the capture. Releases pass
        // through, letting keys held before the capture come up normally.
        if (c.down && capturing_) {
            capturing_ = false;
            captured_ = c.key;
            swallowed_.insert(c.key);
            continue;
        }
        if (!find_keyboard_key(c.key)) continue;
        // Skips a down for a key already held, such as an auto-repeat, and an up for a key not
        // held.
        if (c.down ? !held_.insert(c.key).second : held_.erase(c.key) == 0) continue;
        // F1 has no row in action_table, so the loop below finds nothing for it.
        if (c.key == "F1") input.set_key(input_names::help_key, c.down);
        for (KeyAction a : actions_of(c.key))
            feed(a, c.down);
    }
    // Computed once after all changes: a W tap queued whole within one frame leaves the axis at 0,
    // while a Space tap still marks both down and up in Input.
    const float v = axis_value(KeyAction::forward, KeyAction::back);
    const float h = axis_value(KeyAction::right, KeyAction::left);
    // Compared with the keyboard's own last value, not Input's, so an idle keyboard does not
    // overwrite an axis that a stick is driving.
    if (v != written_vertical_) input.set_axis(input_names::vertical, written_vertical_ = v);
    if (h != written_horizontal_) input.set_axis(input_names::horizontal, written_horizontal_ = h);
}

} // namespace furrow
