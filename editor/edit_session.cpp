/*
 * Turns each editing command into a change of the scene's text and then rebuilds the live scene
 * from that text, so the two stay in step. A command checks its input, changes the text inside
 * edit(), and rebuild() writes the working copy and has the engine load it; when the load fails,
 * edit() takes the change back. Placing reads the ground height and the live parent's frame to
 * work out the position to write. The working copy lives in a temporary folder that links the rest
 * of the scene folder and lasts as long as the session. Live objects belong to one build of the
 * scene, so they are looked up by path in each call and not kept between edits.
 */
#include "editor/edit_session.h"

#include "environment/farm_models.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace furrow {

namespace {

// Level pieces placed from the level prefabs, and how high above the ground each stands (as
// the levels made so far place them).
struct LevelPiece {
    std::string_view kind;
    std::string_view prefab;
    std::string_view name;
    float height;
    // Ready-made JSON, joined into the placement's text without quoting, so it has to be a valid
    // list of three numbers.
    std::string_view rotation; // the piece's own tilt, or empty
    std::string_view label;
};

// Kinds are matched by exact text. A kind listed here wins over a prefab file of the same name,
// because place() looks for a prefab only when no row matches.
constexpr LevelPiece pieces[] = {
    {"checkpoint", "level_checkpoint", "Checkpoint", 1.0f, "", "Checkpoint"},
    {"finish", "level_finish", "Finish", 1.0f, "", "Finish"},
    {"fail", "level_fail", "Fail", 1.0f, "", "Fail object"},
    {"route_arrow", "model_route_arrow", "Arrow", 1.5f, "[-50, 0, 0]", "Route arrow"},
};

// Start points live under /Points, one per level: NAME followed by the level's index.
struct StartPoint {
    std::string_view kind;
    // Joined with the level's index to name the object: "Vehicle" in level 3 is /Points/Vehicle3.
    std::string_view base;
    float height;
    std::string_view label;
};

constexpr StartPoint start_points[] = {
    {"vehicle_start", "Vehicle", 1.2f, "Vehicle start"},
    {"farmer_start", "Farmer", 1.0f, "Farmer start"},
    {"trolley_load", "Trolley", 1.0f, "Trolley and load"},
};

// Props a vehicle cannot drive through, with the colliders tools/dress_levels.py gives them.
struct SolidProp {
    std::string_view prefab;
    // A JSON list written as the placement's "components" member exactly as it stands. It is
    // parsed with the rest of the text, so a slip in it shows up only when that prop is placed.
    std::string_view components;
};

constexpr SolidProp solid_props[] = {
    {"model_tree",
     R"([{"type": "BoxCollider", "fields": {"center": [0, 1.6, 0], "size": [0.5, 3.2, 0.5]}}, {"type": "CapsuleCollider", "fields": {"center": [0, 4, 0], "radius": 1.6, "height": 3.4}}])"},
    {"model_pine",
     R"([{"type": "CapsuleCollider", "fields": {"center": [0, 2.6, 0], "radius": 1.0, "height": 5.2}}])"},
    {"model_fence",
     R"([{"type": "BoxCollider", "fields": {"center": [0, 0.65, 0], "size": [3.0, 1.3, 0.2]}}])"},
    {"model_hay_bale", R"([{"type": "BoxCollider", "fields": {"size": [1, 2, 1]}}])"},
    {"model_cow",
     R"([{"type": "BoxCollider", "fields": {"center": [0, 0.85, 0.3], "size": [0.9, 1.7, 2.6]}}])"},
};

// Added to the ground height under each patch's own position, so a grid on a slope follows the
// ground patch by patch.
constexpr float patch_height = 0.5f;
constexpr float patch_spacing = 8.0f; // a patch's earth is 7.9 m across

// Writes a vector as the JSON list the scene text holds, so (1.23456, 0, -2) becomes [1.235, 0,
// -2]. The rounding is done in double: 0.1f widened is slightly more than 0.1, and comes out as
// 0.1 again.
std::string vec_text(Vec3 v) {
    // Millimetres are as fine as a level needs, and keep float noise out of the files.
    const auto r = [](float x) { return json_number(std::round(double(x) * 1000.0) / 1000.0); };
    return "[" + r(v.x) + ", " + r(v.y) + ", " + r(v.z) + "]";
}

// "field" or "field:NxM".
bool field_grid(std::string_view kind, int& columns, int& rows) {
    // The default size is set before the kind is looked at, so both outputs have a value even when
    // the answer is false.
    columns = rows = 3;
    if (kind == "field") return true;
    if (!kind.starts_with("field:")) return false;
    const std::string size(kind.substr(6));
    char x = 0;
    char tail = 0;
    // Exactly three conversions must succeed. "4x3" gives three; "4x" stops at two, and "4x3a"
    // fills `tail` as well and gives four, so text left over after the size is refused.
    if (std::sscanf(size.c_str(), "%d%c%d%c", &columns, &x, &rows, &tail) != 3 || x != 'x' ||
        columns < 1 || rows < 1 || columns > 20 || rows > 20)
        throw EditError("a field is \"field\" or \"field:NxM\" with N and M from 1 to 20, not \"" +
                        std::string(kind) + "\"");
    return true;
}

// "/Levels/Level3/Patch0" gives "/Levels/Level3". An object at the top, such as "/Farm", gives
// "/", the form in which the rest of the session names the scene's root.
std::string parent_path(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash));
}

std::string last_name(std::string_view path) {
    return std::string(path.substr(path.rfind('/') + 1));
}

// Turns a prefab's file name into an object name: "model_hay_bale" loses its prefix, each
// underscore is dropped and the letter after it raised, giving "HayBale".
std::string prop_name(std::string_view prefab) {
    std::string name(prefab.starts_with("model_") ? prefab.substr(6) : prefab);
    std::string out;
    bool up = true;
    for (const char c : name) {
        if (c == '_') {
            up = true;
            continue;
        }
        out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        up = false;
    }
    return out;
}

} // namespace

std::vector<PaletteKind> palette_kinds(const std::filesystem::path& scene_dir) {
    std::vector<PaletteKind> out;
    for (const LevelPiece& p : pieces)
        out.push_back({std::string(p.kind), std::string(p.label)});
    out.push_back({"field", "Field patches 3x3"});
    for (const StartPoint& s : start_points)
        out.push_back({std::string(s.kind), std::string(s.label)});
    // Props come from the folder, so a new model prefab shows up without a change here. Terrain
    // and vehicles are left out, and the route arrow too because it is already listed among the
    // pieces. With the error code given, a missing folder adds no props and does not throw.
    std::vector<std::string> props;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scene_dir / "prefabs", ec)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".json" && stem.starts_with("model_") &&
            stem != "model_terrain" && !stem.starts_with("model_vehicle") &&
            stem != "model_route_arrow")
            props.push_back(stem);
    }
    // A directory is listed in no particular order; sorting keeps the palette the same from run to
    // run.
    std::sort(props.begin(), props.end());
    for (const std::string& p : props)
        out.push_back({p, prop_name(p)});
    return out;
}

EditSession::EditSession(Engine& engine)
    : engine_(engine), scene_(engine.scene_dir(), engine.active_scene().name()) {
    // The process id and the session's own address keep the folders of sessions open at the same
    // time apart, in one process or in several.
    working_dir_ = std::filesystem::temp_directory_path() /
                   ("furrow-edit-" + std::to_string(::getpid()) + "-" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(working_dir_);
    working_file_ = working_dir_ / (scene_.scene_name() + ".json");
    // The rest of the scene folder beside the working copy, linked, so a run of its own (the
    // autopilot in the background) can read the folder as the game's.
    // The table's folder is made here with its other files linked: the working copy of the
    // table is written into it, never through a link into the scene folder.
    std::error_code ec;
    std::filesystem::path table_dir;
    if (scene_.has_table()) table_dir = std::filesystem::path(scene_.table_name()).parent_path();
    // Links every entry of `from` into `to` except `keep`, the name the session writes a file of
    // its own under. Folders are linked whole, so files written into them later show through the
    // link. The error code is shared and not looked at: an entry that cannot be linked is passed
    // over.
    const auto link_all = [&](const std::filesystem::path& from, const std::filesystem::path& to,
                              const std::filesystem::path& keep) {
        for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
            const std::filesystem::path name = entry.path().filename();
            if (name == keep) continue;
            if (!table_dir.empty() && from == engine.scene_dir() && name == table_dir) continue;
            // The target is made absolute because a relative one would be resolved from the folder
            // the link stands in, not from the current folder.
            std::filesystem::create_symlink(std::filesystem::absolute(entry.path()), to / name, ec);
        }
    };
    link_all(engine.scene_dir(), working_dir_, working_file_.filename());
    if (!table_dir.empty()) {
        std::filesystem::create_directories(working_dir_ / table_dir);
        link_all(engine.scene_dir() / table_dir, working_dir_ / table_dir,
                 std::filesystem::path(scene_.table_name()).filename());
    }
    // Opening builds nothing: the scene already live counts as the session's own until the first
    // rebuild.
    built_ = &engine.active_scene();
    find_level();
}

EditSession::~EditSession() {
    // remove_all deletes the links themselves and does not follow them, so the scene folder's
    // files stay. The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(working_dir_, ec);
}

// Takes the first child of /Levels that is active in the hierarchy and whose name starts with
// "Level". The number after the word is the index, so "Level3" gives 3. With no such child the
// path stays empty and the index -1, which place() and start_point() test for.
void EditSession::find_level() {
    level_path_.clear();
    level_index_ = -1;
    const GameObject* levels = engine_.active_scene().find("/Levels");
    if (!levels) return;
    for (std::size_t i = 0; i < levels->child_count(); ++i) {
        const GameObject* level = levels->child(i);
        if (!level->active_in_hierarchy() || !level->name().starts_with("Level")) continue;
        level_path_ = "/Levels/" + level->name();
        level_index_ = std::atoi(level->name().c_str() + 5);
        return;
    }
}

// Saves the edited text to the working file, never to the scene's own, and loads that under the
// scene's name. The selection holds paths, so it outlives the rebuild; paths that the edited text
// no longer has are dropped, and only once the load has succeeded.
void EditSession::rebuild() {
    scene_.save_to(working_file_);
    if (!engine_.load_scene_now(scene_.scene_name(), working_file_))
        throw EditError(engine_.last_load_error());
    built_ = &engine_.active_scene();
    std::erase_if(selection_, [&](const std::string& p) { return !scene_.exists(p); });
}

// The frame for every change of the text. An error thrown by `change` itself passes straight
// through, before anything is rebuilt. When the rebuild refuses the result, the text is put back
// and the live scene built again from it before the error goes on to the caller.
template <class F> void EditSession::edit(F&& change) {
    const std::size_t depth = scene_.undo_depth();
    change();
    try {
        rebuild();
    } catch (const EditError&) {
        // The scene refuses the edited text: the edit is taken back and the error shown.
        if (scene_.undo_depth() > depth) scene_.revert_last();
        // Comparing the depths makes sure that only an entry made by this change is reverted; a
        // change that recorded nothing must not cost the user the edit before it.
        rebuild();
        throw;
    }
}

void EditSession::select(std::string_view path, bool add) {
    // Standing before the clear, this check leaves the old selection in place when the path is
    // wrong.
    scene_.find(path); // names the path when nothing stands there
    if (!add) selection_.clear();
    if (std::find(selection_.begin(), selection_.end(), path) == selection_.end())
        selection_.emplace_back(path);
}

void EditSession::move(std::string_view path, Vec3 position) {
    edit([&] { scene_.set_own(path, "position", vec_text(position)); });
}

void EditSession::set_rotation(std::string_view path, Vec3 degrees) {
    edit([&] { scene_.set_own(path, "rotation", vec_text(degrees)); });
}

// Adds to the Y angle and leaves the other two as they are; an object without a rotation of its
// own starts from zero. fmod keeps the sum within one turn and keeps its sign: 350 turned by 20
// gives 10, and 0 turned by -30 gives -30.
void EditSession::turn(std::string_view path, float degrees) {
    Vec3 r = scene_.own_vector(path, "rotation").value_or(Vec3{0, 0, 0});
    r.y = std::fmod(r.y + degrees, 360.0f);
    set_rotation(path, r);
}

void EditSession::scale(std::string_view path, Vec3 scale) {
    edit([&] { scene_.set_own(path, "scale", vec_text(scale)); });
}

// A level has at most one start point of each sort, so placing it a second time moves the one that
// is there. The name is fixed by the level's index, which is why this needs a level and does not
// ask for a free name.
std::string EditSession::start_point(std::string_view base, Vec3 where) {
    if (level_index_ < 0)
        throw EditError(scene_.scene_name() + ": start points belong to a level, and no level "
                                              "is being edited");
    const std::string path = "/Points/" + std::string(base) + std::to_string(level_index_);
    if (scene_.exists(path)) {
        move(path, where);
        return path;
    }
    if (!scene_.exists("/Points"))
        throw EditError(scene_.scene_name() + ": the scene has no /Points for start points");
    edit([&] {
        scene_.add_child("/Points", last_name(path),
                         "{\"prefab\": \"level_point\", \"name\": " + json_quoted(last_name(path)) +
                             ", \"position\": " + vec_text(where) + "}");
    });
    return path;
}

std::string EditSession::place(std::string_view kind, Vec3 where) {
    const std::string parent = level_path_.empty() ? "/" : level_path_;
    const float ground = farm_models::ground_height(where.x, where.z);
    // The parent's frame, where the file keeps the position.
    const auto local = [&](Vec3 world) {
        // The frame is read from the live parent, since the text gives only each object's own
        // place. At the root, or when the parent is not found live, world coordinates are used as
        // they are.
        const GameObject* p = parent == "/" ? nullptr : engine_.find(parent);
        return p ? p->inverse_transform_point(world) : world;
    };
    for (const StartPoint& s : start_points)
        if (kind == s.kind)
            return start_point(s.base, {where.x, ground + s.height + where.y, where.z});
    int columns = 0, rows = 0;
    if (field_grid(kind, columns, rows)) {
        std::string first;
        scene_.begin_group();
        try {
            // The whole grid is one edit, so the scene is rebuilt once and not once for each
            // patch. The grid grows from `where` toward +X and +Z: with 3x3 the last patch stands
            // 16 m further along both.
            edit([&] {
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < columns; ++c) {
                        const float x = where.x + static_cast<float>(c) * patch_spacing;
                        const float z = where.z + static_cast<float>(r) * patch_spacing;
                        const Vec3 at{x, farm_models::ground_height(x, z) + patch_height + where.y,
                                      z};
                        // Patches count on from the level's last one, as the levels name them.
                        int n = 0;
                        // The test is made on the edited text, which already holds the patches
                        // added earlier in this loop, though the live scene does not yet. The
                        // first unused number is taken: beside Patch0 and Patch2 the next is
                        // Patch1.
                        while (scene_.exists((parent == "/" ? "" : parent) + "/Patch" +
                                             std::to_string(n)))
                            ++n;
                        const std::string name = "Patch" + std::to_string(n);
                        const std::string path = scene_.add_child(
                            parent, name,
                            "{\"prefab\": \"level_field_patch\", \"name\": \"" + name +
                                "\", \"position\": " + vec_text(local(at)) + "}");
                        if (first.empty()) first = path;
                    }
            });
        } catch (...) {
            // The group is closed on the failing path as well, so edits made afterwards do not
            // fall into it.
            scene_.end_group();
            throw;
        }
        scene_.end_group();
        return first;
    }
    std::string prefab, base, rotation;
    float height = 0;
    for (const LevelPiece& p : pieces)
        if (kind == p.kind) {
            prefab = p.prefab;
            base = p.name;
            rotation = p.rotation;
            height = p.height;
        }
    // An empty prefab means that no row matched. The name is checked before it becomes part of a
    // file path. The test is on the file, not on the palette, so a prefab the palette leaves out
    // can still be placed by name.
    if (prefab.empty()) {
        // A prop: any prefab of the folder.
        const std::string name(kind);
        if (!plain_name_problem(name).empty() ||
            !std::filesystem::exists(scene_.prefab_dir() / (name + ".json"))) {
            std::string known;
            for (const PaletteKind& k : palette_kinds(engine_.scene_dir()))
                known += (known.empty() ? "" : ", ") + k.name;
            throw EditError("nothing to place called \"" + name + "\" (the palette: " + known +
                            ", or any prefab of scenes/prefabs)");
        }
        prefab = name;
        base = prop_name(name);
    }
    const std::string name = scene_.free_name(parent, base);
    const Vec3 at = local({where.x, ground + height + where.y, where.z});
    std::string text = "{\"prefab\": " + json_quoted(prefab) + ", \"name\": " + json_quoted(name) +
                       ", \"position\": " + vec_text(at);
    if (!rotation.empty()) text += ", \"rotation\": " + rotation;
    // A prefab without a row here is placed with no "components" member at all.
    for (const SolidProp& solid : solid_props)
        if (solid.prefab == prefab) text += ", \"components\": " + std::string(solid.components);
    text += "}";
    std::string path;
    edit([&] { path = scene_.add_child(parent, name, text); });
    return path;
}

// The live component is asked which fields it declares, so a misspelt name is refused with the
// list of real ones before the text is touched. The value itself goes into the text and reaches
// the object through the rebuild. `live` and `c` belong to the scene from before the edit and must
// not be used after it.
void EditSession::set(std::string_view path, std::string_view component, std::string_view field,
                      const FieldValue& value) {
    const std::string where = std::string(path) + ": " + std::string(component);
    scene_.find(path);
    GameObject* live = engine_.find(path);
    if (!live) throw EditError(std::string(path) + ": the object is not in the live scene");
    Component* c = live->get_component(component);
    if (!c) throw EditError(where + ": the object has no such component");
    Declaration declaration(*c);
    c->declare(declaration);
    if (!declaration.find_declared(field)) {
        std::string known;
        for (const DeclaredField& f : declaration.fields())
            if (!f.shared) known += (known.empty() ? "" : ", ") + f.name;
        throw EditError(where + " has no field \"" + std::string(field) +
                        "\" (its fields: " + known + ")");
    }
    edit([&] { scene_.set_field(path, component, field, json_text_of(value)); });
}

void EditSession::remove(std::string_view path) {
    edit([&] { scene_.remove(path); });
}

std::string EditSession::duplicate(std::string_view path) {
    const ObjectPlace at = scene_.find(path);
    // Only an object written out as a node of its own in the scene's text can be copied. One that
    // comes from inside a prefab or from a table row has no such node.
    if (!at.inner.empty() || at.row >= 0)
        throw EditError(scene_.scene_name() + ": " + std::string(path) +
                        " is part of a placed prefab; duplicate its placement instead");
    const std::string parent = parent_path(path);
    // The copy's name: the original's with the first free number.
    std::string base = last_name(path);
    // "Tree12" becomes "Tree", so that the copy is numbered afresh and not named after the old
    // number. A name made only of digits would end up empty and is kept whole.
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back())))
        base.pop_back();
    if (base.empty()) base = last_name(path);
    const std::string name = scene_.free_name(parent, base);
    // The object's source is lifted into a small document of its own, where the name is changed
    // without touching the scene's text. Everything else is carried over, the position included,
    // so the copy stands exactly where the original does until it is moved.
    std::string text(std::as_const(scene_).text_of(at).source(at.node));
    JsonText copy(text, std::string(path));
    copy.set_member(copy.root(), "name", json_quoted(name));
    std::string out;
    edit([&] { out = scene_.add_child(parent, name, copy.text()); });
    return out;
}

// Does not go through edit(), which would revert an entry when the rebuild fails. False means
// there was nothing to undo, and then nothing is rebuilt either.
bool EditSession::undo() {
    if (!scene_.undo()) return false;
    rebuild();
    return true;
}

bool EditSession::redo() {
    if (!scene_.redo()) return false;
    rebuild();
    return true;
}

void EditSession::save() {
    // The files are written first because the dressing step is given only the scene folder and
    // works from what is saved there. If it throws, the rebuild is skipped and the live scene
    // stays as last built.
    scene_.save();
    if (!scene_.has_table() || !dresser_) return;
    dresser_(engine_.scene_dir());
    // The level's scenery as the dressing made it.
    rebuild();
}

int EditSession::new_level() {
    const int row = scene_.append_row_copy();
    try {
        save();
    } catch (const EditError&) {
        // Written but not dressed: the row stays, as saved; the scene names prefabs the
        // dressing step has yet to make.
        scene_.forget_history();
        throw;
    }
    scene_.forget_history();
    selection_.clear();
    return row;
}

} // namespace furrow
