/*
 * Prints what a play script can name: with no scene given, the scenes themselves; with one, its
 * objects, components, fields and operations. The command builds an engine of its own, loads the
 * scene into it and walks each root depth first, and a single Filter goes along to choose what is
 * shown and to gather what the error messages need. The listing is held back until the walk ends,
 * because only then is it known whether anything matched. Results go to out with exit_ok, failures
 * to err with exit_failed.
 */
#include "app/inspect_command.h"

#include "app/runner.h"
#include "app/script_runner.h"
#include "platform/core/engine.h"
#include "platform/core/shared_state.h"
#include "platform/store/store.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace furrow {
namespace {

// Long lists (seventy field patches) would bury the rest.
constexpr std::size_t value_width = 100;

// The result is at most 100 bytes, dots included: a text of 100 stays whole, while one of 101
// keeps its first 97 and gets "...".
std::string shortened(std::string text) {
    if (text.size() > value_width) text = text.substr(0, value_width - 3) + "...";
    return text;
}

const char* argument_name(Operation::Arg arg) {
    switch (arg) {
    case Operation::Arg::none:
        return "";
    case Operation::Arg::integer:
        return "int";
    case Operation::Arg::real:
        return "float";
    case Operation::Arg::boolean:
        return "bool";
    case Operation::Arg::text:
        return "\"text\"";
    }
    return "";
}

// As a play script writes it: texts in double quotes.
std::string value_text(const FieldAccess& field) {
    // Only the type name "text" is quoted and escaped; other values pass as the field gives them.
    std::string text = field.text();
    if (field.type_name() != "text") return shortened(text);
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') quoted += '\\';
        if (ch == '\n')
            quoted += "\\n";
        else
            quoted += ch;
    }
    // Shortened after quoting, so quotes and escapes count towards the width, and a text that is
    // cut ends in dots without its closing quote.
    return shortened(quoted + "\"");
}

void component(Component& c, std::ostream& out) {
    out << "  " << c.class_name() << (c.enabled() ? "" : " (disabled)") << '\n';
    // The component fills the declaration itself, so the listing holds exactly what its declare()
    // names, with values read from this live instance.
    Declaration d(c);
    c.declare(d);
    for (const DeclaredField& f : d.fields())
        out << "    " << f.name << " = " << value_text(*f.access) << "  (" << f.access->type_name()
            << (f.shared ? ", class-wide" : "") << ")\n";
    for (const Operation& op : d.operations())
        out << "    " << op.name << "(" << argument_name(op.arg) << ")\n";
}

// Which objects and components a listing shows.
struct Filter {
    std::string prefix;               // a path: that object and those under it ("" for all)
    std::string component;            // a class name ("" for all)
    int shown = 0;                    // objects listed
    std::vector<std::string> classes; // every class met, for "did you mean"

    // Matches whole path segments: "/Farm/" is first trimmed to "/Farm", which takes "/Farm" and
    // "/Farm/Barn" but not "/Farmer", where the next character is neither the end nor a slash.
    bool takes_path(const std::string& path) const {
        if (prefix.empty() || prefix == "/") return true;
        std::string_view p = prefix;
        if (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
        return path.starts_with(p) && (path.size() == p.size() || path[p.size()] == '/');
    }
    bool takes(const Component& c) const {
        return component.empty() || c.class_name() == component;
    }
};

void object(GameObject& o, Filter& filter, std::ostream& out) {
    const std::string path = o.path();
    // True from the start without a component filter, so objects that have no components are
    // listed too.
    bool has_class = filter.component.empty();
    for (const auto& c : o.components()) {
        // Noted before any filtering, even for objects outside the path, so a failed search can
        // tell a class the scene lacks from one that is merely elsewhere.
        filter.classes.emplace_back(c->class_name());
        has_class = has_class || filter.takes(*c);
    }
    if (filter.takes_path(path) && has_class) {
        ++filter.shown;
        out << path;
        if (!o.tag().empty() && o.tag() != "Untagged") out << "  #" << o.tag();
        if (!o.active_self()) out << "  (inactive)";
        out << '\n';
        for (const auto& c : o.components())
            if (filter.takes(*c)) component(*c, out);
    }
    // Children are visited even when this object was not shown, since a match may lie deeper.
    for (std::size_t i = 0; i < o.child_count(); ++i)
        object(*o.child(i), filter, out);
}

std::vector<std::string> scene_files(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json" && entry.path().stem() != "build")
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the output the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int run_inspect_command(const InspectOptions& options, std::ostream& out, std::ostream& err) {
    reset_shared_state();
    EngineOptions engine_options;
    engine_options.scene_dir = options.scene_dir;
    Engine engine(engine_options);
    // Set before the load, so components waking with the scene meet this in-memory store.
    engine.set_store(std::make_unique<Store>(":memory:"));
    const std::vector<std::string> files = scene_files(engine.scene_dir());

    if (options.scene.empty()) {
        out << "scenes in build order (load NAME, or the index with the game's own loads):\n";
        const auto& build = engine.build_list();
        for (std::size_t i = 0; i < build.size(); ++i)
            out << "  " << i << "  " << build[i] << '\n';
        bool header = false;
        // A negative index means the scene is not in the build list; the heading waits for the
        // first such scene.
        for (const std::string& name : files)
            if (engine.build_index_of(name) < 0) {
                if (!header) out << "other scenes (load NAME):\n";
                header = true;
                out << "  " << name << '\n';
            }
        out << "furrow inspect SCENE shows a scene's objects, components, fields and "
               "operations.\n";
        return exit_ok;
    }

    if (std::find(files.begin(), files.end(), options.scene) == files.end()) {
        err << "furrow inspect: unknown scene \"" << options.scene << "\""
            << did_you_mean(options.scene, files) << "; furrow inspect lists them\n";
        return exit_failed;
    }
    // The scene wakes as it would in the game (nothing echoes its log here).
    if (!engine.load_scene_now(options.scene)) {
        err << "furrow inspect: scene " << options.scene
            << " did not load: " << engine.last_load_error() << '\n';
        return exit_failed;
    }
    Filter filter;
    filter.prefix = options.path_prefix;
    filter.component = options.component;
    std::ostringstream listing;
    // Both scenes share one filter, so the count and the classes cover the two together.
    for (const Scene* scene : {&engine.active_scene(), &engine.surviving_scene()})
        for (const auto& root : scene->roots())
            object(*root, filter, listing);
    if (filter.shown > 0) {
        out << "scene " << options.scene;
        if (const int index = engine.build_index_of(options.scene); index >= 0)
            out << " (build index " << index << ")";
        out << ", as loaded, before its first frame. Each object by its path; under it each\n"
               "component with its fields (NAME = VALUE  (TYPE)) and its operations (NAME(ARG)):\n"
            << listing.str();
        return exit_ok;
    }
    // Reached when nothing was shown. A class met nowhere gets a suggestion; one that exists, but
    // not under the given path, gets the second message.
    if (!options.component.empty() && std::find(filter.classes.begin(), filter.classes.end(),
                                                options.component) == filter.classes.end()) {
        // Each instance added its class name, and unique drops only neighbouring repeats, so the
        // sort must come first.
        std::sort(filter.classes.begin(), filter.classes.end());
        filter.classes.erase(std::unique(filter.classes.begin(), filter.classes.end()),
                             filter.classes.end());
        err << "furrow inspect: no component " << options.component << " in scene " << options.scene
            << did_you_mean(options.component, filter.classes) << '\n';
    } else {
        err << "furrow inspect: nothing in scene " << options.scene << " under "
            << (options.path_prefix.empty() ? "/" : options.path_prefix)
            << (options.component.empty() ? "" : " with a " + options.component) << '\n';
    }
    return exit_failed;
}

} // namespace furrow
