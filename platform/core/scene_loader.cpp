#include "platform/core/scene_loader.h"

#include "platform/core/engine.h"
#include "platform/core/json_depth.h"
#include "platform/core/json_strict.h"
#include "platform/core/json_value.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace furrow {

using json = nlohmann::json;

// A prefab as one load expanded it: its own placements placed, read once per load.
struct ExpandedPrefab {
    json desc;
    std::size_t count = 0; // objects in it
    int height = 0;        // levels of objects, its root the first
};

class SceneBlueprint {
public:
    std::string file;
    json objects = json::array();
    std::map<std::string, ExpandedPrefab, std::less<>> prefabs;
    // Placements that only set the placed object's own keys, and the prefab each is built
    // from: they are built straight from it rather than from a copy of it.
    std::unordered_map<const json*, const json*> plain_placements;
    // The rows of the table the scene file names, for the built scene to hand out.
    json rows = json::array();
    // Every file the blueprint was made from, with the text it held: a cached blueprint
    // stands for as long as each of them still reads the same.
    std::vector<std::pair<std::filesystem::path, std::string>> sources;
};

namespace {

struct LoadError {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& message) {
    throw LoadError{where.empty() ? message : where + ": " + message};
}

// A text as JSON writes it, so a name with control characters shows what it holds.
std::string quoted(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The whole text of a scene or prefab file, refused when it cannot be read or is too large.
std::string read_text(const std::filesystem::path& file, const std::string& label) {
    // A NUL would cut the name short where the system reads it.
    if (file.native().find('\0') != std::string::npos) fail(label, "not a file name");
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) fail(label, "cannot read the file");
    // A folder or a device opens like a file but has no size to trust.
    if (!std::filesystem::is_regular_file(status)) fail(label, "not a regular file");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) fail(label, "cannot read the file");
    if (size > SceneLimits::max_file_bytes)
        fail(label, "larger than " + std::to_string(SceneLimits::max_file_bytes) + " bytes");
    // One read of the whole file into one buffer, so the stream needs no buffer of its own.
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(file, std::ios::binary);
    if (!in) fail(label, "cannot read the file");
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Parses a file's text as JSON; `sources`, when given, keeps the text the blueprint came from.
json read_json(const std::filesystem::path& file, const std::string& label,
               std::vector<std::pair<std::filesystem::path, std::string>>* sources = nullptr) {
    std::string text = read_text(file, label);
    if (const auto at = json_too_deep_at(text, SceneLimits::max_json_depth);
        at != std::string::npos)
        fail(label, json_line_of(text, at) + ": lists and objects nested deeper than " +
                        std::to_string(SceneLimits::max_json_depth) + " levels");
    if (sources) sources->emplace_back(file, text);
    try {
        return parse_json_strict(text);
    } catch (const JsonDuplicateKey& e) {
        fail(label, e.message());
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        if (auto pos = what.find("parse error"); pos != std::string::npos) what = what.substr(pos);
        fail(label, what);
    }
}

// The keys an object may carry (a placement also takes "prefab" and "overrides").
bool is_object_key(std::string_view key) {
    static constexpr std::string_view keys[] = {"name",     "tag",      "active",   "layer",
                                                "position", "rotation", "scale",    "components",
                                                "children", "prefab",   "overrides"};
    for (std::string_view k : keys)
        if (k == key) return true;
    return false;
}

// True when `entry[key]` is the text `want` (an absent key reads as ""). Entries that are
// not what a scene should hold never match; building reports them with their path.
bool text_member_is(const json& entry, const char* key, std::string_view want) {
    if (!entry.is_object()) return false;
    const auto it = entry.find(key);
    if (it == entry.end()) return want.empty();
    return it->is_string() && it->get_ref<const std::string&>() == want;
}

// The levels of objects in an expanded prefab, its root the first.
int object_height(const json& desc) {
    int below = 0;
    if (const auto children = desc.find("children"); children != desc.end())
        for (const json& child : *children)
            below = std::max(below, object_height(child));
    return below + 1;
}

// Expands prefab placements into plain objects, so building needs no files.
// Works on the parsed document in place; each prefab is read and expanded once
// per scene. A placement that only sets the placed object's own keys is left for the
// builder to build from the expanded prefab; any other is replaced by a copy of the
// prefab with its keys and overrides laid over.
class PrefabExpander {
public:
    PrefabExpander(std::filesystem::path dir, std::string file, SceneBlueprint& blueprint)
        : dir_(std::move(dir)), file_(std::move(file)), cache_(blueprint.prefabs),
          plain_(blueprint.plain_placements), sources_(blueprint.sources) {}

    // Expands `desc`, entry `index` of its parent's list (of the file's objects when `path`
    // is empty), at `depth` (1 for a root). Returns how many objects it holds, itself included.
    std::size_t expand(json& desc, const std::string& path, std::size_t index, int depth) {
        if (!desc.is_object()) {
            if (index == root_entry) fail(file_, "a prefab must be a JSON object");
            fail(file_ + ": " + (path.empty() ? "objects[" : path + ": children[") +
                     std::to_string(index) + "]",
                 "an object must be a JSON object");
        }
        if (depth > SceneLimits::max_object_depth)
            fail(file_ + ": " + path_of(desc, path),
                 "objects nested deeper than " + std::to_string(SceneLimits::max_object_depth) +
                     " levels");
        if (++objects_ > SceneLimits::max_objects)
            fail(file_ + ": " + path_of(desc, path), too_many());
        if (desc.contains("prefab")) {
            if (const std::size_t count = place_plainly(desc, path, depth)) return count;
            desc = place(desc, path);
        }
        const auto children = desc.find("children");
        if (children == desc.end()) return 1;
        const std::string own = path_of(desc, path);
        if (!children->is_array()) fail(file_ + ": " + own, "children must be a list");
        std::size_t count = 1;
        std::size_t i = 0;
        for (json& child : *children)
            count += expand(child, own, i++, depth + 1);
        return count;
    }

    static constexpr std::size_t root_entry = static_cast<std::size_t>(-1);

    static std::string path_of(const json& desc, const std::string& parent) {
        const auto name = desc.find("name");
        if (name != desc.end() && name->is_string())
            return parent + "/" + name->get_ref<const std::string&>();
        return parent + "/GameObject";
    }

private:
    // A placement of the scene itself that sets nothing but the placed object's own keys
    // (name, position, ...) is noted for the builder, which lays those keys over the
    // expanded prefab: nothing is copied. Returns how many objects it holds, or 0 when it
    // needs the copy. Placements inside prefabs are always copied, since prefabs are.
    std::size_t place_plainly(const json& desc, const std::string& parent_path, int depth) {
        if (!stack_.empty()) return 0;
        for (auto it = desc.begin(); it != desc.end(); ++it) {
            const std::string& key = it.key();
            if (key != "prefab" && (!is_object_key(key) || key == "children" ||
                                    key == "components" || key == "overrides"))
                return 0;
        }
        const ExpandedPrefab& prefab = checked_prefab(desc, parent_path);
        // Too deep somewhere inside: the copy's walk names the object.
        if (depth + prefab.height - 1 > SceneLimits::max_object_depth) return 0;
        objects_ += prefab.count - 1; // the placement itself is counted already
        plain_[&desc] = &prefab.desc;
        return prefab.count;
    }

    // The expanded prefab a placement names, with the placement's mistakes refused. The first
    // placement of a prefab reads and expands it (and reports its errors); later ones find it.
    const ExpandedPrefab& checked_prefab(const json& desc, const std::string& parent_path) {
        const auto where = [&] { return file_ + ": " + path_of(desc, parent_path); };
        const auto prefab_key = desc.find("prefab");
        if (prefab_key == desc.end() || !prefab_key->is_string())
            fail(where(), "prefab must be a name");
        const std::string& name = prefab_key->get_ref<const std::string&>();
        auto cached = cache_.find(name);
        // One already expanded passed these checks, and is on no stack any more.
        if (cached == cache_.end()) {
            if (const std::string problem = prefab_name_problem(name); !problem.empty())
                fail(where(),
                     "prefab name " + quoted(name) + " is not a plain name (" + problem + ")");
            if (std::find(stack_.begin(), stack_.end(), name) != stack_.end())
                fail(where(), "prefab \"" + name + "\" places itself (cycle)");
        }
        if (stack_.size() >= static_cast<std::size_t>(SceneLimits::max_prefab_depth))
            fail(where(), "prefabs placed inside prefabs more than " +
                              std::to_string(SceneLimits::max_prefab_depth) + " deep");
        if (cached == cache_.end()) {
            const std::filesystem::path file = dir_ / (name + ".json");
            std::error_code ec;
            if (!std::filesystem::exists(file, ec)) fail(where(), "no prefab \"" + name + "\"");
            stack_.push_back(name);
            json prefab = read_json(file, "prefab " + name, &sources_);
            if (prefab.is_object() && (prefab.contains("prefab") || prefab.contains("overrides"))) {
                // A prefab built on another prefab.
                prefab = place(prefab, parent_path);
            }
            // Nested placements inside the prefab expand before overrides apply.
            const std::string saved = file_;
            file_ = "prefab " + name;
            const std::size_t count = expand(prefab, "", root_entry, 1);
            file_ = saved;
            stack_.pop_back();
            const int height = object_height(prefab);
            cached = cache_.emplace(name, ExpandedPrefab{std::move(prefab), count, height}).first;
        }
        // Each placement holds the whole prefab: count it before it is placed.
        if (objects_ + cached->second.count > SceneLimits::max_objects) fail(where(), too_many());
        return cached->second;
    }

    // Builds the object a placement stands for; takes what it needs out of `desc`.
    json place(json& desc, const std::string& parent_path) {
        const ExpandedPrefab& expanded = checked_prefab(desc, parent_path);
        const std::string where = file_ + ": " + path_of(desc, parent_path);
        json prefab = expanded.desc;

        for (auto& [key, value] : desc.items()) {
            if (key == "prefab" || key == "overrides") continue;
            if (key == "children" || key == "components") {
                if (!value.is_array()) fail(where, key + " must be a list");
                json& list = prefab[key];
                if (list.is_null()) list = json::array();
                if (!list.is_array()) fail(where, "the prefab's " + key + " is not a list");
                for (json& c : value)
                    list.push_back(std::move(c));
            } else {
                prefab[key] = std::move(value);
            }
        }
        const auto overrides = desc.find("overrides");
        if (overrides != desc.end()) {
            if (!overrides->is_object()) fail(where, "overrides must be an object");
            for (auto& [child_path, patch] : overrides->items())
                apply_override(prefab, child_path, patch, where);
        }
        return prefab;
    }

    static std::string too_many() {
        return "more than " + std::to_string(SceneLimits::max_objects) +
               " objects with the prefabs placed";
    }

    static json* find_desc(json& root, std::string_view path) {
        json* at = &root;
        while (!path.empty()) {
            const auto slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            if (part.empty() || part == ".") continue;
            json* next = nullptr;
            if (at->contains("children") && (*at)["children"].is_array())
                for (json& c : (*at)["children"])
                    if (text_member_is(c, "name", part)) {
                        next = &c;
                        break;
                    }
            if (!next) return nullptr;
            at = next;
        }
        return at;
    }

    static void apply_override(json& prefab, const std::string& child_path, json& patch,
                               const std::string& where) {
        json* target = find_desc(prefab, child_path);
        const std::string here = where + ": override \"" + child_path + "\"";
        if (!target) fail(here, "no such object in the prefab");
        if (!patch.is_object()) fail(here, "an override must be an object");
        for (auto& [key, value] : patch.items()) {
            if (key != "components") {
                if (!is_object_key(key) || key == "prefab" || key == "overrides" ||
                    key == "children")
                    fail(here, "unknown key \"" + key + "\"");
                (*target)[key] = std::move(value);
                continue;
            }
            if (!value.is_object()) fail(here, "components must map a class to its fields");
            for (auto& [type, fields] : value.items()) {
                json* component = nullptr;
                if (target->contains("components") && !(*target)["components"].is_array())
                    fail(here, "components must be a list");
                if (target->contains("components"))
                    for (json& c : (*target)["components"])
                        if (text_member_is(c, "type", type)) {
                            component = &c;
                            break;
                        }
                if (!component) fail(here, "no component " + type + " to override");
                if (!fields.is_object()) fail(here + ": " + type, "fields must be an object");
                if (component->contains("fields") && !(*component)["fields"].is_object())
                    fail(here + ": " + type, "fields must be an object");
                for (auto& [field, v] : fields.items())
                    (*component)["fields"][field] = std::move(v);
            }
        }
    }

    std::filesystem::path dir_;
    std::string file_;
    std::vector<std::string> stack_;
    std::map<std::string, ExpandedPrefab, std::less<>>& cache_;
    std::unordered_map<const json*, const json*>& plain_;
    std::vector<std::pair<std::filesystem::path, std::string>>& sources_;
    std::size_t objects_ = 0;
};

// Finds objects by path while a scene is built: absolute from the new scene's
// roots (then the surviving objects), or relative to the carrying object.
class BuildResolver : public Resolver {
public:
    BuildResolver(Engine& engine, Scene& scene) : engine_(engine), scene_(scene) {}
    GameObject* self = nullptr;

    GameObject* find_object(std::string_view path) const override {
        if (path.starts_with('/')) {
            if (GameObject* o = scene_.find(path)) return o;
            return engine_.surviving_scene().find(path);
        }
        return self ? self->find_child(path) : nullptr;
    }
    AssetRegistry* assets() const override { return &engine_.assets(); }

private:
    Engine& engine_;
    Scene& scene_;
};

// Where each built object came from, so an error can name its path without
// every object carrying its path as text.
struct BuiltObject {
    const json* desc;   // the description whose "name" names it
    std::size_t parent; // index in the same list, or none
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
};

class BuildTrail {
public:
    explicit BuildTrail(const std::string& file) : file_(file) {}

    std::size_t add(const json& desc, std::size_t parent) {
        objects_.push_back({&desc, parent});
        return objects_.size() - 1;
    }
    // "file: /Root/Child", as the expander names objects.
    std::string where(std::size_t index) const {
        std::vector<const json*> chain;
        for (std::size_t i = index; i != BuiltObject::none; i = objects_[i].parent)
            chain.push_back(objects_[i].desc);
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            path = PrefabExpander::path_of(**it, path);
        return file_ + ": " + path;
    }
    void reserve(std::size_t n) { objects_.reserve(n); }

private:
    const std::string& file_;
    std::vector<BuiltObject> objects_;
};

struct PendingFields {
    Component* component;
    const json* fields;
    const std::string* type_name;
    std::size_t object; // in the BuildTrail
};

bool is_float(const json& j) {
    return j.is_number() && std::abs(j.get<double>()) <= std::numeric_limits<float>::max();
}

Vec3 read_vec3(const json& j, const BuildTrail& trail, std::size_t index, const char* key) {
    if (!j.is_array() || j.size() != 3 || !is_float(j[0]) || !is_float(j[1]) || !is_float(j[2]))
        fail(trail.where(index) + ": " + key, "expected a list of 3 numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// The rows of a table, repeated into the scene data (see scene_loader.h).
struct RowTable {
    const json* rows = nullptr; // null: the scene names no table
    std::string label;          // "Farm.json: table levels/farm.json"
};

class RowExpander {
public:
    // `own` is the scene's own table; `other` reads a table a placeholder names by itself.
    RowExpander(RowTable own, std::function<RowTable(const json& name)> other)
        : own_(std::move(own)), other_(std::move(other)) {}

    // Replaces every placeholder under `node`.
    void expand(json& node) {
        if (node.is_array()) {
            json out = json::array();
            for (json& e : node) {
                if (is_placeholder(e)) {
                    for (json& made : repeat(e))
                        out.push_back(std::move(made));
                } else {
                    expand(e);
                    out.push_back(std::move(e));
                }
            }
            node = std::move(out);
        } else if (node.is_object()) {
            for (auto& [key, value] : node.items()) {
                if (is_placeholder(value)) {
                    json list = json::array();
                    for (json& made : repeat(value))
                        list.push_back(std::move(made));
                    value = std::move(list);
                } else {
                    expand(value);
                }
            }
        }
    }

private:
    static bool is_placeholder(const json& j) { return j.is_object() && j.contains("each_row"); }

    struct Row {
        const json& data;
        std::size_t n; // its place in the table
        std::size_t k; // its place among the rows the placeholder takes
        const std::string& label;
    };

    std::vector<json> repeat(const json& placeholder) {
        const std::string& scene_label = own_.label;
        for (const auto& [key, value] : placeholder.items())
            if (key != "each_row" && key != "if" && key != "table")
                fail(scene_label, "each_row: unknown key \"" + key + "\"");
        std::string only;
        if (const auto it = placeholder.find("if"); it != placeholder.end()) {
            if (!it->is_string()) fail(scene_label, "each_row: \"if\" must name a row member");
            only = it->get<std::string>();
        }
        RowTable table = own_;
        if (const auto it = placeholder.find("table"); it != placeholder.end()) table = other_(*it);
        if (!table.rows) fail(scene_label, "each_row: the scene names no table, nor does the row");
        std::vector<json> out;
        std::size_t k = 0;
        for (std::size_t n = 0; n < table.rows->size(); ++n) {
            const json& row = (*table.rows)[n];
            if (!only.empty() && !present(row, only)) continue;
            out.push_back(fill(placeholder["each_row"], Row{row, n, k++, table.label}));
        }
        return out;
    }

    // A member that is there and is neither null nor false.
    static bool present(const json& row, const std::string& member) {
        const auto it = row.find(member);
        return it != row.end() && !it->is_null() && *it != false;
    }

    json fill(const json& t, const Row& row) {
        if (t.is_string()) return json(substitute(t.get<std::string>(), row));
        if (t.is_array()) {
            json out = json::array();
            for (const json& e : t) {
                if (e.is_object() && e.contains("row") && e.value("splice", false)) {
                    const json value = pick(e, row);
                    if (!value.is_array())
                        fail(where(row),
                             "\"" + e["row"].get<std::string>() + "\" must be a list to splice");
                    for (const json& v : value)
                        out.push_back(v);
                } else {
                    out.push_back(fill(e, row));
                }
            }
            return out;
        }
        if (!t.is_object()) return t;
        if (t.contains("row")) return pick(t, row);
        if (t.contains("row_place")) return place(t, row);
        if (t.contains("if_row")) {
            for (const auto& [key, value] : t.items())
                if (key != "if_row" && key != "then" && key != "else")
                    fail(row.label, "if_row: unknown key \"" + key + "\"");
            if (!t["if_row"].is_string()) fail(row.label, "if_row must name a row member");
            const bool yes = present(row.data, t["if_row"].get<std::string>());
            const char* branch = yes ? "then" : "else";
            if (!t.contains(branch)) fail(row.label, std::string("if_row: no \"") + branch + "\"");
            return fill(t[branch], row);
        }
        json out = json::object();
        for (const auto& [key, value] : t.items())
            out[key] = fill(value, row);
        return out;
    }

    json pick(const json& t, const Row& row) {
        for (const auto& [key, value] : t.items())
            if (key != "row" && key != "default" && key != "splice")
                fail(row.label, "row: unknown key \"" + key + "\"");
        if (!t["row"].is_string()) fail(row.label, "row must name a row member");
        const std::string member = t["row"].get<std::string>();
        if (const auto it = row.data.find(member); it != row.data.end()) return *it;
        if (t.contains("default")) return fill(t["default"], row);
        fail(where(row), "no \"" + member + "\"");
    }

    // {"row_place": "n" | "n+1" | "k", "times": STEP}: the row's place as a number, times STEP.
    json place(const json& t, const Row& row) {
        for (const auto& [key, value] : t.items())
            if (key != "row_place" && key != "times")
                fail(row.label, "row_place: unknown key \"" + key + "\"");
        const json& which = t["row_place"];
        std::size_t number = 0;
        if (which == "n")
            number = row.n;
        else if (which == "n+1")
            number = row.n + 1;
        else if (which == "k")
            number = row.k;
        else
            fail(row.label, "row_place must be \"n\", \"n+1\" or \"k\"");
        const auto times = t.find("times");
        if (times == t.end()) return number;
        if (!is_float(*times)) fail(row.label, "row_place: \"times\" must be a number");
        if (times->is_number_integer())
            return times->get<std::int64_t>() * static_cast<std::int64_t>(number);
        return times->get<double>() * static_cast<double>(number);
    }

    static std::string where(const Row& row) {
        return row.label + ": row " + std::to_string(row.n + 1);
    }

    // "{n}" is the row's place from 0, "{n+1}" from 1, "{k}" its place among the rows taken.
    static std::string substitute(std::string text, const Row& row) {
        const std::pair<std::string_view, std::size_t> words[] = {
            {"{n+1}", row.n + 1}, {"{n}", row.n}, {"{k}", row.k}};
        for (const auto& [word, number] : words)
            for (std::size_t at = text.find(word); at != std::string::npos;
                 at = text.find(word, at)) {
                const std::string digits = std::to_string(number);
                text.replace(at, word.size(), digits);
                at += digits.size();
            }
        return text;
    }

    RowTable own_;
    std::function<RowTable(const json&)> other_;
};

// Reads the table a scene file names, beside the scene file: {"rows": [ROW, ...]}.
json read_table(const std::filesystem::path& scene_file, const json& name, const std::string& label,
                std::vector<std::pair<std::filesystem::path, std::string>>& sources) {
    if (!name.is_string()) fail(label, "table must name a file");
    const std::string text = name.get<std::string>();
    // A plain file name, or one folder and a plain file name, inside the scene folder.
    const std::size_t slash = text.find('/');
    const std::string folder = slash == std::string::npos ? "" : text.substr(0, slash);
    const std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
    if (std::string problem =
            (folder.empty() ? "" : prefab_name_problem(folder)) + prefab_name_problem(file);
        !problem.empty())
        fail(label, "table " + quoted(text) + ": " + problem);
    const std::string table_label = label + ": table " + text;
    json table = read_json(scene_file.parent_path() / text, table_label, &sources);
    if (!table.is_object() || !table.contains("rows") || !table["rows"].is_array())
        fail(table_label, "a table is an object with a list of rows under \"rows\"");
    for (const auto& [key, value] : table.items())
        if (key != "rows") fail(table_label, "unknown key \"" + key + "\"");
    for (std::size_t i = 0; i < table["rows"].size(); ++i)
        if (!table["rows"][i].is_object())
            fail(table_label, "row " + std::to_string(i + 1) + " must be an object");
    return std::move(table["rows"]);
}

} // namespace

// Builds objects straight into a scene that is not live yet.
struct SceneBuilder {
    static GameObject* build_object(const json& desc, const SceneBlueprint& blueprint,
                                    Engine& engine, Scene& scene, GameObject* parent,
                                    BuildTrail& trail, std::size_t parent_index,
                                    std::vector<PendingFields>& pending);
};

std::shared_ptr<SceneBlueprint> parse_scene(const std::filesystem::path& file,
                                            const std::filesystem::path& prefab_dir,
                                            std::string& error,
                                            const std::function<void(float)>& progress) {
    const std::string label = file.filename().string();
    try {
        auto blueprint = std::make_shared<SceneBlueprint>();
        blueprint->file = label;
        if (progress) progress(0.1f);
        json doc = read_json(file, label, &blueprint->sources);
        if (progress) progress(0.5f);
        if (!doc.is_object()) fail(label, "a scene must be a JSON object");
        for (const auto& [key, value] : doc.items())
            if (key != "objects" && key != "table") fail(label, "unknown key \"" + key + "\"");
        RowTable own{nullptr, label};
        if (doc.contains("table")) {
            blueprint->rows = read_table(file, doc["table"], label, blueprint->sources);
            own = {&blueprint->rows, label + ": table " + doc["table"].get<std::string>()};
        }
        // Tables other parts of the scene name for themselves ({"each_row": T, "table": F}),
        // each read once.
        std::map<std::string, json> others;
        const auto other = [&](const json& name) -> RowTable {
            if (!name.is_string()) fail(label, "each_row: table must name a file");
            const std::string key = name.get<std::string>();
            auto it = others.find(key);
            if (it == others.end())
                it = others.emplace(key, read_table(file, name, label, blueprint->sources)).first;
            return {&it->second, label + ": table " + key};
        };
        if (doc.contains("objects")) RowExpander(own, other).expand(doc["objects"]);
        if (doc.contains("objects")) {
            if (!doc["objects"].is_array()) fail(label, "objects must be a list");
            PrefabExpander expander(prefab_dir, label, *blueprint);
            const std::size_t total = doc["objects"].size();
            std::size_t done = 0;
            for (json& desc : doc["objects"]) {
                expander.expand(desc, "", done++, 1);
                if (progress)
                    progress(0.5f + 0.5f * static_cast<float>(done) / static_cast<float>(total));
            }
            blueprint->objects = std::move(doc["objects"]);
        }
        return blueprint;
    } catch (const LoadError& e) {
        error = e.message;
    } catch (const json::exception& e) {
        error = label + ": " + e.what();
    } catch (const std::exception& e) {
        // Out of memory or a file system error: still a failed load, never a crash.
        error = label + ": cannot be loaded: " + e.what();
    }
    return nullptr;
}

namespace {

// True while every file the blueprint was made from still holds the text it was parsed from.
bool sources_unchanged(const SceneBlueprint& blueprint) {
    for (const auto& [file, text] : blueprint.sources) {
        try {
            if (read_text(file, {}) != text) return false;
        } catch (const LoadError&) {
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<SceneBlueprint> SceneCache::parse(const std::filesystem::path& file,
                                                  const std::filesystem::path& prefab_dir,
                                                  std::string& error,
                                                  const std::function<void(float)>& progress) {
    const std::string key = file.string() + '\n' + prefab_dir.string();
    std::shared_ptr<SceneBlueprint> known;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = blueprints_.find(key); it != blueprints_.end()) known = it->second;
    }
    try {
        if (known && sources_unchanged(*known)) {
            if (progress) progress(1.0f);
            return known;
        }
    } catch (const std::exception&) {
        // Out of memory while reading: parse afresh, which reports it.
    }
    auto blueprint = parse_scene(file, prefab_dir, error, progress);
    std::lock_guard lock(mutex_);
    if (!blueprint) {
        blueprints_.erase(key);
        return nullptr;
    }
    blueprints_[key] = blueprint;
    return blueprint;
}

GameObject* SceneBuilder::build_object(const json& placed_desc, const SceneBlueprint& blueprint,
                                       Engine& engine, Scene& scene, GameObject* parent,
                                       BuildTrail& trail, std::size_t parent_index,
                                       std::vector<PendingFields>& pending) {
    // A plain placement is the expanded prefab with the placement's own keys laid over.
    const json* over = nullptr;
    const json* base = &placed_desc;
    if (!blueprint.plain_placements.empty())
        if (const auto it = blueprint.plain_placements.find(&placed_desc);
            it != blueprint.plain_placements.end()) {
            over = &placed_desc;
            base = it->second;
        }
    const json& desc = *base;
    const std::size_t index =
        trail.add(over && over->contains("name") ? *over : desc, parent_index);
    // One pass over the keys: refuse unknown ones, note where the known ones are.
    const json* name = nullptr;
    const json* tag = nullptr;
    const json* active = nullptr;
    const json* layer = nullptr;
    const json* position = nullptr;
    const json* rotation = nullptr;
    const json* scale = nullptr;
    const json* components = nullptr;
    const json* children = nullptr;
    // The object's own keys, other than its lists.
    auto own_key = [&](const std::string& key, const json* value) {
        if (key == "name")
            name = value;
        else if (key == "tag")
            tag = value;
        else if (key == "active")
            active = value;
        else if (key == "layer")
            layer = value;
        else if (key == "position")
            position = value;
        else if (key == "rotation")
            rotation = value;
        else if (key == "scale")
            scale = value;
        else
            return false;
        return true;
    };
    for (auto it = desc.begin(); it != desc.end(); ++it) {
        const std::string& key = it.key();
        const json* value = &it.value();
        if (own_key(key, value)) continue;
        if (key == "components")
            components = value;
        else if (key == "children")
            children = value;
        else
            fail(trail.where(index), "unknown key \"" + key + "\"");
    }
    // The placement's keys are object keys other than lists, checked when it was expanded.
    if (over)
        for (auto it = over->begin(); it != over->end(); ++it)
            own_key(it.key(), &it.value());

    if (name && !name->is_string()) fail(trail.where(index) + ": name", "expected a text");
    GameObject* object = engine.create_object_in(
        scene, name ? name->get<std::string>() : std::string("GameObject"), parent);
    if (tag) {
        if (!tag->is_string()) fail(trail.where(index) + ": tag", "expected a text");
        object->set_tag(tag->get<std::string>());
    }
    if (active) {
        if (!active->is_boolean()) fail(trail.where(index) + ": active", "expected true or false");
        object->active_self_ = active->get<bool>();
    }
    if (layer) {
        if (!layer->is_number_integer() || layer->get<std::int64_t>() < 0 ||
            layer->get<std::int64_t>() > 31)
            fail(trail.where(index) + ": layer", "expected a whole number from 0 to 31");
        object->set_layer(layer->get<int>());
    }
    if (position) object->set_local_position(read_vec3(*position, trail, index, "position"));
    if (rotation) object->set_local_euler_angles(read_vec3(*rotation, trail, index, "rotation"));
    if (scale) object->set_local_scale(read_vec3(*scale, trail, index, "scale"));

    if (components) {
        if (!components->is_array()) fail(trail.where(index) + ": components", "expected a list");
        for (const json& c : *components) {
            const auto type_key = c.is_object() ? c.find("type") : c.end();
            if (type_key == c.end() || !type_key->is_string())
                fail(trail.where(index) + ": components", "each component needs a \"type\"");
            const std::string& type_name = type_key->get_ref<const std::string&>();
            for (const auto& [key, value] : c.items())
                if (key != "type" && key != "enabled" && key != "fields")
                    fail(trail.where(index) + ": " + type_name, "unknown key \"" + key + "\"");
            const ComponentType* type = find_component_type(type_name);
            if (!type || !type->create)
                fail(trail.where(index), "unknown component \"" + type_name + "\"");
            Component* component = object->add_component(*type);
            if (const auto enabled = c.find("enabled"); enabled != c.end()) {
                if (!enabled->is_boolean())
                    fail(trail.where(index) + ": " + type_name + ".enabled",
                         "expected true or false");
                component->enabled_ = enabled->get<bool>();
            }
            if (const auto fields = c.find("fields"); fields != c.end()) {
                if (!fields->is_object())
                    fail(trail.where(index) + ": " + type_name + ": fields", "expected an object");
                pending.push_back({component, &*fields, &type_name, index});
            }
        }
    }
    if (children)
        for (const json& child : *children)
            SceneBuilder::build_object(child, blueprint, engine, scene, object, trail, index,
                                       pending);
    return object;
}

namespace {
std::vector<SceneCheck>& scene_checks() {
    static std::vector<SceneCheck> all;
    return all;
}
} // namespace

bool build_scene(const SceneBlueprint& blueprint, Engine& engine, Scene& scene,
                 std::string& error) {
    try {
        // Scenes name assets from the catalogue; a catalogue with a mistake refuses them all.
        if (const std::string& bad = engine.assets().catalogue_error(); !bad.empty())
            fail(blueprint.file, "the asset catalogue is refused: " + bad);
        std::vector<PendingFields> pending;
        BuildTrail trail(blueprint.file);
        trail.reserve(64);
        pending.reserve(64);
        for (const json& desc : blueprint.objects)
            SceneBuilder::build_object(desc, blueprint, engine, scene, nullptr, trail,
                                       BuiltObject::none, pending);
        // Fields after every object exists, so references may point anywhere.
        BuildResolver resolver(engine, scene);
        for (const PendingFields& p : pending) {
            // One declaration per component serves all of its fields.
            Declaration declaration(*p.component);
            p.component->declare(declaration);
            resolver.self = &p.component->game_object();
            for (const auto& [name, value] : p.fields->items()) {
                const std::string& field_name = name; // lambdas cannot name a binding (clang)
                const auto where = [&] {
                    return trail.where(p.object) + ": " + *p.type_name + "." + field_name;
                };
                const DeclaredField* field = declaration.find_declared(name);
                if (!field) fail(where(), "unknown field");
                FieldValue v;
                try {
                    v = json_to_field_value(value, SceneLimits::max_value_depth);
                } catch (const JsonValueError& e) {
                    fail(where(), e.message);
                }
                if (std::string e = field->access->assign(v, resolver); !e.empty())
                    fail(where(), e);
            }
        }
        scene.set_table(json_to_field_value(blueprint.rows, SceneLimits::max_json_depth));
        for (const SceneCheck& check : scene_checks())
            if (std::string problem = check(scene); !problem.empty()) fail(blueprint.file, problem);
        return true;
    } catch (const LoadError& e) {
        error = e.message;
    } catch (const json::exception& e) {
        error = blueprint.file + ": " + e.what();
    } catch (const std::exception& e) {
        error = blueprint.file + ": cannot be built: " + e.what();
    }
    return false;
}

void register_scene_check(SceneCheck check) {
    scene_checks().push_back(std::move(check));
}

std::string prefab_name_problem(std::string_view name) {
    if (name.empty()) return "it is empty";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "it holds a control character";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "it holds a path separator";
    if (name.find("..") != std::string_view::npos || name == ".") return "it names a folder";
    return {};
}

} // namespace furrow
