// The core play-script commands: setup, running the game, input and checks.
#include "app/script_runner.h"
#include "core/keys.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/keyboard.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

#include <cmath>
#include <type_traits>

namespace furrow {
namespace {

// Game commands that wait use this many seconds when the script gives no limit of its own; see
// limit().
constexpr double default_limit = 60;

// Lets a field assignment look up the objects and assets its value names in this run's engine. It
// keeps a reference to the engine, so it must not outlive it; set_field makes one just for the
// assign call.
class EngineResolver : public Resolver {
public:
    explicit EngineResolver(Engine& engine) : engine_(engine) {}
    GameObject* find_object(std::string_view path) const override { return engine_.find(path); }
    AssetRegistry* assets() const override { return &engine_.assets(); }

private:
    Engine& engine_;
};

// Writes text as a script would quote it, on one line, for use in messages. Quotes and backslashes
// get a backslash in front and a line break becomes the two characters \n, so a"b comes out as
// "a\"b".
std::string in_quotes(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// The component of class T that a target names: the component itself, or
// the one on the named object.
template <class T> T& ui_part(ScriptRun& run, const Target& target, const char* kind) {
    // A target may name a game object or a component. For an object, its T is taken; for a
    // component, the component itself if it is a T, else the T beside it on the same object. A
    // null object passes through both casts as null, so the tests below can tell "nothing there"
    // from "there, but without this part".
    Object* o = run.object(target);
    T* part = nullptr;
    if (auto* g = dynamic_cast<GameObject*>(o))
        part = g->get_component<T>();
    else if (auto* c = dynamic_cast<Component*>(o))
        part = dynamic_cast<T*>(c) ? dynamic_cast<T*>(c) : c->game_object().get_component<T>();
    if (!o)
        throw ScriptError("nothing at " + target.text() +
                          (target.is_path() ? run.path_hint(target.path) : ""));
    if (!part) throw ScriptError(std::string("no ") + kind + " at " + target.text());
    return *part;
}

// A scene that doesn't load is a script error, not a failed check, because the commands after it
// would run against the wrong scene.
void load(ScriptRun& run, const std::string& scene) {
    if (!run.engine().load_scene_now(scene))
        throw ScriptError("scene " + scene + " did not load: " + run.engine().last_load_error());
}

// Reads the optional time limit at position `at`. A missing word gives the default; zero and
// negative limits are refused. With two words, at = 1 reads the second and at = 2 falls back to
// 60.
double limit(ScriptRun& run, Args args, std::size_t at) {
    if (args.size() <= at) return default_limit;
    const double seconds = run.number(args[at]);
    if (seconds <= 0) throw ScriptError("a time limit is more than 0 seconds");
    return seconds;
}

std::string seconds_text(double s) {
    return to_text(s) + " s";
}

// ---------------------------------------------------------------- setup

// A key the game keeps (core/keys.h); a slip such as "totalBalanse" would otherwise read 0 and
// pass. A key of one's own is written `raw`.
const std::string& game_key(const Word& key) {
    // Throws before the store is touched, for reads and writes alike, and adds near matches to the
    // message as suggestions.
    if (!keys::is_game_key(key.text))
        throw ScriptError("the game keeps no store key " + in_quotes(key.text) +
                          did_you_mean(key.text, keys::keys_like(key.text)) +
                          "; for a key of your own write it raw: store set raw KEY INT, "
                          "expect store raw KEY INT");
    return key.text;
}

void store_set(ScriptRun& run, Args args) {
    run.engine().store().set(game_key(args[0]), run.integer(args[1]));
}

void store_set_raw(ScriptRun& run, Args args) {
    run.engine().store().set(args[0].text, run.integer(args[1]));
}

// Zero is accepted as a memory size; negative sizes are refused here, before the device sees them.
void device_memory(ScriptRun& run, Args args) {
    const int mb = run.integer(args[0]);
    if (mb < 0) throw ScriptError("memory is 0 MB or more");
    Device::of(run.engine()).set_memory_mb(mb);
}

void device_network(ScriptRun& run, Args args) {
    Device::of(run.engine()).set_network_reachable(run.choice(args[0], "on", "off"));
}

void device_version(ScriptRun& run, Args args) {
    Device::of(run.engine()).set_version(args[0].text);
}

// The target and the value are both resolved before the assignment, so a slip in either leaves the
// field unchanged.
void set_field(ScriptRun& run, Args args) {
    const Target target = run.target(args[0]);
    BoundField field = run.field(target);
    const FieldValue value = run.value(args[1]);
    // assign reports trouble as a text and returns an empty one on success. The message gives the
    // field's type, so the script's writer sees which kind of value was wanted.
    if (auto error = field.access->assign(value, EngineResolver(run.engine())); !error.empty())
        throw ScriptError("cannot set " + field.label + " (" + field.access->type_name() + ") to " +
                          args[1].text + ": " + error);
}

// ---------------------------------------------------------------- running

void boot(ScriptRun& run, Args) {
    // The first scene of the build list is the one the game starts with. The empty test guards
    // front(), which is undefined on an empty list.
    const auto& scenes = run.engine().build_list();
    if (scenes.empty()) throw ScriptError("the build list is empty");
    load(run, scenes.front());
}

void load_command(ScriptRun& run, Args args) {
    load(run, run.scene(args[0]));
}

void frames(ScriptRun& run, Args args) {
    const int n = run.integer(args[0]);
    if (n < 0) throw ScriptError("frames takes 0 or more");
    // Like wait: more than a day of frames is a slip of the keyboard, not a test.
    const double frame_time = run.engine().clock().frame_time();
    // At 1/60 s a frame, the most is 86400 * 60, about 5,184,000 frames; at 0.02 s it is
    // 4,320,000. A frame time of zero or less falls back to 1/60, which keeps the division valid.
    const double most = std::floor(86400 / (frame_time > 0 ? frame_time : 1.0 / 60));
    if (n > most)
        throw ScriptError("frames takes up to " + std::to_string(static_cast<long long>(most)) +
                          " (a day of frames), not " + args[0].text);
    run.engine().run_frames(n);
}

void wait(ScriptRun& run, Args args) {
    run.engine().run_for(run.non_negative(args[0]));
}

// Nothing live waits for its Start: the frame that follows a scene switch or an activation
// has run, so what Start sets up is there to check.
bool started(const Object* o) {
    // A component that is inactive or disabled counts as started. Its Start is not due yet, and
    // waiting for it could use up the whole time limit.
    if (const auto* c = dynamic_cast<const Component*>(o))
        return !c->is_active_and_enabled() || c->started();
    if (const auto* g = dynamic_cast<const GameObject*>(o)) {
        // An object is started when its own components and, through the recursion, those of its
        // whole subtree are. One waiting component anywhere below is enough to answer false.
        for (const auto& c : g->components())
            if (!started(c.get())) return false;
        for (std::size_t i = 0; i < g->child_count(); ++i)
            if (!started(g->child(i))) return false;
    }
    // Reached by an object with nothing left waiting, and also by a null pointer or an object of
    // another kind, which have no Start to wait for.
    return true;
}

// Covers the active scene's roots and all below them. A scene without roots counts as started.
bool scene_started(Engine& engine) {
    for (const auto& root : engine.active_scene().roots())
        if (!started(root.get())) return false;
    return true;
}

void until_scene(ScriptRun& run, Args args) {
    const std::string name = run.scene(args[0]);
    const double seconds = limit(run, args, 1);
    Engine& engine = run.engine();
    // Both conditions are needed: the name can match as soon as the scene is switched, while its
    // components still wait for their Start. The name is tested first, so the tree is walked only
    // in the right scene.
    const bool reached = run.run_until(
        [&] { return engine.active_scene().name() == name && scene_started(engine); }, seconds);
    run.check(reached, "scene " + name + " started within " + seconds_text(seconds),
              "scene " + engine.active_scene().name());
}

void until_active(ScriptRun& run, Args args) {
    const Target target = run.target(args[0]);
    const double seconds = limit(run, args, 1);
    const bool reached = run.run_until(
        [&] {
            // Activity is tested first, so the lookups below are made only for a target that is
            // active at this moment.
            if (!run.is_active(target)) return false;
            // A bare CLASS is its single active instance.
            const Object* o = target.is_path() || !target.member.empty()
                                  ? run.object(target)
                                  : &run.component(target.class_name);
            return started(o);
        },
        seconds);
    // On a timeout, the state is asked once more to tell a target that never became active from
    // one that did but has components still waiting for Start.
    run.check(reached, target.text() + " active and started within " + seconds_text(seconds),
              run.is_active(target) ? "not started" : "inactive");
}

// Waits for a value that work on another thread (a fetch, an ad) brings in.
void until_field(ScriptRun& run, Args args) {
    const Target target = run.target(args[0]);
    const FieldValue want = run.value(args[1]);
    const double seconds = limit(run, args, 2);
    std::string last;
    // The field is looked up again on each poll, not held across frames, so an object replaced
    // while waiting is not reached through an old reference. `last` keeps the text of the latest
    // poll, which the failure message shows as the value found.
    const bool reached = run.run_until(
        [&] {
            const BoundField field = run.field(target);
            last = field.access->text();
            return values_match(field.access->read(), want, field.access->type_name());
        },
        seconds);
    run.check(reached, target.text() + " " + args[1].text + " within " + seconds_text(seconds),
              last);
}

void call(ScriptRun& run, Args args) {
    const BoundOperation bound = run.operation(run.target(args[0]));
    const Operation& op = *bound.operation;
    // An argument given to an operation that takes none is refused here. The reverse case, a
    // missing argument, goes on as an empty FieldValue and is left to call_operation.
    if (op.arg == Operation::Arg::none && args.size() > 1)
        throw ScriptError(op.name + " takes no argument");
    const FieldValue argument = args.size() > 1 ? run.value(args[1]) : FieldValue();
    // As with assign, an empty text means success.
    if (auto error = call_operation(op, argument); !error.empty()) throw ScriptError(error);
}

// Checks the button's state before pressing, so that the report can say why a press was
// impossible. An inactive button is named before a non-interactable one, and press() is called
// only when both tests pass. These are failed checks; a target without a Button is a script error
// from ui_part.
void press(ScriptRun& run, Args args) {
    const Target target = run.target(args[0]);
    Button& button = ui_part<Button>(run, target, "Button");
    const std::string expected = "an active, interactable button at " + target.text();
    if (!button.is_active_and_enabled())
        run.fail(expected, "inactive");
    else if (!button.interactable)
        run.fail(expected, "not interactable");
    else
        run.check(button.press(), expected, "no press");
}

// A name the game reads, else a script error that lists them.
template <class List> std::string known_names(const List& list) {
    std::string out;
    for (const auto& item : list) {
        std::string_view name;
        // The axes are records with a name and a limit, the other lists plain names. `item` is a
        // const reference, so decay strips that before the types are compared; if constexpr then
        // drops the branch that would not compile for this list.
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, input_names::AxisName>)
            name = item.name;
        else
            name = item;
        // The first name goes in bare and later ones bring their comma, so a and b give "a", "b"
        // and an empty list gives an empty text.
        out += (out.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    return out;
}

void axis(ScriptRun& run, Args args) {
    const input_names::AxisName* axis = input_names::find_axis(args[0].text);
    if (!axis)
        throw ScriptError("unknown axis " + in_quotes(args[0].text) + " (the axes are " +
                          known_names(input_names::axes) + ")");
    // The range is symmetric about zero and belongs to the axis: a limit of 1 accepts -1 to 1.
    const double value = run.in_range(args[1], -axis->limit, axis->limit);
    Input::of(run.engine()).set_axis(axis->name, static_cast<float>(value));
}

// Sets a key in the game's input directly. The keyboard command below goes through the bindings
// instead, so the two take names from different lists.
void key(ScriptRun& run, Args args) {
    if (!input_names::is_key(args[0].text))
        throw ScriptError("unknown key " + in_quotes(args[0].text) + " (the keys are " +
                          known_names(input_names::keys) + ")");
    Input::of(run.engine()).set_key(args[0].text, run.choice(args[1], "down", "up"));
}

// A key of the keyboard, through the bindings in force, as the window's keyboard feeds it.
void keyboard(ScriptRun& run, Args args) {
    if (!find_keyboard_key(args[0].text)) {
        std::string names;
        // Keyboard names are joined by spaces without quotes, as there are more fields to a key
        // than the name used here.
        for (const KeyboardKey& k : keyboard_keys())
            names += (names.empty() ? "" : " ") + std::string(k.name);
        throw ScriptError("unknown keyboard key " + in_quotes(args[0].text) + " (the keys are " +
                          names + ")");
    }
    Keyboard::of(run.engine()).press(args[0].text, run.choice(args[1], "down", "up"));
}

void button(ScriptRun& run, Args args) {
    if (!input_names::is_button(args[0].text))
        throw ScriptError("unknown button " + in_quotes(args[0].text) + " (the buttons are " +
                          known_names(input_names::buttons) + ")");
    Input::of(run.engine()).set_button(args[0].text, run.choice(args[1], "down", "up"));
}

// ---------------------------------------------------------------- checks

void expect_log(ScriptRun& run, Args args) {
    const std::size_t n = run.log().count(args[0].text);
    run.check(n > 0, "a log line " + in_quotes(args[0].text), "none");
}

void expect_nolog(ScriptRun& run, Args args) {
    const std::size_t n = run.log().count(args[0].text);
    run.check(n == 0, "no log line " + in_quotes(args[0].text), std::to_string(n));
}

void expect_logcount(ScriptRun& run, Args args) {
    const int want = run.integer(args[1]);
    if (want < 0) throw ScriptError("a count is 0 or more");
    const std::size_t n = run.log().count(args[0].text);
    // The negative test above has to come before this cast, which would turn -1 into a huge
    // unsigned count.
    run.check(n == static_cast<std::size_t>(want),
              std::to_string(want) + " log lines " + in_quotes(args[0].text), std::to_string(n));
}

// Shared by the game's keys and raw ones. The caller decides whether the key must be one the game
// keeps, and this compares whole numbers exactly.
void check_store(ScriptRun& run, const std::string& key, const Word& value) {
    const int want = run.integer(value);
    const int have = run.engine().store().get(key);
    run.check(have == want, key + " = " + std::to_string(want), std::to_string(have));
}

void expect_store(ScriptRun& run, Args args) {
    check_store(run, game_key(args[0]), args[1]);
}

void expect_store_raw(ScriptRun& run, Args args) {
    check_store(run, args[0].text, args[1]);
}

// A store command that takes KEY INT, or raw KEY INT for a key of one's own.
std::function<void(ScriptRun&, Args)> with_raw(void (*game)(ScriptRun&, Args),
                                               void (*raw)(ScriptRun&, Args)) {
    // The returned function outlives this call, so it holds copies of the two function pointers.
    return [game, raw](ScriptRun& run, Args args) {
        const bool is_raw = !args[0].quoted && args[0].text == "raw";
        // Three words are right only with raw and two only without it. `KEY 5 6` and `raw 5` both
        // fail here, while `raw KEY 5` and `KEY 5` pass. A quoted "raw" is taken as a key of that
        // name.
        if (is_raw != (args.size() == 3))
            throw ScriptError(is_raw ? "raw takes KEY INT" : "a store key and INT, nothing more");
        if (is_raw)
            raw(run, args.subspan(1));
        else
            game(run, args);
    };
}

void expect_scene(ScriptRun& run, Args args) {
    const std::string want = run.scene(args[0]);
    // The name may be empty, and is then printed as (none) so that the message doesn't end in
    // nothing.
    const std::string& have = run.engine().active_scene().name();
    run.check(have == want, "scene " + want, "scene " + (have.empty() ? "(none)" : have));
}

void expect_active(ScriptRun& run, Args args) {
    const Target target = run.target(args[0]);
    const bool want = run.choice(args[1], "true", "false");
    const bool have = run.is_active(target);
    run.check(have == want, target.text() + " active " + to_text(want), to_text(have));
}

void expect_field(ScriptRun& run, Args args) {
    const Target target = run.target(args[0]);
    const BoundField field = run.field(target);
    const FieldValue want = run.value(args[1]);
    const FieldValue have = field.access->read();
    // The field's type name takes part in the match, as the same written value can compare
    // differently by type. Text is quoted in the message, so that spaces and an empty value can be
    // seen.
    run.check(values_match(have, want, field.access->type_name()),
              field.label + " " + (args[1].quoted ? in_quotes(args[1].text) : args[1].text),
              field.access->type_name() == "text" ? in_quotes(field.access->text())
                                                  : field.access->text());
}

void expect_text(ScriptRun& run, Args args) {
    const Target target = run.target(args[0]);
    // The comparison below is exact, including case, spaces and line breaks. A target without a
    // Text on it is a script error, not a failed check.
    const Text& text = ui_part<Text>(run, target, "Text");
    run.check(text.text == args[1].text, "text " + in_quotes(args[1].text), in_quotes(text.text));
}

void expect_timescale(ScriptRun& run, Args args) {
    const double want = run.non_negative(args[0]);
    const double have = run.engine().time().time_scale();
    // The small tolerance absorbs rounding between the script's decimal and the engine's value;
    // 0.5 against 0.5000001 passes, against 0.501 it fails.
    run.check(std::abs(have - want) <= 1e-6, "time scale " + args[0].text, to_text(have));
}

// Each row holds the command's words, its usage line, the fewest and most arguments, and the
// handler. Handlers index arguments up to the fewest without testing the size, so lowering that
// number means adding a test in the handler. Optional words are tested by size, as limit() does.
const CommandRegistration core_commands{{
    {"store set", "store set [raw] KEY INT", 2, 3, with_raw(store_set, store_set_raw)},
    {"device memory", "device memory MB", 1, 1, device_memory},
    {"device network", "device network on|off", 1, 1, device_network},
    {"device version", "device version TEXT", 1, 1, device_version},
    {"set", "set CLASS.FIELD VALUE", 2, 2, set_field},
    {"boot", "boot", 0, 0, boot},
    {"load", "load SCENE", 1, 1, load_command},
    {"frames", "frames N", 1, 1, frames},
    {"wait", "wait SECONDS", 1, 1, wait},
    {"until scene", "until scene NAME [SECONDS]", 1, 2, until_scene},
    {"until active", "until active TARGET [SECONDS]", 1, 2, until_active},
    {"until field", "until field CLASS.FIELD VALUE [SECONDS]", 2, 3, until_field},
    {"call", "call CLASS.OPERATION [ARG]", 1, 2, call},
    {"press", "press TARGET", 1, 1, press},
    {"axis", "axis NAME VALUE", 2, 2, axis},
    {"key", "key NAME down|up", 2, 2, key},
    {"button", "button NAME down|up", 2, 2, button},
    {"keyboard", "keyboard KEY down|up", 2, 2, keyboard},
    {"pause", "pause", 0, 0,
     [](ScriptRun& run, Args) { run.engine().set_application_paused(true); }},
    {"resume", "resume", 0, 0,
     [](ScriptRun& run, Args) { run.engine().set_application_paused(false); }},
    {"expect log", "expect log \"TEXT\"", 1, 1, expect_log},
    {"expect nolog", "expect nolog \"TEXT\"", 1, 1, expect_nolog},
    {"expect logcount", "expect logcount \"TEXT\" N", 2, 2, expect_logcount},
    {"expect store", "expect store [raw] KEY INT", 2, 3, with_raw(expect_store, expect_store_raw)},
    {"expect scene", "expect scene NAME", 1, 1, expect_scene},
    {"expect active", "expect active TARGET true|false", 2, 2, expect_active},
    {"expect field", "expect field CLASS.FIELD VALUE", 2, 2, expect_field},
    {"expect text", "expect text TARGET \"TEXT\"", 2, 2, expect_text},
    {"expect timescale", "expect timescale VALUE", 1, 1, expect_timescale},
}};

} // namespace
} // namespace furrow
