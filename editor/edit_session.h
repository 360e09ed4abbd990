// An editing session on the engine's active scene: the scene's text (SceneEditor), the
// objects selected, the palette of what a level is made of, and the live scene rebuilt from
// the edited text after every edit, so what is shown is what a save writes. The play-script
// `edit` commands and the window's editor both drive one of these.
#pragma once

#include "editor/scene_editor.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

class Engine;
class Scene;

// What `edit place KIND` knows how to make.
struct PaletteKind {
    std::string name;  // as a script writes it: "checkpoint", "model_tree", "field:4x3"
    std::string label; // as the window's palette shows it
};
// The palette: route arrow, checkpoint, finish, fail object, field patch grid, trolley load,
// start points for vehicle and farmer, and every model prefab of scenes/prefabs/ as a prop.
std::vector<PaletteKind> palette_kinds(const std::filesystem::path& scene_dir);

class EditSession {
public:
    // Opens the engine's active scene from the engine's scene folder. Throws EditError.
    explicit EditSession(Engine& engine);
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    Engine& engine() { return engine_; }
    SceneEditor& scene() { return scene_; }
    const SceneEditor& scene() const { return scene_; }
    // The level being edited ("/Levels/Level3": the level active in the scene), or empty in a
    // scene without levels; what is placed goes there.
    const std::string& level_path() const { return level_path_; }
    int level_index() const { return level_index_; }

    // Every path is an object path as the engine names objects. Each edit throws EditError
    // naming the object (and field) and leaves the scene as it was.
    void select(std::string_view path, bool add = false);
    void clear_selection() { selection_.clear(); }
    const std::vector<std::string>& selection() const { return selection_; }

    // The position and rotation (Euler degrees) in the parent's frame, as the file holds them.
    void move(std::string_view path, Vec3 position);
    void turn(std::string_view path, float degrees); // about the vertical, by this much
    void set_rotation(std::string_view path, Vec3 degrees);
    void scale(std::string_view path, Vec3 scale);
    // `where`: X and Z on the ground, Y above it (0 to stand on the ground). Returns the
    // placed object's path (a field grid's first patch).
    std::string place(std::string_view kind, Vec3 where);
    void set(std::string_view path, std::string_view component, std::string_view field,
             const FieldValue& value);
    void remove(std::string_view path);
    // A copy of the object beside it, under a free name; returns its path.
    std::string duplicate(std::string_view path);
    bool undo();
    bool redo();
    // Writes the scene (and its table), then, in a scene with a table of levels, runs the
    // dressing step over the scene folder so every level's generated prefabs (scenery, props,
    // boarding arrows) match the table as saved. A failed dressing throws EditError naming
    // it, with the files already written kept.
    void save();
    // The dressing step: given the scene folder, writes the levels' generated prefabs there,
    // throwing EditError when it cannot. Without one, save() writes the files only.
    using Dresser = std::function<void(const std::filesystem::path& scene_dir)>;
    void set_dresser(Dresser dresser) { dresser_ = std::move(dresser); }
    // Adds a level to the scene's table: a copy of its last row, where the last level
    // stands, saved and dressed at once so the scene can build it (the new level's scenery
    // is made by the dressing step); returns the new row's place. What was saved with it
    // cannot be undone, so the history of edits starts again. The caller then chooses the
    // level and rebuilds, and the session edits it.
    int new_level();

    // Builds the live scene again from the edited text.
    void rebuild();
    // Finds the level the live scene shows again (after another level was chosen and the
    // scene rebuilt and run a few frames).
    void find_level();
    // The scene the session last built (the engine's active scene while nothing else loaded).
    const Scene* built_scene() const { return built_; }
    // The working copy the live scene is built from, in a folder that links the rest of the
    // scene folder.
    const std::filesystem::path& working_file() const { return working_file_; }
    const std::filesystem::path& working_dir() const { return working_dir_; }

private:
    template <class F> void edit(F&& change);
    std::string start_point(std::string_view base, Vec3 where);

    Engine& engine_;
    SceneEditor scene_;
    std::filesystem::path working_dir_;
    std::filesystem::path working_file_;
    std::vector<std::string> selection_;
    std::string level_path_;
    int level_index_ = -1;
    const Scene* built_ = nullptr;
    Dresser dresser_;
};

} // namespace furrow
