/*
 * Turns a JSON scene file into game objects in two stages. parse_scene reads the file, has
 * PrefabExpander replace prefab placements with the plain objects they stand for, and returns a
 * SceneBlueprint. build_scene then walks the blueprint through SceneBuilder, which creates objects
 * and components and queues their field values; the queue is assigned last, with BuildResolver
 * looking up references. Errors travel inside as LoadError exceptions, and both entry points catch
 * them, fill the error text and return null or false. Building relies on checks made while
 * expanding, so a blueprint has to come from parse_scene.
 */
#include "platform/scene_loader.h"

#include "platform/engine.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace furrow {

using json = nlohmann::json;

// The result of parse_scene: objects holds the top-level descriptions with their prefabs already
// expanded, and file is the bare file name, kept to prefix error messages during the build.
class SceneBlueprint {
public:
    std::string file;
    json objects = json::array();
};

namespace {

struct LoadError {
    std::string message;
};

// Being [[noreturn]], it lets callers such as read_json end on a fail call with no return value
// after it.
[[noreturn]] void fail(const std::string& where, const std::string& message) {
    throw LoadError{where.empty() ? message : where + ": " + message};
}

json read_json(const std::filesystem::path& file, const std::string& label) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(label, "cannot read the file");
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        return json::parse(buffer.str());
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        if (auto pos = what.find("parse error"); pos != std::string::npos) what = what.substr(pos);
        fail(label, what);
    }
}

// The keys an object description may carry. build_object and apply_override both check against
// this set and then refuse some of its members themselves, so a new key has to be considered in
// both places.
const std::set<std::string> object_keys = {"name",     "tag",      "active",   "layer",
                                           "position", "rotation", "scale",    "components",
                                           "children", "prefab",   "overrides"};

// Expands prefab placements into plain objects, so building needs no files.
class PrefabExpander {
public:
    // dir is where prefab files are looked up. file is only a label for messages, and place swaps
    // it while it works inside a prefab.
    PrefabExpander(std::filesystem::path dir, std::string file)
        : dir_(std::move(dir)), file_(std::move(file)) {}

    // Returns an expanded copy and leaves desc untouched. path is the parent's path, empty for a
    // root, so a root named "Tank" with a child "Gun" is reported as "/Tank/Gun".
    json expand(const json& desc, const std::string& path) {
        if (!desc.is_object()) fail(file_ + ": " + path, "an object must be a JSON object");
        json out = desc;
        if (desc.contains("prefab")) out = place(desc, path);
        const std::string own = path_of(out, path);
        if (out.contains("children")) {
            if (!out["children"].is_array()) fail(file_ + ": " + own, "children must be a list");
            json children = json::array();
            // Children that came from the prefab are already expanded and pass through unchanged.
            // Those the placement added itself are still raw and are expanded here, so this loop
            // has to run after place.
            for (const json& child : out["children"])
                children.push_back(expand(child, own));
            out["children"] = std::move(children);
        }
        return out;
    }

    // A missing or non-text name falls back to "GameObject", the same default build_object gives
    // the created object, so messages match the scene.
    static std::string path_of(const json& desc, const std::string& parent) {
        std::string name = desc.contains("name") && desc["name"].is_string()
                               ? desc["name"].get<std::string>()
                               : std::string("GameObject");
        return parent + "/" + name;
    }

private:
    // Works in layers: a copy of the prefab file, its own base prefab if it has one, expansion of
    // what it contains, the placement's own keys, and the overrides last. Later layers win, so an
    // override beats a key written directly on the placement.
    json place(const json& desc, const std::string& parent_path) {
        const std::string where = file_ + ": " + path_of(desc, parent_path);
        if (!desc["prefab"].is_string()) fail(where, "prefab must be a name");
        const std::string name = desc["prefab"].get<std::string>();
        // The name "Tank" is read from Tank.json directly under dir_. A name such as
        // "enemies/Tank" is refused even if that file exists.
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            fail(where, "prefab name \"" + name + "\" is not a plain name");
        // stack_ holds the prefabs being expanded at this moment. If A contains B and B places A,
        // the stack is [A, B] when A turns up again, and the load stops instead of recursing
        // forever. The name is popped after expansion, so two siblings may place the same prefab.
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end())
            fail(where, "prefab \"" + name + "\" places itself (cycle)");
        stack_.push_back(name);
        // A field of patches places one prefab many times: read it once.
        auto cached = cache_.find(name);
        if (cached == cache_.end())
            cached =
                cache_.emplace(name, read_json(dir_ / (name + ".json"), "prefab " + name)).first;
        // This has to be a copy: the cache keeps the file as read, and the merging below would
        // otherwise leak one placement's changes into the next.
        json prefab = cached->second;
        if (prefab.contains("prefab") || prefab.contains("overrides")) {
            // A prefab built on another prefab.
            prefab = place(prefab, parent_path);
        }
        // Nested placements inside the prefab expand before overrides apply.
        const std::string saved = file_;
        // While the prefab's contents expand, errors are labelled with the prefab and paths
        // restart at its root, since the mistake is in that file and not in the one placing it.
        file_ = "prefab " + name;
        prefab = expand(prefab, "");
        file_ = saved;
        stack_.pop_back();

        // Lists are appended and other keys replace. A prefab with name "Tank" and components
        // [Body], placed with name "Boss" and components [Gun], gives "Boss" with [Body, Gun]. A
        // component type listed in both appears twice, not merged.
        for (const auto& [key, value] : desc.items()) {
            if (key == "prefab" || key == "overrides") continue;
            if (key == "children") {
                if (!prefab.contains("children")) prefab["children"] = json::array();
                for (const json& c : value)
                    prefab["children"].push_back(c);
            } else if (key == "components") {
                if (!prefab.contains("components")) prefab["components"] = json::array();
                for (const json& c : value)
                    prefab["components"].push_back(c);
            } else {
                prefab[key] = value;
            }
        }
        if (desc.contains("overrides")) {
            if (!desc["overrides"].is_object()) fail(where, "overrides must be an object");
            // nlohmann::json iterates keys in sorted order, so the override for "Gun" is applied
            // before the one for "Gun/Muzzle". If the first renames the object, the second has to
            // use a path that matches the new name.
            for (const auto& [child_path, patch] : desc["overrides"].items())
                apply_override(prefab, child_path, patch, where);
        }
        return prefab;
    }

    // Walks down by child name, starting below the root, so the root's own name is not part of the
    // path: "Gun/Muzzle", not "Tank/Gun/Muzzle". Empty parts and "." are skipped, so an empty path
    // means the root itself. Among children with equal names the first is taken, and a missing
    // step gives null.
    static json* find_desc(json& root, const std::string& path) {
        json* at = &root;
        std::stringstream parts(path);
        std::string part;
        while (std::getline(parts, part, '/')) {
            if (part.empty() || part == ".") continue;
            json* next = nullptr;
            if (at->contains("children"))
                for (json& c : (*at)["children"])
                    if (c.value("name", std::string()) == part) {
                        next = &c;
                        break;
                    }
            if (!next) return nullptr;
            at = next;
        }
        return at;
    }

    // Patches one object inside the expanded prefab in place. Plain keys replace the whole value,
    // so a position override has to give all three numbers, while component fields are merged one
    // by one and the others keep their prefab values.
    static void apply_override(json& prefab, const std::string& child_path, const json& patch,
                               const std::string& where) {
        json* target = find_desc(prefab, child_path);
        const std::string here = where + ": override \"" + child_path + "\"";
        if (!target) fail(here, "no such object in the prefab");
        if (!patch.is_object()) fail(here, "an override must be an object");
        for (const auto& [key, value] : patch.items()) {
            if (key != "components") {
                // Prefab, overrides and children are known keys but refused here: an override
                // changes objects that exist and cannot alter the tree.
                if (!object_keys.contains(key) || key == "prefab" || key == "overrides" ||
                    key == "children")
                    fail(here, "unknown key \"" + key + "\"");
                (*target)[key] = value;
                continue;
            }
            if (!value.is_object()) fail(here, "components must map a class to its fields");
            for (const auto& [type, fields] : value.items()) {
                json* component = nullptr;
                // Components are matched by type and the first match wins. An override cannot add
                // a component; a type that is not there is an error.
                if (target->contains("components"))
                    for (json& c : (*target)["components"])
                        if (c.value("type", std::string()) == type) {
                            component = &c;
                            break;
                        }
                if (!component) fail(here, "no component " + type + " to override");
                if (!fields.is_object()) fail(here + ": " + type, "fields must be an object");
                // Indexing creates the "fields" object when the prefab gave the component none.
                for (const auto& [field, v] : fields.items())
                    (*component)["fields"][field] = v;
            }
        }
    }

    std::filesystem::path dir_;
    std::string file_;
    std::vector<std::string> stack_;
    std::map<std::string, json> cache_;
};

// Converts recursively, lists and maps included. JSON whole numbers and fractions both become
// double, so whole numbers are exact only up to 2^53. The error thrown here has no location;
// build_scene catches it and adds the component and field.
FieldValue to_field_value(const json& j) {
    switch (j.type()) {
    case json::value_t::null:
        return {};
    case json::value_t::boolean:
        return FieldValue(j.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return FieldValue(j.get<double>());
    case json::value_t::string:
        return FieldValue(j.get<std::string>());
    case json::value_t::array: {
        FieldValue::List list;
        for (const json& e : j)
            list.push_back(to_field_value(e));
        return FieldValue(std::move(list));
    }
    case json::value_t::object: {
        FieldValue::Map map;
        for (const auto& [key, value] : j.items())
            map.push_back({key, to_field_value(value)});
        return FieldValue(std::move(map));
    }
    default:
        throw LoadError{"a field value cannot be binary data"};
    }
}

// Finds objects by path while a scene is built: absolute from the new scene's
// roots (then the surviving objects), or relative to the carrying object.
class BuildResolver : public Resolver {
public:
    BuildResolver(Engine& engine, Scene& scene) : engine_(engine), scene_(scene) {}
    GameObject* self = nullptr;

    GameObject* find_object(std::string_view path) const override {
        if (path.starts_with('/')) {
            // The scene being built is asked first, so an object in it hides a surviving one with
            // the same path.
            if (GameObject* o = scene_.find(path)) return o;
            return engine_.surviving_scene().find(path);
        }
        // A relative path starts at self, which build_scene sets before each component's fields
        // are assigned. Without it the lookup finds nothing.
        return self ? self->find_child(path) : nullptr;
    }
    AssetRegistry* assets() const override { return &engine_.assets(); }

private:
    Engine& engine_;
    Scene& scene_;
};

// One component's fields waiting for assignment. Both pointers are borrowed: fields points into
// the blueprint's JSON, which must stay unchanged and alive until build_scene returns.
struct PendingFields {
    Component* component;
    const json* fields;
    std::string where;
};

// Whole numbers are accepted too, so [0, 1, 2.5] is valid. A list of any other length is an error
// and is not padded or cut.
Vec3 read_vec3(const json& j, const std::string& where, const char* key) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
        !j[2].is_number())
        fail(where + ": " + key, "expected a list of 3 numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

} // namespace

// Builds objects straight into a scene that is not live yet.
struct SceneBuilder {
    static GameObject* build_object(const json& desc, Engine& engine, Scene& scene,
                                    GameObject* parent, const std::string& file,
                                    const std::string& parent_path,
                                    std::vector<PendingFields>& pending);
};

// Returns null and sets error on failure; on success error is left as it was. progress may be
// empty.
std::shared_ptr<SceneBlueprint> parse_scene(const std::filesystem::path& file,
                                            const std::filesystem::path& prefab_dir,
                                            std::string& error,
                                            const std::function<void(float)>& progress) {
    const std::string label = file.filename().string();
    try {
        auto blueprint = std::make_shared<SceneBlueprint>();
        blueprint->file = label;
        if (progress) progress(0.1f);
        json doc = read_json(file, label);
        if (progress) progress(0.5f);
        if (!doc.is_object()) fail(label, "a scene must be a JSON object");
        for (const auto& [key, value] : doc.items())
            if (key != "objects") fail(label, "unknown key \"" + key + "\"");
        if (doc.contains("objects")) {
            if (!doc["objects"].is_array()) fail(label, "objects must be a list");
            // One expander serves the whole scene, so its prefab cache is shared by the top-level
            // objects and lasts only for this call.
            PrefabExpander expander(prefab_dir, label);
            const std::size_t total = doc["objects"].size();
            std::size_t done = 0;
            for (const json& desc : doc["objects"]) {
                blueprint->objects.push_back(expander.expand(desc, ""));
                if (progress)
                    progress(0.5f + 0.5f * static_cast<float>(++done) / static_cast<float>(total));
            }
        }
        return blueprint;
    } catch (const LoadError& e) {
        error = e.message;
    } catch (const json::exception& e) {
        error = label + ": " + e.what();
    }
    return nullptr;
}

// Creates an object, then its components, then recurses into its children with itself as parent.
// Pending entries therefore run from parent to child, in the order of the file.
GameObject* SceneBuilder::build_object(const json& desc, Engine& engine, Scene& scene,
                                       GameObject* parent, const std::string& file,
                                       const std::string& parent_path,
                                       std::vector<PendingFields>& pending) {
    const std::string path = PrefabExpander::path_of(desc, parent_path);
    const std::string where = file + ": " + path;
    // Expansion removes prefab and overrides, so finding either here counts as an error. This is
    // also where misspelt keys from scene and prefab files are caught.
    for (const auto& [key, value] : desc.items())
        if (!object_keys.contains(key) || key == "prefab" || key == "overrides")
            fail(where, "unknown key \"" + key + "\"");

    // value() uses the default only when the name is missing. A name that is not text throws a
    // json exception, which build_scene reports with the file name but no object path.
    GameObject* object =
        engine.create_object_in(scene, desc.value("name", std::string("GameObject")), parent);
    if (desc.contains("tag")) {
        if (!desc["tag"].is_string()) fail(where + ": tag", "expected a text");
        object->set_tag(desc["tag"].get<std::string>());
    }
    if (desc.contains("active")) {
        if (!desc["active"].is_boolean()) fail(where + ": active", "expected true or false");
        object->active_self_ = desc["active"].get<bool>();
    }
    if (desc.contains("layer")) {
        // The test goes by how the number is written: 2 passes, 2.0 is a float and fails.
        if (!desc["layer"].is_number_integer()) fail(where + ": layer", "expected a whole number");
        object->set_layer(desc["layer"].get<int>());
    }
    if (desc.contains("position"))
        object->set_local_position(read_vec3(desc["position"], where, "position"));
    if (desc.contains("rotation"))
        object->set_local_euler_angles(read_vec3(desc["rotation"], where, "rotation"));
    if (desc.contains("scale")) object->set_local_scale(read_vec3(desc["scale"], where, "scale"));

    if (desc.contains("components")) {
        if (!desc["components"].is_array()) fail(where + ": components", "expected a list");
        for (const json& c : desc["components"]) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                fail(where + ": components", "each component needs a \"type\"");
            const std::string type_name = c["type"].get<std::string>();
            const std::string here = where + ": " + type_name;
            for (const auto& [key, value] : c.items())
                if (key != "type" && key != "enabled" && key != "fields")
                    fail(here, "unknown key \"" + key + "\"");
            const ComponentType* type = find_component_type(type_name);
            // A type that is registered but has no create function cannot be made from a file and
            // gets the same message as an unknown one.
            if (!type || !type->create) fail(where, "unknown component \"" + type_name + "\"");
            Component* component = object->add_component(*type);
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean()) fail(here + ".enabled", "expected true or false");
                component->enabled_ = c["enabled"].get<bool>();
            }
            if (c.contains("fields")) {
                if (!c["fields"].is_object()) fail(here + ": fields", "expected an object");
                pending.push_back({component, &c["fields"], here});
            }
        }
    }
    // No type check is needed here, because expand has already refused a children value that is
    // not a list.
    if (desc.contains("children"))
        for (const json& child : desc["children"])
            SceneBuilder::build_object(child, engine, scene, object, file, path, pending);
    return object;
}

// On false the scene may be partly built, since nothing here removes objects created before the
// error; the caller has to deal with it.
bool build_scene(const SceneBlueprint& blueprint, Engine& engine, Scene& scene,
                 std::string& error) {
    try {
        std::vector<PendingFields> pending;
        for (const json& desc : blueprint.objects) {
            SceneBuilder::build_object(desc, engine, scene, nullptr, blueprint.file, "", pending);
        }
        // Fields after every object exists, so references may point anywhere.
        BuildResolver resolver(engine, scene);
        for (const PendingFields& p : pending) {
            // A fresh declaration is filled by the component itself, and names from the file are
            // looked up in it, so a component can be given only fields it declares.
            Declaration declaration(*p.component);
            p.component->declare(declaration);
            resolver.self = &p.component->game_object();
            for (const auto& [name, value] : p.fields->items()) {
                const DeclaredField* field = declaration.find_declared(name);
                if (!field) fail(p.where + "." + name, "unknown field");
                FieldValue v;
                try {
                    v = to_field_value(value);
                } catch (const LoadError& e) {
                    fail(p.where + "." + name, e.message);
                }
                // assign reports through its return value: empty text means success, anything else
                // is the reason and ends the build.
                if (std::string e = field->access->assign(v, resolver); !e.empty())
                    fail(p.where + "." + name, e);
            }
        }
        return true;
    } catch (const LoadError& e) {
        error = e.message;
    } catch (const json::exception& e) {
        error = blueprint.file + ": " + e.what();
    }
    return false;
}

} // namespace furrow
