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
// References in field values are object paths: "/Root/Child" from the scene root,
// or relative to the object carrying the component ("Child", "..", "../Sibling", ".").
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace furrow {

class Engine;
class Scene;
class SceneBlueprint;

// Reads and parses a scene file and every prefab it places (any thread).
// On error returns null and sets `error` to "file: object path: message".
std::shared_ptr<SceneBlueprint> parse_scene(const std::filesystem::path& file,
                                            const std::filesystem::path& prefab_dir,
                                            std::string& error,
                                            const std::function<void(float)>& progress = {});

// Creates the blueprint's objects in `scene` (main thread; the scene is not live
// yet, so no callbacks run). On error sets `error` and returns false; the
// caller throws the half-built scene away.
bool build_scene(const SceneBlueprint& blueprint, Engine& engine, Scene& scene, std::string& error);

} // namespace furrow
