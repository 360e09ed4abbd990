/*
 * Runs a play script against an engine in two passes. The first matches each line to an entry in a
 * process-wide command table and checks its argument count; the second starts only if that found
 * no problem, and calls the handlers in line order. Handlers call back into the run object to turn
 * words into values, to resolve targets to live components, fields or operations, and to record
 * check results. Mistakes travel up as ScriptError to the loop, which adds the current line number
 * and picks the exit code. One edit-distance search supplies the spelling hints for commands,
 * scenes, classes, fields and paths.
 */
#include "app/script_runner.h"
#include "platform/services/ad_network.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>

namespace furrow {
namespace {

// The map is a function-local static because registration runs from static initialisers: the first
// caller builds it, whichever source file that is. The sorted order matters too, since opens_group
// searches by prefix.
std::map<std::string, CommandSpec, std::less<>>& table() {
    static std::map<std::string, CommandSpec, std::less<>> commands;
    return commands;
}

bool opens_group(const std::string& word) {
    // Names sharing a prefix sit together in the sorted map, so looking at one entry is enough.
    // For "expect" the search lands on the first name not below "expect ", such as "expect
    // banner", if there is one.
    auto it = table().lower_bound(word + " ");
    return it != table().end() && it->first.starts_with(word + " ");
}

std::string lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits (insert, delete, replace, swap two neighbours) from a to b.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    // d[i][j] is the cost of turning the first i characters of a into the first j of b. The first
    // column is pure deletion and the first row pure insertion, and the rest is built from them.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two neighbours swapped cost one edit instead of two. For "expcet" and "expect" at i
            // = 5, j = 5 the letters cross over, so the cost is d[3][3] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::vector<std::string> command_names() {
    std::vector<std::string> out;
    for (const auto& [name, spec] : table())
        out.push_back(name);
    return out;
}

} // namespace

std::string nearest_name(std::string_view word, const std::vector<std::string>& known) {
    const std::string typed = lower(word);
    // A slip is one edit in a short name, up to three in a long one.
    const std::size_t allowed = std::clamp<std::size_t>(typed.size() / 4, 1, 3);
    const std::string* best = nullptr;
    // Starting one above the limit lets a single strict comparison enforce the limit and settle
    // ties, which go to the earlier name. Eight typed letters allow 8 / 4 = 2 edits, so the start
    // is 3; three letters give 0, raised to 1.
    std::size_t best_distance = allowed + 1;
    for (const std::string& name : known) {
        const std::size_t d = edit_distance(typed, lower(name));
        // The distance ignores case but this test does not: "Frames" can be answered with "frames"
        // at distance 0, while a name identical to the word is not offered back.
        if (d < best_distance && name != word) best = &name, best_distance = d;
    }
    return best ? *best : "";
}

std::string did_you_mean(std::string_view word, const std::vector<std::string>& known) {
    const std::string nearest = nearest_name(word, known);
    return nearest.empty() ? "" : " (did you mean \"" + nearest + "\"?)";
}

void register_command(CommandSpec spec) {
    // A name registered twice keeps the later spec. Map nodes do not move, so pointers handed out
    // by find_command and all_commands stay valid while further commands are added.
    std::string name = spec.name;
    table()[name] = std::move(spec);
}

const CommandSpec* find_command(const std::vector<Word>& words, std::size_t& name_words) {
    // Quoted words are data and do not name commands. A quoted second word likewise limits the
    // search to one-word names. name_words is written only when a command is found.
    if (words.empty() || words[0].quoted) return nullptr;
    if (words.size() > 1 && !words[1].quoted) {
        auto it = table().find(words[0].text + " " + words[1].text);
        if (it != table().end()) {
            name_words = 2;
            return &it->second;
        }
    }
    auto it = table().find(words[0].text);
    if (it == table().end()) return nullptr;
    name_words = 1;
    return &it->second;
}

std::vector<const CommandSpec*> all_commands() {
    std::vector<const CommandSpec*> out;
    for (const auto& [name, spec] : table())
        out.push_back(&spec);
    return out;
}

ScriptRun::ScriptRun(Engine& engine, std::ostream& out, std::ostream& err)
    : engine_(engine), out_(out), err_(err) {
    // A script closes full-screen ads itself (`ads close`); a player's go by themselves.
    AdNetwork::of(engine).set_display_seconds(0);
    // The sink writes to the same stream as the check results, so log lines and results appear in
    // the order they happen. It captures this, which ties it to the object's lifetime.
    echo_sink_ =
        game_log().add_sink([this](const LogLine& line) { out_ << format_log_line(line) << '\n'; });
}

ScriptRun::~ScriptRun() {
    // Without this the next log line would call into a destroyed object.
    game_log().remove_sink(echo_sink_);
}

int ScriptRun::run(std::string_view script) {
    std::vector<ScriptLine> lines;
    try {
        lines = parse_script(script);
    } catch (const ScriptError& e) {
        err_ << "script error: line " << e.line << ": " << e.what() << '\n';
        return 2;
    }
    return run(lines);
}

int ScriptRun::run(const std::vector<ScriptLine>& lines) {
    // Names and argument counts first, so a typo near the end does not cost
    // the whole run before it shows.
    std::vector<std::pair<const CommandSpec*, std::size_t>> commands;
    // A line must hold at least one word, because the unknown-command branch reads words[0]. The
    // first problem ends the run with 2 before any handler has touched the engine.
    for (const ScriptLine& line : lines) {
        std::size_t name_words = 0;
        const CommandSpec* spec = find_command(line.words, name_words);
        std::string problem;
        if (!spec) {
            // Name both words when the first opens a group ("store set").
            std::string name = line.words[0].text;
            if (line.words.size() > 1 && opens_group(name)) name += " " + line.words[1].text;
            std::string hint = did_you_mean(name, command_names());
            // A slip in the first word of a two-word name ("expcet log").
            if (hint.empty() && name == line.words[0].text && line.words.size() > 1)
                hint = did_you_mean(name + " " + line.words[1].text, command_names());
            problem = "unknown command \"" + name + "\"" + hint;
        } else {
            // In a line of three words starting with "expect log", name_words is 2 and the count
            // is 1. The name is part of the line, so the subtraction cannot wrap.
            const auto count = static_cast<int>(line.words.size() - name_words);
            if (count < spec->min_args || count > spec->max_args) problem = "usage: " + spec->usage;
        }
        if (!problem.empty()) {
            err_ << "script error: line " << line.number << ": " << problem << '\n';
            return 2;
        }
        // Kept index for index with lines; the second pass pairs commands[i] with lines[i].
        commands.emplace_back(spec, name_words);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Set before the handler runs, since pass, fail and both catch blocks below print it.
        line_ = lines[i].number;
        const auto& [spec, name_words] = commands[i];
        try {
            // Args is a view into lines[i].words, not a copy, so a handler that keeps words for
            // later must copy them. The first pass has checked the count, so indexing below
            // min_args needs no test in the handler.
            spec->run(*this, Args(lines[i].words).subspan(name_words));
        } catch (const ScriptError& e) {
            // Flushed first so that, when both streams share a terminal, the output leading up to
            // the error appears before it.
            out_.flush();
            err_ << "script error: line " << line_ << ": " << e.what() << '\n';
            return 2;
        } catch (const std::exception& e) {
            // Not the script's fault (a store that cannot be written): the run failed.
            out_.flush();
            err_ << "run failed: line " << line_ << ": " << e.what() << '\n';
            return 1;
        }
    }
    // Reached even when checks failed, as a failed check does not stop the loop. The counters are
    // not reset between calls: a second run on the same object adds to them, and an earlier
    // failure still makes it return 1.
    out_ << passed_ << " passed, " << failed_ << " failed\n";
    return failed_ == 0 ? 0 : 1;
}

void ScriptRun::pass() {
    ++passed_;
    out_ << "ok: line " << line_ << '\n';
}

void ScriptRun::pass(std::string_view what) {
    ++passed_;
    out_ << "ok: line " << line_ << ": " << what << '\n';
}

// Records the failure and returns normally; a handler that must not go on after a failed check has
// to return by itself.
void ScriptRun::fail(std::string_view expected, std::string_view found) {
    ++failed_;
    out_ << "FAILED line " << line_ << ": expected " << expected << " found " << found << '\n';
}

// ---------------------------------------------------------------- arguments

FieldValue ScriptRun::value(const Word& word) const {
    FieldValue v;
    // parse_value reports failure as text, empty meaning success. Throwing that text lets the run
    // loop attach the line number.
    if (auto error = parse_value(word, v); !error.empty()) throw ScriptError(error);
    return v;
}

double ScriptRun::number(const Word& word) const {
    FieldValue v;
    const double* d = nullptr;
    // A quoted "5" is text, so it is refused without parsing. d stays null for that, for a parse
    // error and for a value of another kind, and all three share the message below.
    if (!word.quoted) {
        const std::string error = parse_value(word, v);
        // An out-of-range number keeps its own message, since "expected a number" would mislead.
        // The test depends on how parse_value words that error, so the two must change together.
        if (error.starts_with("number out of range")) throw ScriptError(error);
        if (error.empty()) d = v.as<double>();
    }
    if (!d) throw ScriptError("expected a number, not \"" + word.text + "\"");
    return *d;
}

double ScriptRun::non_negative(const Word& word) const {
    const double d = number(word);
    if (d < 0) throw ScriptError("expected a number of 0 or more, not " + word.text);
    // Longer than a day of frames is a slip of the keyboard, not a test.
    if (d > 86400) throw ScriptError("expected a number up to 86400 (a day), not " + word.text);
    return d;
}

double ScriptRun::in_range(const Word& word, double low, double high) const {
    const double d = number(word);
    if (d < low || d > high)
        throw ScriptError("expected a number from " + to_text(low) + " to " + to_text(high) +
                          ", not " + word.text);
    return d;
}

int ScriptRun::integer(const Word& word) const {
    const double d = number(word);
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 3.0 passes, 2.5 fails the floor test, and infinity passes it but fails the range.
    if (std::floor(d) != d || d < -2147483648.0 || d > 2147483647.0)
        throw ScriptError("expected a whole number, not " + word.text);
    return static_cast<int>(d);
}

bool ScriptRun::choice(const Word& word, std::string_view yes, std::string_view no) const {
    if (!word.quoted && word.text == yes) return true;
    if (!word.quoted && word.text == no) return false;
    throw ScriptError("expected " + std::string(yes) + " or " + std::string(no) + ", not \"" +
                      word.text + "\"");
}

Target ScriptRun::target(const Word& word) const {
    Target t;
    if (word.quoted) throw ScriptError("a target is not quoted: \"" + word.text + "\"");
    if (auto error = parse_target(word.text, t); !error.empty()) throw ScriptError(error);
    return t;
}

std::string ScriptRun::scene(const Word& word) const {
    const std::filesystem::path file = engine_.scene_dir() / (word.text + ".json");
    std::error_code ec;
    // The slash test keeps the name to a file directly in the scene directory. With ec, a failed
    // file query counts as an unknown scene instead of throwing a filesystem error.
    if (word.text.empty() || word.text.find('/') != std::string::npos ||
        !std::filesystem::is_regular_file(file, ec)) {
        std::vector<std::string> scenes;
        for (const auto& entry : std::filesystem::directory_iterator(engine_.scene_dir(), ec))
            if (entry.path().extension() == ".json") scenes.push_back(entry.path().stem().string());
        throw ScriptError("unknown scene \"" + word.text + "\"" + did_you_mean(word.text, scenes));
    }
    return word.text;
}

// ---------------------------------------------------------------- targets

namespace {

std::string field_hint(const Declaration& declaration, std::string_view name) {
    std::vector<std::string> names;
    for (const DeclaredField& f : declaration.fields())
        names.push_back(f.name);
    return did_you_mean(name, names);
}

} // namespace

std::string ScriptRun::path_hint(std::string_view path) const {
    // Walk down while the names match; the first that does not is the slip.
    std::vector<GameObject*> level;
    // Roots of the active and the surviving scene form one top level, so a path may start in
    // either.
    for (const Scene* scene : {&engine_.active_scene(), &engine_.surviving_scene()})
        for (const auto& root : scene->roots())
            level.push_back(root.get());
    std::string reached;
    std::size_t start = path.starts_with('/') ? 1 : 0;
    while (start <= path.size()) {
        // For "/Canvas/Pannels/Home", start 1 and end 7 give "Canvas", which matches; start 8 and
        // end 15 give "Pannels". On the last name find returns npos, min turns that into the
        // path's size, and start then passes it and ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name(path.substr(start, end - start));
        GameObject* found = nullptr;
        std::vector<std::string> names;
        for (GameObject* o : level) {
            // No break here, because the loop also collects the names for the hint. Among siblings
            // with the same name the last one is followed.
            if (o->name() == name) found = o;
            names.push_back(o->name());
        }
        if (!found) {
            const std::string nearest = nearest_name(name, names);
            if (nearest.empty()) return "";
            // Only the misspelt name is replaced; the rest of the path is appended unchecked. With
            // a child "Panels", the example above yields "/Canvas/Panels/Home".
            return " (did you mean \"" + reached + "/" + nearest + std::string(path.substr(end)) +
                   "\"?)";
        }
        reached += "/" + name;
        level.clear();
        for (std::size_t i = 0; i < found->child_count(); ++i)
            level.push_back(found->child(i));
        start = end + 1;
    }
    return "";
}

const ComponentType& ScriptRun::component_type(std::string_view class_name) const {
    const ComponentType* type = find_component_type(class_name);
    if (!type) {
        std::vector<std::string> names;
        for (const ComponentType* t : all_component_types())
            names.push_back(t->name);
        throw ScriptError("unknown class " + std::string(class_name) +
                          did_you_mean(class_name, names));
    }
    return *type;
}

std::vector<Component*> ScriptRun::active_components(std::string_view class_name) const {
    // Resolving the type first makes an unregistered class an error, while a registered one with
    // no live instance gives an empty list. Components are then matched by the address of their
    // type.
    const ComponentType& type = component_type(class_name);
    std::vector<Component*> out;
    for (Component* c : engine_.live_components())
        if (&c->type() == &type) out.push_back(c);
    return out;
}

Component& ScriptRun::component(std::string_view class_name) const {
    auto all = active_components(class_name);
    if (all.empty()) throw ScriptError("no active " + std::string(class_name));
    if (all.size() > 1) {
        std::string where;
        // Each path brings its own leading space, which is why the message opens with "(on" and no
        // space after it.
        for (Component* c : all)
            where.append(" ").append(c->game_object().path());
        throw ScriptError(std::to_string(all.size()) + " active " + std::string(class_name) +
                          " (on" + where + "); a target needs exactly one");
    }
    return *all.front();
}

BoundField ScriptRun::field(const Target& target) const {
    if (target.is_path() || target.member.empty())
        throw ScriptError("expected CLASS.FIELD, not " + target.text());
    const ComponentType& type = component_type(target.class_name);
    BoundField bound;
    bound.label = target.text();
    const std::string_view chain = target.member;
    // The chain is split at its dots: for "owner.door.speed" the head is "owner". Without a dot,
    // npos makes substr take the whole chain.
    const std::string head(chain.substr(0, chain.find('.')));
    // A stand-in instance tells whether the field exists and whether it is
    // class-wide, before any instance is needed.
    if (type.create) {
        bound.stand_in = type.create();
        bound.declaration = std::make_unique<Declaration>(*bound.stand_in);
        bound.stand_in->declare(*bound.declaration);
        const DeclaredField* declared = bound.declaration->find_declared(head);
        if (!declared)
            throw ScriptError(target.class_name + " has no field " + head +
                              field_hint(*bound.declaration, head));
        if (declared->shared) bound.access = declared->access.get();
    }
    if (!bound.access) {
        Component& c = component(target.class_name);
        bound.declaration = std::make_unique<Declaration>(c);
        c.declare(*bound.declaration);
        bound.access = bound.declaration->find_field(head);
        if (!bound.access)
            throw ScriptError(target.class_name + " has no field " + head +
                              field_hint(*bound.declaration, head));
    }
    // Each further name is a field of the component the field so far refers to.
    std::string reached = target.class_name + "." + head;
    // start rests on a dot. For "owner.door.speed" it begins at 5 with end 10, giving "door"; then
    // start 10 and end 16 give "speed", and start reaches the size.
    for (std::size_t start = head.size(); start < chain.size();) {
        const std::size_t end = std::min(chain.find('.', start + 1), chain.size());
        const std::string name(chain.substr(start + 1, end - start - 1));
        const FieldValue held = bound.access->read();
        // Two different nulls: a null object means the field holds something other than a
        // reference, a null *object means the reference is unset. The pointer leads into held,
        // which must outlive its use.
        Object* const* object = held.as<Object*>();
        if (!object) throw ScriptError(reached + " is not a reference");
        if (!*object) throw ScriptError(reached + " is null");
        auto* component = dynamic_cast<Component*>(*object);
        if (!component) throw ScriptError(reached + " holds an object, not a component");
        // access will point into this declaration, so the result has to own it. Holding it by
        // unique_ptr keeps its address fixed when links grows.
        auto& declaration = bound.links.emplace_back(std::make_unique<Declaration>(*component));
        component->declare(*declaration);
        bound.access = declaration->find_field(name);
        if (!bound.access)
            throw ScriptError(reached + " (" + component->type().name + ") has no field " + name +
                              field_hint(*declaration, name));
        reached += "." + name;
        start = end;
    }
    // The index applies after the whole chain, so in CLASS.A.B[2] it picks from B. The element
    // accessor is a separate object, owned by bound.entry, and access moves to it last because the
    // error text still needs the list's size.
    if (target.index) {
        if (!bound.access->is_array())
            throw ScriptError(target.class_name + "." + target.member + " is not a list");
        bound.entry = bound.access->element(*target.index);
        if (!bound.entry)
            throw ScriptError(target.class_name + "." + target.member + " has " +
                              std::to_string(bound.access->size()) + " entries, no entry " +
                              std::to_string(*target.index));
        bound.access = bound.entry.get();
    }
    return bound;
}

BoundOperation ScriptRun::operation(const Target& target) const {
    if (target.is_path() || target.member.empty() || target.index)
        throw ScriptError("expected CLASS.OPERATION, not " + target.text());
    const ComponentType& type = component_type(target.class_name);
    const std::string missing = target.class_name + " has no operation " + target.member;
    if (type.create) {
        auto stand_in = type.create();
        Declaration probe(*stand_in);
        stand_in->declare(probe);
        if (!probe.find_operation(target.member)) {
            std::vector<std::string> names;
            for (const Operation& op : probe.operations())
                names.push_back(op.name);
            throw ScriptError(missing + did_you_mean(target.member, names));
        }
    }
    Component& c = component(target.class_name);
    BoundOperation bound;
    bound.declaration = std::make_unique<Declaration>(c);
    c.declare(*bound.declaration);
    // The operation is looked up again on the live component's declaration, which the result owns
    // so that the pointer stays usable.
    bound.operation = bound.declaration->find_operation(target.member);
    if (!bound.operation) throw ScriptError(missing);
    return bound;
}

Object* ScriptRun::object(const Target& target) const {
    if (target.is_path()) return engine_.find(target.path);
    if (target.member.empty()) return &component(target.class_name);
    BoundField f = field(target);
    const FieldValue v = f.access->read();
    // A null value counts as an empty reference and must be caught before the type test, which
    // would otherwise be left to judge it.
    if (v.is_null()) return nullptr;
    Object* const* o = v.as<Object*>();
    if (!o) throw ScriptError(f.label + " is not a reference");
    return *o;
}

bool ScriptRun::is_active(const Target& target) const {
    if (!target.is_path() && target.member.empty()) {
        const auto all = active_components(target.class_name);
        // Called for its exception alone. No instance gives false here, whereas object() treats a
        // bare CLASS without one as an error.
        if (all.size() > 1) component(target.class_name); // names them in the error
        return all.size() == 1;
    }
    Object* o = object(target);
    // dynamic_cast of a null pointer is null, so an empty reference or a path that names nothing
    // falls through to false.
    if (auto* g = dynamic_cast<GameObject*>(o)) return g->active_in_hierarchy();
    if (auto* c = dynamic_cast<Component*>(o)) return c->is_active_and_enabled();
    return false;
}

bool ScriptRun::run_until(const std::function<bool()>& done, double seconds) {
    // The microsecond of slack absorbs rounding in summed frame times; a total that lands a hair
    // under the limit would otherwise cost an extra frame. The condition is tested before the
    // clock, so one met on the last frame still counts, and with 0 seconds it is tested once
    // without stepping.
    const double end = engine_.time().real_time_precise() + seconds - 1e-6;
    while (!done()) {
        if (engine_.time().real_time_precise() >= end) return false;
        engine_.step();
    }
    return true;
}

} // namespace furrow
