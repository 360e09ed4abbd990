// A scene file open for editing: its objects found by path, moved, turned, placed, set and
// removed as splices of the file's own text, with every edit undoable. Objects that come from
// a placed prefab are edited through the placement's overrides, so the prefab file (and
// every other placement of it) stays as it was.
#pragma once

#include "editor/json_text.h"
#include "platform/core/math.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

// Where an object's description stands in the scene's text.
struct ObjectPlace {
    // The object's own description, or the placement of the prefab it belongs to.
    int node = -1;
    // The object's path inside that prefab ("Marker", "Plants/Plant0"); empty for the
    // description itself.
    std::string inner;
    // Inside a prefab: its file and the object's description there.
    const JsonText* prefab = nullptr;
    int prefab_node = -1;
    // In the scene's table (scenes/levels/MODE.json): a level's own object, in its row.
    bool in_table = false;
    // Made by the scene's template once per row: the row it was made for (node is the
    // template's description), and its place among the rows taken.
    int row = -1;
    int taken = -1;
};

class SceneEditor {
public:
    // Opens scenes/NAME.json of `scene_dir` (prefabs from its prefabs/ folder). Throws
    // EditError when the file cannot be read or is not a scene.
    SceneEditor(std::filesystem::path scene_dir, std::string scene_name);

    const std::string& scene_name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    const JsonText& text() const { return text_; }
    // The scene's table of levels, when it names one (empty text otherwise).
    const JsonText& table() const { return table_; }
    bool has_table() const { return !table_name_.empty(); }
    const std::string& table_name() const { return table_name_; }
    // The text an object's description stands in: the scene's or its table's.
    const JsonText& text_of(const ObjectPlace& at) const { return at.in_table ? table_ : text_; }
    // Whether the text differs from the file as it was last read or saved.
    bool unsaved() const {
        return text_.text() != saved_ || (has_table() && table_.text() != table_saved_);
    }

    // Finds an object by its path ("/Levels/Level0/Checkpoint"), as the engine names the
    // objects it builds; throws EditError naming the path when nothing stands there.
    ObjectPlace find(std::string_view path) const;
    bool exists(std::string_view path) const;
    // The paths of the object's children, in the order the scene builds them.
    std::vector<std::string> children(std::string_view path) const;

    // The object's own key ("position", "rotation", "scale", "active", "name") as the built
    // object gets it, or empty when it keeps the default.
    std::optional<std::string> own_value(std::string_view path, std::string_view key) const;
    // A component's field as the built object gets it (the placement's overrides, else the
    // description or prefab that carries the component), or empty when it keeps its default.
    std::optional<std::string> field_value(std::string_view path, std::string_view component,
                                           std::string_view field) const;
    std::optional<Vec3> own_vector(std::string_view path, std::string_view key) const;

    // Edits; each throws EditError naming the object, and is one step of undo.
    void set_own(std::string_view path, std::string_view key, std::string_view value_text);
    void set_field(std::string_view path, std::string_view component, std::string_view field,
                   std::string_view value_text);
    // Adds an object description (JSON text) as the last child of `parent` ("/" for the
    // scene's top); returns its path. `name` is the name it carries in the text.
    std::string add_child(std::string_view parent, std::string_view name,
                          std::string_view object_text);
    void remove(std::string_view path);
    // A name not taken among the children of `parent`: BASE, else BASE2, BASE3, ...
    std::string free_name(std::string_view parent, std::string_view base) const;

    // The table's rows (levels); 0 without a table.
    std::size_t row_count() const;
    // Appends a copy of the table's last row, a new level standing where the last one does,
    // as one step of undo; returns the new row's place. Throws EditError without a table or
    // a row to copy.
    int append_row_copy();
    // Forgets every step of undo and redo (after a change already written to disk).
    void forget_history() {
        undo_.clear();
        redo_.clear();
    }

    // Several edits as one step of undo (a grid of patches, a drag).
    void begin_group();
    void end_group();

    bool undo();
    bool redo();
    // Takes back the last edit for good (one the scene then refused to build from).
    void revert_last();
    std::size_t undo_depth() const { return undo_.size(); }

    // Writes the text to the scene file (or to `to`), and the table beside it when the scene
    // has one; nothing else is written.
    void save();
    void save_to(const std::filesystem::path& to) const;
    // Writes the unsaved text beside the files it would replace, as FILE.unsaved (the scene's
    // and its table's), leaving the files themselves as they were; returns what it wrote.
    std::vector<std::filesystem::path> save_recovery() const;

    // The prefab file NAME.json, read once.
    const JsonText& prefab(std::string_view name) const;
    std::filesystem::path prefab_dir() const { return dir_ / "prefabs"; }

private:
    struct Entry {
        std::string name;
        ObjectPlace place;
    };
    std::vector<Entry> entries_below(const ObjectPlace& at) const;
    std::vector<Entry> entries_in(const JsonText& doc, int list, bool in_table) const;
    int row_node(int row) const;
    std::string made_name(const std::string& name, const ObjectPlace& at) const;
    JsonText& text_of(const ObjectPlace& at) { return at.in_table ? table_ : text_; }
    std::vector<Entry> prefab_children(const JsonText& doc, int node, const ObjectPlace& owner,
                                       const std::string& inner) const;
    std::string name_of(const JsonText& doc, int node) const;
    void remember();
    void need_object(std::string_view path, const ObjectPlace& at) const;

    std::filesystem::path dir_;
    std::string name_;
    std::filesystem::path file_;
    JsonText text_;
    std::string saved_;
    std::string table_name_; // "levels/story.json"
    JsonText table_;
    std::string table_saved_;
    struct Snapshot {
        std::string scene, table;
    };
    std::vector<Snapshot> undo_, redo_;
    void restore(const Snapshot& s);
    int group_depth_ = 0;
    bool group_remembered_ = false;
    mutable std::map<std::string, std::unique_ptr<JsonText>, std::less<>> prefabs_;
};

// Whether two JSON texts hold the same value (numbers compared as numbers, so 1.0 is 1).
bool same_json(std::string_view a, std::string_view b);

// Reads a whole file; throws EditError naming it.
std::string read_text_file(const std::filesystem::path& file);

} // namespace furrow
