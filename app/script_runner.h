// Runs play scripts against a live engine: the command table, targets and checks.
//
// Adding commands. Each command is an entry in one table, registered by name
// from the file that implements it, so a new group of commands is a new file
// and nothing here changes:
//
//     // app/commands_physics.cpp
//     static const furrow::CommandRegistration physics_commands{{
//         {"enter", "enter CLASS", 1, 1, [](furrow::ScriptRun& run, furrow::Args args) {
//              furrow::Component& walker = run.component(args[0].text);
//              ...
//          }},
//     }};
//
// A name of two words ("expect banner") is a sub-command: the runner tries
// the first two words of a line before the first word alone. The argument
// counts (words after the name) are checked before the handler runs. A
// handler reports a bad script by throwing ScriptError (the runner adds the
// line), and a check's outcome through run.check / run.pass / run.fail.
#pragma once

#include "app/script_language.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

class ScriptRun;
using Args = std::span<const Word>;

struct CommandSpec {
    std::string name;  // "frames", or "expect log" for a sub-command
    std::string usage; // shown when the arguments do not fit
    int min_args = 0;
    int max_args = 0;
    std::function<void(ScriptRun&, Args)> run;
};

// The command table. Registration happens from static initialisers.
void register_command(CommandSpec spec);
// The command a line starts with, and how many of its words name it; null
// when no command fits.
const CommandSpec* find_command(const std::vector<Word>& words, std::size_t& name_words);
std::vector<const CommandSpec*> all_commands();

// The known name nearest to `word` when it is close enough to be a slip of the keyboard
// (case is ignored), else empty; did_you_mean words it as " (did you mean "NAME"?)".
std::string nearest_name(std::string_view word, const std::vector<std::string>& known);
std::string did_you_mean(std::string_view word, const std::vector<std::string>& known);

struct CommandRegistration {
    CommandRegistration(std::initializer_list<CommandSpec> specs) {
        for (const CommandSpec& s : specs)
            register_command(s);
    }
};

// A declared field found from a target, with what keeps it reachable: the
// declaration it came from and, for a class-wide field read without an
// instance, the stand-in component that declared it.
struct BoundField {
    std::unique_ptr<Component> stand_in;
    std::unique_ptr<Declaration> declaration;
    std::vector<std::unique_ptr<Declaration>> links; // for CLASS.FIELD.FIELD
    std::unique_ptr<FieldAccess> entry;              // for CLASS.FIELD[N]
    FieldAccess* access = nullptr;
    std::string label; // the target as written
};

struct BoundOperation {
    std::unique_ptr<Declaration> declaration;
    const Operation* operation = nullptr;
};

class ScriptRun {
public:
    // Log lines, check results and the summary go to `out`; a script error to `err`.
    ScriptRun(Engine& engine, std::ostream& out, std::ostream& err);
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Runs the script and returns the exit code: 0 when every check passed, 1
    // when a check failed, 2 when the script is bad (nothing after the bad
    // line runs).
    int run(std::string_view script);
    int run(const std::vector<ScriptLine>& lines);

    Engine& engine() { return engine_; }
    const LogCapture& log() const { return log_; }
    int current_line() const { return line_; }
    int passed() const { return passed_; }
    int failed() const { return failed_; }

    // Check results: "ok: line N" or "FAILED line N: expected ... found ...".
    void pass();
    // "ok: line N: WHAT", for checks that say what they found.
    void pass(std::string_view what);
    void fail(std::string_view expected, std::string_view found);
    void check(bool ok, std::string_view expected, std::string_view found) {
        ok ? pass() : fail(expected, found);
    }

    // Arguments. Each throws ScriptError when the word does not fit.
    FieldValue value(const Word& word) const;
    int integer(const Word& word) const;
    double number(const Word& word) const;
    // From 0 to a day: a script's times and counts of seconds.
    double non_negative(const Word& word) const;
    // A number from `low` to `high`.
    double in_range(const Word& word, double low, double high) const;
    bool choice(const Word& word, std::string_view yes, std::string_view no) const;
    Target target(const Word& word) const;
    // A scene by name; unknown names are script errors.
    std::string scene(const Word& word) const;

    // Targets. A component class must be registered; `component` wants exactly
    // one active instance of it.
    const ComponentType& component_type(std::string_view class_name) const;
    std::vector<Component*> active_components(std::string_view class_name) const;
    Component& component(std::string_view class_name) const;
    // CLASS.FIELD or CLASS.FIELD[N]; class-wide fields need no instance.
    BoundField field(const Target& target) const;
    // CLASS.OPERATION of the single active instance.
    BoundOperation operation(const Target& target) const;
    // What a target names: an object (path), a component (CLASS) or what a
    // reference field holds (CLASS.FIELD, CLASS.FIELD[N]). Null for a path
    // that names nothing or an empty reference.
    Object* object(const Target& target) const;
    // Whether the target is active: an object in the hierarchy, a component
    // live. A bare CLASS is active when one instance is; several are an error.
    bool is_active(const Target& target) const;

    // The hint for an object path that names nothing: the nearest path that does.
    std::string path_hint(std::string_view path) const;

    // Runs frames until `done` holds; false when `seconds` of real time
    // passed first.
    bool run_until(const std::function<bool()>& done, double seconds);

private:
    Engine& engine_;
    std::ostream& out_;
    std::ostream& err_;
    LogCapture log_;
    int echo_sink_ = 0;
    int line_ = 0;
    int passed_ = 0;
    int failed_ = 0;
};

} // namespace furrow
