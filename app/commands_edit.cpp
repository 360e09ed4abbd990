// Play-script commands of the level editor: select, move, turn, place, set, delete, undo,
// redo and save the active scene's objects, check the level and let the autopilot try it.
#include "app/autopilot.h"
#include "app/edit_commands.h"
#include "app/editor_view.h"
#include "app/script_runner.h"
#include "editor/level_checks.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace furrow {

namespace {

// The one edit session and the engine it belongs to. The session is owned here; the engine pointer
// is not, and serves to tell whether a later call comes from the same engine.
struct Held {
    Engine* engine = nullptr;
    std::unique_ptr<EditSession> session;
};

// Built on first use and shared by the whole program, which is how separate script commands reach
// the same selection and undo history.
Held& held() {
    static Held h;
    return h;
}

// An edit's error is a script error naming the object and field, as other bad lines are.
template <class F> void editing(ScriptRun& run, F&& f) {
    try {
        // edit_session may start a new session here, so a script needs no command to open one.
        f(edit_session(run.engine()));
    } catch (const EditError& e) {
        throw ScriptError(std::string("edit: ") + e.what());
    }
}

// Requires the leading slash, so a bare class name or a relative path is refused before the
// session looks for an object.
std::string path_of(const Word& word) {
    if (!word.text.starts_with('/'))
        throw ScriptError("edit takes an object path (/Root/Child), not " + word.text);
    return word.text;
}

Vec3 vector_of(ScriptRun& run, const Word& word) {
    // The value must be a list of exactly three numbers. as<> gives a null pointer for another
    // type, so the tests run from the list to its size to its entries, and the dereferences below
    // rely on them all.
    const FieldValue v = run.value(word);
    const auto* list = v.as<FieldValue::List>();
    if (!list || list->size() != 3 || !(*list)[0].as<double>() || !(*list)[1].as<double>() ||
        !(*list)[2].as<double>())
        throw ScriptError("expected a position (X,Y,Z), not " + word.text);
    return {static_cast<float>(*(*list)[0].as<double>()),
            static_cast<float>(*(*list)[1].as<double>()),
            static_cast<float>(*(*list)[2].as<double>())};
}

void select(ScriptRun& run, Args args) {
    // A second word is accepted only as "add"; without it, select is told not to add to the
    // current selection.
    const bool add = args.size() > 1;
    if (add && args[1].text != "add") throw ScriptError("usage: edit select PATH [add]");
    editing(run, [&](EditSession& s) { s.select(path_of(args[0]), add); });
}

void move(ScriptRun& run, Args args) {
    // Read before editing() opens the session, so a malformed position is reported without
    // starting one.
    const Vec3 to = vector_of(run, args[1]);
    editing(run, [&](EditSession& s) { s.move(path_of(args[0]), to); });
}

void turn(ScriptRun& run, Args args) {
    // Ten full turns either way are accepted, which refuses slips of the keyboard while leaving
    // room for angles beyond 360.
    const double degrees = run.in_range(args[1], -3600, 3600);
    editing(run, [&](EditSession& s) { s.turn(path_of(args[0]), static_cast<float>(degrees)); });
}

void scale(ScriptRun& run, Args args) {
    const Vec3 to = vector_of(run, args[1]);
    editing(run, [&](EditSession& s) { s.scale(path_of(args[0]), to); });
}

void place(ScriptRun& run, Args args) {
    const Vec3 at = vector_of(run, args[1]);
    editing(run, [&](EditSession& s) {
        // The session decides the new object's path, so it is taken from the return value,
        // selected for the edits that follow and logged for the script's writer.
        const std::string path = s.place(args[0].text, at);
        s.select(path);
        log_info("edit: placed " + path);
    });
}

void set(ScriptRun& run, Args args) {
    Target target;
    // parse_target returns an error text, empty on success. A target that parses but has no
    // member, or that carries an index, is refused too, because the object is already fixed by
    // PATH.
    if (!parse_target(args[1].text, target).empty() || target.member.empty() || target.index)
        throw ScriptError("edit set takes CLASS.FIELD, not " + args[1].text);
    const FieldValue value = run.value(args[2]);
    editing(run, [&](EditSession& s) {
        s.set(path_of(args[0]), target.class_name, target.member, value);
    });
}

void remove(ScriptRun& run, Args args) {
    editing(run, [&](EditSession& s) { s.remove(path_of(args[0])); });
}

void duplicate(ScriptRun& run, Args args) {
    editing(run, [&](EditSession& s) {
        // As with place, the copy's path comes back from the session and the copy becomes the
        // selection, so later edits need not guess its name.
        const std::string path = s.duplicate(path_of(args[0]));
        s.select(path);
        log_info("edit: duplicated as " + path);
    });
}

void undo(ScriptRun& run, Args) {
    editing(run, [&](EditSession& s) {
        // undo() answers false when the history is empty. Throwing EditError here lets editing()
        // report it as a script error with the usual prefix.
        if (!s.undo()) throw EditError("nothing to undo");
    });
}

void redo(ScriptRun& run, Args) {
    editing(run, [&](EditSession& s) {
        if (!s.redo()) throw EditError("nothing to redo");
    });
}

void save(ScriptRun& run, Args) {
    editing(run, [&](EditSession& s) {
        s.save();
        log_info("edit: saved " + s.scene().file().filename().string());
    });
}

// edit new-level: a new level in the mode's table (a copy of the last one), saved, dressed and
// chosen; the edits that follow place its marks.
void new_level(ScriptRun& run, Args) {
    editing(run, [&](EditSession& s) {
        // Rows count from 0 and the log counts from 1, so row 4 is logged as level 5.
        const int row = add_new_level(s);
        log_info("edit: new level " + std::to_string(row + 1) + " at " + s.level_path());
    });
}

// expect edit PATH KEY VALUE: the value the scene's text gives an object's own key
// (position, rotation, scale, active, name) or a component's field (CLASS.FIELD).
void expect_edit(ScriptRun& run, Args args);

void expect_selection(ScriptRun& run, Args args) {
    std::string found, want;
    // Wanted and found paths are both joined by single spaces and compared as text, so their order
    // matters. No arguments give an empty text, which matches an empty selection.
    for (const Word& w : args)
        want += (want.empty() ? "" : " ") + w.text;
    editing(run, [&](EditSession& s) {
        for (const std::string& p : s.selection())
            found += (found.empty() ? "" : " ") + p;
    });
    run.check(found == want, want, found.empty() ? "nothing selected" : found);
}

// edit check: the level's checks pass; each warning is printed with the objects it names.
void check(ScriptRun& run, Args) {
    std::vector<LevelWarning> warnings;
    // The warnings are copied out of the callback, so the reporting below runs after the session's
    // work is done.
    editing(run, [&](EditSession& s) { warnings = check_level(s.engine(), s.level_index()); });
    std::string found;
    for (const LevelWarning& w : warnings) {
        found += (found.empty() ? "" : "; ") + w.text();
        log_info("edit: warning: " + w.text());
    }
    // Passes only without warnings. The joined texts go into the failure message, and each is
    // logged on its own above.
    run.check(warnings.empty(), "no level warnings", found);
}

// edit autoplay [SECONDS]: the autopilot completes the edited level, in a run of its own.
void autoplay(ScriptRun& run, Args args) {
    // Without a limit the run gets 300 game seconds; a given one must lie between 1 and 3600.
    const double seconds = args.empty() ? 300 : run.in_range(args[0], 1, 3600);
    EditAutoplayResult result;
    editing(run, [&](EditSession& s) { result = autoplay_edited_level(s, seconds); });
    run.check(result.completed, "the edited level completed", result.summary);
}

// edit view [PATH]: the editor's view in this run's window (the camera on PATH).
void view(ScriptRun& run, Args args) {
    editing(run, [&](EditSession& s) {
        run.engine().system<EditorView>().open(s, args.empty() ? std::string() : path_of(args[0]));
    });
    // The view is opened before this frame runs, so the frame is already run with it in place.
    run.engine().run_frames(1);
}

// The text's value of an object's key or field, as expect edit reads it.
std::optional<std::string> edited_value(EditSession& s, const std::string& path,
                                        const std::string& key) {
    // A dot tells a component's field from an object's own key: `Foo.speed` is split into class
    // and member, `position` is read as it is. A field missing from the text gives no value, as
    // the defaults below apply to own keys only.
    if (key.find('.') != std::string::npos) {
        Target target;
        if (!parse_target(key, target).empty() || target.member.empty())
            throw EditError("expected KEY or CLASS.FIELD, not " + key);
        return s.scene().field_value(path, target.class_name, target.member);
    }
    std::optional<std::string> found = s.scene().own_value(path, key);
    // A key the text leaves out keeps the built object's default.
    static const std::pair<std::string_view, std::string_view> defaults[] = {
        {"position", "[0, 0, 0]"},
        {"rotation", "[0, 0, 0]"},
        {"scale", "[1, 1, 1]"},
        {"active", "true"}};
    for (const auto& [name, value] : defaults)
        if (!found && key == name) found = std::string(value);
    return found;
}

// until edit PATH KEY VALUE [SECONDS] (the window's editor makes the edit).
void until_edit(ScriptRun& run, Args args) {
    const std::string path = path_of(args[0]);
    // The wanted value is turned into JSON text once, before the wait, to be compared with the
    // scene's text on each poll.
    const std::string want = json_text_of(run.value(args[2]));
    const double seconds = args.size() > 3 ? run.in_range(args[3], 0.01, 3600) : 30;
    std::string found = "no value";
    const bool ok = run.run_until(
        [&] {
            // Asks for the current session without making one, since a poll must not start a
            // session by itself. Until there is one, the answer is just "not yet".
            EditSession* s = current_edit_session(run.engine());
            if (!s) return false;
            try {
                const auto v = edited_value(*s, path, args[1].text);
                found = v.value_or("no value");
                return v && same_json(*v, want);
            } catch (const EditError&) {
                // An EditError counts as "not yet", so the object or field may come into being
                // during the wait. `found` then keeps the value of the last successful read.
                return false;
            }
        },
        seconds);
    run.check(ok, args[1].text + " " + want, found);
}

// until dragged PATH x|y|z [SECONDS]: the text's position changes along that axis only.
void until_edit_moved(ScriptRun& run, Args args) {
    const std::string path = path_of(args[0]);
    const int axis = args[1].text == "x"   ? 0
                     : args[1].text == "y" ? 1
                     : args[1].text == "z" ? 2
                                           : -1;
    // An unknown letter leaves axis at -1, which must be caught before it is used as an index into
    // d below.
    if (axis < 0) throw ScriptError("until dragged takes x, y or z, not " + args[1].text);
    const double seconds = args.size() > 2 ? run.in_range(args[2], 0.01, 3600) : 30;
    std::optional<Vec3> from;
    editing(run, [&](EditSession& s) { from = s.scene().own_vector(path, "position"); });
    // A position missing from the text is read as the zero vector, here and in each poll, so the
    // first drag of such an object is measured from the origin.
    const Vec3 start = from.value_or(Vec3{});
    std::string found = "not moved";
    const bool ok = run.run_until(
        [&] {
            EditSession* s = current_edit_session(run.engine());
            if (!s) return false;
            const Vec3 now = s->scene().own_vector(path, "position").value_or(Vec3{});
            const float d[3] = {now.x - start.x, now.y - start.y, now.z - start.z};
            found = to_text(now);
            // Other axes may drift by up to 0.001 and the wanted one must move by more than 0.1.
            // From (1,0,2) along x, (1.5,0,2) passes; (1.5,0,2.01) does not, and neither does
            // (1.05,0,2). A false answer only keeps the wait going, so an object that returns to
            // the line can still pass.
            for (int i = 0; i < 3; ++i)
                if (i != axis && std::abs(d[i]) > 1e-3f) return false;
            return std::abs(d[axis]) > 0.1f;
        },
        seconds);
    run.check(ok, "moved along " + args[1].text + " from " + to_text(start), found);
}

void until_selection(ScriptRun& run, Args args) {
    const std::string want = path_of(args[0]);
    const double seconds = args.size() > 1 ? run.in_range(args[1], 0.01, 3600) : 30;
    std::string found = "nothing selected";
    const bool ok = run.run_until(
        [&] {
            EditSession* s = current_edit_session(run.engine());
            if (!s || s->selection().empty()) return false;
            // The first selected path is kept for the failure message even when the test fails. A
            // larger selection that contains the wanted path does not pass; it must be the only
            // one.
            found = s->selection().front();
            return s->selection().size() == 1 && found == want;
        },
        seconds);
    run.check(ok, want, found);
}

void expect_edit(ScriptRun& run, Args args) {
    const std::string path = path_of(args[0]);
    const FieldValue want = run.value(args[2]);
    std::optional<std::string> found;
    editing(run, [&](EditSession& s) { found = edited_value(s, path, args[1].text); });
    const std::string want_text = json_text_of(want);
    // With no value in the text, the check passes only if the script wants null. For position,
    // rotation, scale and active a missing key has already become its default, so null does not
    // match those.
    const bool ok = found ? same_json(*found, want_text) : want.is_null();
    run.check(ok, args[1].text + " " + want_text, found ? *found : "no value");
}

// until saved [SECONDS]: the window's editor saved every edit.
void until_saved(ScriptRun& run, Args args) {
    const double seconds = args.empty() ? 30 : run.in_range(args[0], 0.01, 3600);
    const bool ok = run.run_until(
        [&] {
            EditSession* s = current_edit_session(run.engine());
            // The undo depth must be above zero, or a session without a single edit would count as
            // saved at once.
            return s && s->scene().undo_depth() > 0 && !s->scene().unsaved();
        },
        seconds);
    run.check(ok, "the edits saved", "unsaved edits");
}

// Rows are laid out as in the core commands: words, usage, fewest and most arguments, handler.
// Selection checks take up to 16 paths; raising that needs no change in the handler, which loops
// over what it gets.
const CommandRegistration edit_commands{{
    {"edit view", "edit view [PATH]", 0, 1, view},
    {"until saved", "until saved [SECONDS]", 0, 1, until_saved},
    {"until edit", "until edit PATH KEY|CLASS.FIELD VALUE [SECONDS]", 3, 4, until_edit},
    {"until dragged", "until dragged PATH x|y|z [SECONDS]", 2, 3, until_edit_moved},
    {"until selection", "until selection PATH [SECONDS]", 1, 2, until_selection},
    {"edit select", "edit select PATH [add]", 1, 2, select},
    {"edit move", "edit move PATH (X,Y,Z)", 2, 2, move},
    {"edit turn", "edit turn PATH DEGREES", 2, 2, turn},
    {"edit scale", "edit scale PATH (X,Y,Z)", 2, 2, scale},
    {"edit place", "edit place KIND (X,Y,Z)", 2, 2, place},
    {"edit set", "edit set PATH CLASS.FIELD VALUE", 3, 3, set},
    {"edit delete", "edit delete PATH", 1, 1, remove},
    {"edit duplicate", "edit duplicate PATH", 1, 1, duplicate},
    {"edit undo", "edit undo", 0, 0, undo},
    {"edit redo", "edit redo", 0, 0, redo},
    {"edit save", "edit save", 0, 0, save},
    {"edit new-level", "edit new-level", 0, 0, new_level},
    {"edit check", "edit check", 0, 0, check},
    {"edit autoplay", "edit autoplay [SECONDS]", 0, 1, autoplay},
    {"expect edit", "expect edit PATH KEY|CLASS.FIELD VALUE", 3, 3, expect_edit},
    {"expect selection", "expect selection [PATH...]", 0, 16, expect_selection},
}};

} // namespace

// Returns the session for this engine's active scene and makes one when there is none, when the
// engine differs, or when the scene is no longer the one the session built. A new session starts
// with its own history, so references from earlier calls must not be kept across a scene load.
EditSession& edit_session(Engine& engine) {
    Held& h = held();
    // A scene loaded since the last edit (a script's `load`) starts a new session.
    if (!h.session || h.engine != &engine || h.session->built_scene() != &engine.active_scene()) {
        // The old session is destroyed before the new one is constructed, so the two never exist
        // side by side. If construction throws, the session stays null and the next call tries
        // again.
        h.session.reset();
        h.session = std::make_unique<EditSession>(engine);
        h.session->set_dresser(dress_scene_folder);
        h.engine = &engine;
    }
    return *h.session;
}

// Gives null when no session is held or it belongs to another engine. Unlike edit_session it
// creates and replaces nothing, which suits polling from the until commands.
EditSession* current_edit_session(Engine& engine) {
    Held& h = held();
    return h.engine == &engine ? h.session.get() : nullptr;
}

// Destroys the session and forgets the engine. Without this call the session would last until
// static objects are destroyed at program exit.
void end_edit_session() {
    held() = Held{};
}

} // namespace furrow

namespace furrow {

EditAutoplayResult autoplay_edited_level(EditSession& session, double seconds) {
    std::optional<AutoplayMode> mode;
    // The scene's name decides the mode; a scene that belongs to none of the three leaves it empty
    // and is refused below, as is a session with a negative level index.
    for (const AutoplayMode m : {AutoplayMode::story, AutoplayMode::tractor, AutoplayMode::cargo})
        if (mode_scene(m) == session.scene().scene_name()) mode = m;
    if (!mode || session.level_index() < 0)
        throw EditError(session.scene().scene_name() +
                        ": the autopilot plays a mode's level, and no level is being edited");
    Engine& engine = session.engine();
    // The edited text as it stands, from the level's start.
    session.scene().save_to(session.working_file());
    // Runs ahead of the load, like the command-line path, so the scene comes up on the edited
    // level. The load then takes its content from the working file written just above, which lets
    // unsaved edits be played.
    choose_level(engine, *mode, session.level_index());
    if (!engine.load_scene_now(session.scene().scene_name(), session.working_file()))
        throw EditError(engine.last_load_error());
    engine.run_frames(2);
    const AutoplayResult result = autoplay_level(engine, AutoplayGoal::complete, seconds);
    char text[64];
    // Gives the tail of the summary: 42.04 game seconds read " in 42.0 s" after the outcome's
    // word.
    std::snprintf(text, sizeof text, " in %.1f s", result.game_seconds);
    EditAutoplayResult out;
    out.completed = reached(result, AutoplayGoal::complete);
    out.summary = std::string(outcome_word(result.outcome)) + text;
    if (!out.completed) out.summary += ", stuck trying to reach " + result.detail;
    // Back to the editor's scene, as it was before the run.
    engine.time().set_time_scale(1);
    // The run replaced the active scene, and edit_session compares that scene with the session's
    // built one. Without the rebuild, the next edit command would find a mismatch and start a new
    // session, losing the selection and undo history.
    session.rebuild();
    return out;
}

} // namespace furrow
