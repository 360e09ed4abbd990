// Scene data: JSON files in scenes/, with prefabs placed by name and overrides.
//
// A scene file:   {"objects": [OBJECT, ...]}
// An OBJECT:      {"name": "Tractor", "tag": "Player", "active": true, "layer": 0,
//                  "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y,
//                  z], "components": [{"type": "Class", "enabled": true, "fields": {"field":
//                  VALUE}}], "children": [OBJECT, ...]}
// A prefab placed: {"prefab": "field_patch", "name": ..., "position": ..., (any OBJECT key),
//                  "overrides": {"Child/Path": {"active": false, "components": {"Class": {"field":
//                  VALUE}}}}}
// Prefabs live in scenes/prefabs/NAME.json, each one OBJECT.
//
// A table: a scene file may name one, {"table": "levels/story.json", "objects": [...]}, a file
// beside it (in the scene folder or one folder below) written {"rows": [ROW, ...]}, each ROW a
// JSON object. The scene then repeats parts of itself once per row, before prefabs are placed:
//   {"each_row": TEMPLATE}               in a list: one TEMPLATE per row, in row order, in its
//                                        place; as a member's value: the list of them.
//   {"each_row": TEMPLATE, "if": "m"}    only the rows whose member m is there and not false.
//   {"each_row": TEMPLATE, "table": F}   the rows of table F (named as above) instead of the
//                                        scene's own: a scene with no table of its own, such as
//                                        the menu's level lists, repeats parts of itself so.
// Inside a TEMPLATE, for each row:
//   "{n}", "{n+1}", "{k}" in texts       the row's place from 0, from 1, and its place among
//                                        the rows taken (from 0);
//   {"row": "m"}                         the row's member m; {"row": "m", "default": T} uses T
//                                        when the row has none; {"row": "m", "splice": true}
//                                        in a list puts the items of the row's list there;
//   {"if_row": "m", "then": A, "else": B} A when the row has m (not false), else B;
//   {"row_place": "n", "times": STEP}    the row's place as a number ("n", "n+1" or "k"),
//                                        times STEP when given: [{"row_place": "n", "times":
//                                        240}, 0] puts each row's button 240 along.
// The built scene keeps the rows (Scene::table()) for its components to read.
// References in field values are object paths: "/Root/Child" from the scene root,
// or relative to the object carrying the component ("Child", "..", "../Sibling", ".").
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace furrow {

class Engine;
class Scene;
class SceneBlueprint;

// What a scene may hold. Files come from disk, so none of them is trusted to be small or
// shallow; every limit is far beyond what the game's own scenes use.
struct SceneLimits {
    static constexpr std::size_t max_file_bytes = 4u << 20; // one scene or prefab file
    static constexpr int max_json_depth = 64;               // lists and objects inside one file
    static constexpr int max_object_depth = 32;             // children of children, prefabs placed
    static constexpr int max_value_depth = 16;              // lists and maps inside a field value
    static constexpr int max_prefab_depth = 16;             // prefabs placed inside prefabs
    // Objects made while placing prefabs, the prefabs' own copies included.
    static constexpr std::size_t max_objects = 100000;
};

// Why `name` cannot name a prefab file, or empty when it can: a prefab is a plain file name
// in the prefab folder, with no folder part, no way out of it and no control characters.
std::string prefab_name_problem(std::string_view name);

// The same rule for any file a name in scene data picks inside its own folder (scenes, sound
// files, fonts): why `name` is not a plain name, or empty when it is.
inline std::string plain_name_problem(std::string_view name) {
    return prefab_name_problem(name);
}

// Reads and parses a scene file and every prefab it places (any thread). Never throws: on
// any error (bad data, a limit passed, memory) returns null and sets `error` to
// "file: object path: message".
std::shared_ptr<SceneBlueprint> parse_scene(const std::filesystem::path& file,
                                            const std::filesystem::path& prefab_dir,
                                            std::string& error,
                                            const std::function<void(float)>& progress = {});

// Scenes parsed once and reused (any thread): a scene loaded again is built from the blueprint
// parsed before, for as long as its file and every prefab file it read still hold the same
// text; any change is parsed afresh. A blueprint is never changed once parsed, so one may
// build many scenes, also while a newer one replaces it here.
class SceneCache {
public:
    // parse_scene(), or the blueprint already parsed from the same files.
    std::shared_ptr<SceneBlueprint> parse(const std::filesystem::path& file,
                                          const std::filesystem::path& prefab_dir,
                                          std::string& error,
                                          const std::function<void(float)>& progress = {});

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SceneBlueprint>, std::less<>> blueprints_;
};

// A limit an engine part puts on what one scene may hold, checked on every scene built, after
// its objects are made and before any of them wakes: the reason the scene is refused, or empty.
using SceneCheck = std::function<std::string(const Scene&)>;
void register_scene_check(SceneCheck check);

// Creates the blueprint's objects in `scene` (main thread; the scene is not live
// yet, so no callbacks run). On error sets `error` and returns false; the
// caller throws the half-built scene away.
bool build_scene(const SceneBlueprint& blueprint, Engine& engine, Scene& scene, std::string& error);

} // namespace furrow
