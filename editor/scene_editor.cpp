/*
 * Edits a scene file, and the table file it may name, as JSON text in which objects are addressed
 * by slash paths. find walks a path through entries_in and entries_below, which unfold row
 * templates and placed prefabs, and returns an ObjectPlace: the node to edit and, for a prefab's
 * inner object, where the prefab describes it. Setters turn that place into a change of the scene,
 * a table row or a placement's overrides; prefab files are only read. Edits call remember before
 * changing text, and node numbers expire with each splice, so a place must not be kept across
 * edits.
 */
#include "editor/scene_editor.h"

#include "platform/core/number_text.h"
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace furrow {

namespace {

// Where a key goes among an object's keys, as the game's files order them.
int object_key_rank(std::string_view key) {
    // JsonText::set_member puts a new key before the first one with a higher rank: "tag" (3) goes
    // in front of "active" (4). Unlisted keys share rank 7 with "position", so they land before
    // "rotation" and, among themselves, stay in the order they were added.
    static constexpr std::string_view order[] = {
        "prefab",   "type",     "name",  "tag",    "active",     "enabled",  "layer",
        "position", "rotation", "scale", "fields", "components", "children", "overrides"};
    int i = 0;
    for (std::string_view k : order) {
        if (k == key) return i;
        ++i;
    }
    return 7; // a field or an override path: among the plain keys
}

std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::string parent_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash));
}

// The text of an object holding `keys` nested, the last one set to the value.
std::string nested_text(const std::vector<std::string>& keys, std::size_t from,
                        std::string_view value_text) {
    std::string out(value_text);
    // Wraps from the innermost key outwards: with keys a, b, c, from = 1 and value 5 the result is
    // {"b": {"c": 5}}. When from equals the number of keys the value comes back unchanged.
    for (std::size_t i = keys.size(); i-- > from;)
        out = "{" + json_quoted(keys[i]) + ": " + out + "}";
    return out;
}

// Sets text[keys...] = value, making the objects on the way that are not there yet.
void set_nested(JsonText& text, int object, const std::vector<std::string>& keys,
                std::string_view value_text) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int next = text.member(object, keys[i]);
        // Goes down while the next key is an object; at the first gap the rest is built as one
        // text and set in a single splice. A second splice could not use the node numbers found on
        // the way, which is why the loop returns here.
        if (i + 1 == keys.size() || next < 0 || text.node(next).kind != JsonNode::Kind::object) {
            // A value in the middle that is no object is refused instead of overwritten; the last
            // key may replace any value.
            if (next >= 0 && i + 1 < keys.size())
                throw EditError(text.label() + ": \"" + keys[i] + "\" is not an object");
            text.set_member(object, keys[i], nested_text(keys, i + 1, value_text), object_key_rank);
            return;
        }
        object = next;
    }
}

// The component of that type in a description's own list, or -1.
int component_in(const JsonText& doc, int node, std::string_view component) {
    if (const int list = doc.member(node, "components");
        list >= 0 && doc.node(list).kind == JsonNode::Kind::array)
        for (int c : doc.node(list).items)
            if (const int t = doc.member(c, "type"); t >= 0 &&
                                                     doc.node(t).kind == JsonNode::Kind::text &&
                                                     doc.node(t).value == component)
                return c;
    return -1;
}

} // namespace

std::string read_text_file(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw EditError(file.filename().string() + ": cannot read the file");
    if (size > SceneLimits::max_file_bytes)
        throw EditError(file.filename().string() + ": larger than " +
                        std::to_string(SceneLimits::max_file_bytes) + " bytes");
    // Binary mode keeps line endings as they are on disk; a translated copy would no longer save
    // back as the same bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw EditError(file.filename().string() + ": cannot read the file");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

SceneEditor::SceneEditor(std::filesystem::path scene_dir, std::string scene_name)
    : dir_(std::move(scene_dir)), name_(std::move(scene_name)) {
    if (const std::string problem = plain_name_problem(name_); !problem.empty())
        throw EditError("scene name \"" + name_ + "\" is not a plain name (" + problem + ")");
    file_ = dir_ / (name_ + ".json");
    if (!std::filesystem::exists(file_)) throw EditError("no scene \"" + name_ + "\"");
    saved_ = read_text_file(file_);
    text_ = JsonText(saved_, file_.filename().string());
    const int objects = text_.member(text_.root(), "objects");
    if (text_.node(text_.root()).kind != JsonNode::Kind::object || objects < 0 ||
        text_.node(objects).kind != JsonNode::Kind::array)
        throw EditError(text_.label() + ": a scene is an object with a list of \"objects\"");
    // The table is optional and its name is relative to the scene's folder. When there is one, its
    // "rows" list is checked here because entries_in indexes the rows without checking.
    if (const int table = text_.member(text_.root(), "table");
        table >= 0 && text_.node(table).kind == JsonNode::Kind::text) {
        table_name_ = text_.node(table).value;
        const std::filesystem::path file = dir_ / table_name_;
        table_saved_ = read_text_file(file);
        table_ = JsonText(table_saved_, file.filename().string());
        const int rows = table_.member(table_.root(), "rows");
        if (rows < 0 || table_.node(rows).kind != JsonNode::Kind::array)
            throw EditError(table_.label() + ": a table is an object with a list of \"rows\"");
    }
}

// Turns a row's position in the table into its current node number. It is looked up on each call
// because an edit of the table renumbers nodes; a position outside the rows, -1 included, gives
// -1.
int SceneEditor::row_node(int row) const {
    const int rows = table_.member(table_.root(), "rows");
    if (rows < 0 || row < 0 || static_cast<std::size_t>(row) >= table_.node(rows).items.size())
        return -1;
    return table_.node(rows).items[static_cast<std::size_t>(row)];
}

std::string SceneEditor::made_name(const std::string& name, const ObjectPlace& at) const {
    std::string out = name;
    const auto put = [&](const std::string& what, int value) {
        // Searching from the start again ends because digits never form a new placeholder.
        // "Level{n+1}" for row 4 becomes "Level5"; {k} counts taken rows rather than all rows.
        for (std::size_t p; (p = out.find(what)) != std::string::npos;)
            out.replace(p, what.size(), std::to_string(value));
    };
    put("{n+1}", at.row + 1);
    put("{n}", at.row);
    put("{k}", at.taken);
    return out;
}

// A list's objects as the scene builds them: a template of the table's (each_row) stands for
// one object per row it takes.
std::vector<SceneEditor::Entry> SceneEditor::entries_in(const JsonText& doc, int list,
                                                        bool in_table) const {
    std::vector<Entry> out;
    if (list < 0 || doc.node(list).kind != JsonNode::Kind::array) return out;
    for (int item : doc.node(list).items) {
        // A template over a table the scene does not name for itself (the menu's level
        // lists) is left as written: its objects are made from the table, not edited here.
        if (!in_table && doc.member(item, "each_row") >= 0 && doc.member(item, "table") >= 0)
            continue;
        const int each = in_table || !has_table() ? -1 : doc.member(item, "each_row");
        if (each < 0 || doc.node(each).kind != JsonNode::Kind::object) {
            ObjectPlace place{item, {}, nullptr, -1, in_table};
            out.push_back({name_of(doc, item), place});
            continue;
        }
        const int cond = doc.member(item, "if");
        const std::string member = cond >= 0 ? doc.node(cond).value : std::string();
        const int rows = table_.member(table_.root(), "rows");
        int taken = 0;
        for (std::size_t r = 0; r < table_.node(rows).items.size(); ++r) {
            const int row = table_.node(rows).items[r];
            if (!member.empty()) {
                const int m = table_.member(row, member);
                // "if" names a member of the row. A row that lacks it or spells it false is
                // skipped; any other value, even 0 or null, takes the row.
                if (m < 0 || table_.source(m) == "false") continue;
            }
            // All places from one template share its node and differ in row and taken. If row 1 of
            // three is skipped, row 2 gets taken = 1, which is what {k} shows.
            ObjectPlace place{each, {}, nullptr, -1, false, static_cast<int>(r), taken++};
            const int name = doc.member(each, "name");
            out.push_back(
                {name >= 0 ? made_name(doc.node(name).value, place) : "GameObject", place});
        }
    }
    return out;
}

const JsonText& SceneEditor::prefab(std::string_view name) const {
    if (const auto it = prefabs_.find(name); it != prefabs_.end()) return *it->second;
    if (const std::string problem = prefab_name_problem(name); !problem.empty())
        throw EditError("prefab name \"" + std::string(name) + "\" is not a plain name (" +
                        problem + ")");
    const std::filesystem::path file = prefab_dir() / (std::string(name) + ".json");
    if (!std::filesystem::exists(file)) throw EditError("no prefab \"" + std::string(name) + "\"");
    // The map holds pointers, so adding a prefab never moves a document: ObjectPlace::prefab and
    // the references handed out here stay good. The entry goes in last, so a file that fails to
    // parse leaves nothing behind.
    auto doc = std::make_unique<JsonText>(read_text_file(file), file.filename().string());
    const JsonText& out = *doc;
    prefabs_.emplace(std::string(name), std::move(doc));
    return out;
}

std::string SceneEditor::name_of(const JsonText& doc, int node) const {
    if (const int name = doc.member(node, "name");
        name >= 0 && doc.node(name).kind == JsonNode::Kind::text)
        return doc.node(name).value;
    if (const int p = doc.member(node, "prefab");
        p >= 0 && doc.node(p).kind == JsonNode::Kind::text) {
        const JsonText& inner = prefab(doc.node(p).value);
        return name_of(inner, inner.root());
    }
    return "GameObject";
}

// `doc` and `node` say where the children are described, `owner` which placement in the scene or
// table they hang from. Each entry keeps the owner's node, since an edit of an inner object is
// written into that placement's overrides, and its inner path grows by a name per level: Wheel
// below Axle is "Axle/Wheel".
std::vector<SceneEditor::Entry> SceneEditor::prefab_children(const JsonText& doc, int node,
                                                             const ObjectPlace& owner,
                                                             const std::string& inner) const {
    std::vector<Entry> out;
    if (const int p = doc.member(node, "prefab");
        p >= 0 && doc.node(p).kind == JsonNode::Kind::text) {
        const JsonText& nested = prefab(doc.node(p).value);
        // The root of a nested prefab is the object that places it, so `inner` does not grow here.
        // Its children come first, and find takes the first of equal names.
        out = prefab_children(nested, nested.root(), owner, inner);
    }
    if (const int list = doc.member(node, "children");
        list >= 0 && doc.node(list).kind == JsonNode::Kind::array)
        for (int child : doc.node(list).items) {
            std::string name = name_of(doc, child);
            ObjectPlace place{owner.node, inner.empty() ? name : inner + "/" + name, &doc, child,
                              owner.in_table};
            out.push_back({std::move(name), std::move(place)});
        }
    return out;
}

std::vector<SceneEditor::Entry> SceneEditor::entries_below(const ObjectPlace& at) const {
    if (!at.inner.empty()) return prefab_children(*at.prefab, at.prefab_node, at, at.inner);
    std::vector<Entry> out;
    const JsonText& doc = text_of(at);
    if (at.row >= 0) {
        // Made from the template: its children, the row's own objects spliced in.
        const int list = doc.member(at.node, "children");
        if (list < 0 || doc.node(list).kind != JsonNode::Kind::array) return out;
        for (int child : doc.node(list).items) {
            const int row = doc.member(child, "row");
            // A child with "row" and "splice" stands for a list in the table row. Its objects are
            // entered with in_table set and no row, so they can be edited like plain objects, in
            // the table. A row without that list adds nothing.
            if (row >= 0 && doc.member(child, "splice") >= 0) {
                const int objects = table_.member(row_node(at.row), doc.node(row).value);
                const std::vector<Entry> own = entries_in(table_, objects, true);
                out.insert(out.end(), own.begin(), own.end());
                continue;
            }
            ObjectPlace place{child, {}, nullptr, -1, false, at.row, at.taken};
            const int name = doc.member(child, "name");
            out.push_back(
                {name >= 0 ? made_name(doc.node(name).value, place) : "GameObject", place});
        }
        return out;
    }
    if (const int p = doc.member(at.node, "prefab");
        p >= 0 && doc.node(p).kind == JsonNode::Kind::text) {
        const JsonText& placed = prefab(doc.node(p).value);
        out = prefab_children(placed, placed.root(), at, "");
    }
    const std::vector<Entry> own = entries_in(doc, doc.member(at.node, "children"), at.in_table);
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

ObjectPlace SceneEditor::find(std::string_view path) const {
    if (!path.starts_with('/'))
        throw EditError("\"" + std::string(path) + "\" is not an object path (it starts with /)");
    const std::vector<std::string> parts = split_path(path);
    if (parts.empty()) throw EditError("\"/\" is the scene itself, not an object");
    std::vector<Entry> level = entries_in(text_, text_.member(text_.root(), "objects"), false);
    ObjectPlace at;
    std::string walked;
    for (const std::string& part : parts) {
        walked += "/" + part;
        const Entry* hit = nullptr;
        // Siblings may share a name; the first entry is the one a path reaches, and later ones
        // cannot be addressed.
        for (const Entry& e : level)
            if (e.name == part) {
                hit = &e;
                break;
            }
        if (!hit) throw EditError(name_ + ": no object " + walked);
        at = hit->place;
        // Compared by address, not by text, since a path such as /A/A repeats a name. The last
        // object's children are not listed, which also spares loading a prefab for them.
        if (&part != &parts.back()) level = entries_below(at);
    }
    return at;
}

bool SceneEditor::exists(std::string_view path) const {
    // Any EditError counts as absent, also one from a prefab on the way that cannot be read.
    try {
        find(path);
        return true;
    } catch (const EditError&) {
        return false;
    }
}

std::vector<std::string> SceneEditor::children(std::string_view path) const {
    std::vector<Entry> entries;
    std::string prefix(path);
    if (path == "/" || path.empty()) {
        prefix.clear();
        entries = entries_in(text_, text_.member(text_.root(), "objects"), false);
    } else {
        entries = entries_below(find(path));
    }
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(prefix + "/" + e.name);
    return out;
}

// Gives the value's source text, quotes included for a string, or nothing when neither the object
// nor the prefabs below it give the key; no default is filled in.
std::optional<std::string> SceneEditor::own_value(std::string_view path,
                                                  std::string_view key) const {
    const ObjectPlace at = find(path);
    // Through the prefab a description places, to the first that gives the key.
    const auto in_prefab = [&](const JsonText* doc, int node) -> std::optional<std::string> {
        // The bound ends a chain of prefabs that place each other in a circle.
        for (int guard = 0; guard < SceneLimits::max_prefab_depth + 1; ++guard) {
            if (const int v = doc->member(node, key); v >= 0) return std::string(doc->source(v));
            const int p = doc->member(node, "prefab");
            if (p < 0 || doc->node(p).kind != JsonNode::Kind::text) return std::nullopt;
            doc = &prefab(doc->node(p).value);
            node = doc->root();
        }
        return std::nullopt;
    };
    const JsonText& doc = text_of(at);
    if (at.row >= 0 && at.inner.empty()) {
        // A template's value, or the row's member it names.
        const int v = doc.member(at.node, key);
        if (v < 0) return in_prefab(&doc, at.node);
        // A value such as {"row": "start"} points to the row's member "start". If the row lacks
        // that member the result is empty, without a search in the template's prefab.
        if (const int m = doc.member(v, "row"); m >= 0) {
            const int value = table_.member(row_node(at.row), doc.node(m).value);
            if (value >= 0) return std::string(table_.source(value));
            return std::nullopt;
        }
        return std::string(doc.source(v));
    }
    if (at.inner.empty()) return in_prefab(&doc, at.node);
    if (const int o = doc.member(at.node, "overrides"); o >= 0)
        if (const int patch = doc.member(o, at.inner); patch >= 0)
            if (const int v = doc.member(patch, key); v >= 0) return std::string(doc.source(v));
    return in_prefab(at.prefab, at.prefab_node);
}

std::optional<Vec3> SceneEditor::own_vector(std::string_view path, std::string_view key) const {
    const auto text = own_value(path, key);
    if (!text) return std::nullopt;
    // The value is parsed again as a small document of its own, labelled with path and key so that
    // errors name them. A missing key gives nothing, while a value of the wrong shape throws.
    const JsonText v(*text, std::string(path) + ": " + std::string(key));
    const JsonNode& list = v.node(v.root());
    if (list.kind != JsonNode::Kind::array || list.items.size() != 3)
        throw EditError(std::string(path) + ": " + std::string(key) + ": expected 3 numbers");
    double xyz[3];
    for (int i = 0; i < 3; ++i) {
        const JsonNode& n = v.node(list.items[static_cast<std::size_t>(i)]);
        if (n.kind != JsonNode::Kind::number ||
            furrow::from_chars(n.value.data(), n.value.data() + n.value.size(), xyz[i]).ec !=
                std::errc())
            throw EditError(std::string(path) + ": " + std::string(key) + ": expected 3 numbers");
    }
    return Vec3{static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
}

void SceneEditor::remember() {
    // Inside a group just the first edit takes a snapshot, so one undo reverts the whole group.
    // This must run before the text changes.
    if (group_depth_ > 0) {
        if (group_remembered_) return;
        group_remembered_ = true;
    }
    // Both texts go into one step even if one changes, which keeps scene and table together on
    // undo. A new edit drops the redo steps, since they continue from a text that is gone.
    undo_.push_back({text_.text(), table_.text()});
    redo_.clear();
}

std::size_t SceneEditor::row_count() const {
    if (!has_table()) return 0;
    const int rows = table_.member(table_.root(), "rows");
    return rows < 0 ? 0 : table_.node(rows).items.size();
}

void SceneEditor::begin_group() {
    // Groups nest: the outermost begin alone resets the flag. A group without edits leaves no undo
    // step, as the snapshot waits for the first remember.
    if (group_depth_++ == 0) group_remembered_ = false;
}

void SceneEditor::end_group() {
    if (group_depth_ > 0) --group_depth_;
}

namespace {
// Runs an edit; when it fails half-way the text goes back to what it was.
template <class F> void guarded(JsonText& text, F&& edit) {
    // Copies text and nodes together, so after a failure node numbers taken before the edit are
    // valid again.
    const JsonText before = text;
    try {
        edit();
    } catch (...) {
        text = before;
        throw;
    }
}
} // namespace

int SceneEditor::append_row_copy() {
    const std::size_t count = row_count();
    if (count == 0)
        throw EditError(name_ + (has_table()
                                     ? ": the table " + table_name_ + " has no level to copy"
                                     : ": the scene has no table of levels"));
    remember();
    guarded(table_, [&] {
        const int rows = table_.member(table_.root(), "rows");
        // A copy, because source is a view into the text that insert_item is about to splice.
        const std::string last(table_.source(table_.node(rows).items.back()));
        table_.insert_item(rows, count, last);
    });
    return static_cast<int>(count);
}

void SceneEditor::set_own(std::string_view path, std::string_view key,
                          std::string_view value_text) {
    const ObjectPlace at = find(path);
    if (at.row >= 0) {
        // Made once per row: a key the template takes from the row is the row's to change.
        const int v = at.inner.empty() ? text_.member(at.node, key) : -1;
        // If the template gives the key as {"row": "m"}, the edit goes to m in this object's row
        // and other levels keep theirs.
        const int m = v >= 0 ? text_.member(v, "row") : -1;
        // need_object throws for every place with a row, so the lines below run with a valid m.
        if (m < 0) need_object(path, at);
        const std::string member = text_.node(m).value;
        remember();
        guarded(table_, [&] { table_.set_member(row_node(at.row), member, value_text); });
        return;
    }
    JsonText& doc = text_of(at);
    remember();
    guarded(doc, [&] {
        // The object's own description takes the key directly; an inner object has none in this
        // document, so the change becomes an override on its placement.
        if (at.inner.empty())
            doc.set_member(at.node, key, value_text, object_key_rank);
        else
            set_nested(doc, at.node, {"overrides", at.inner, std::string(key)}, value_text);
    });
}

void SceneEditor::set_field(std::string_view path, std::string_view component,
                            std::string_view field, std::string_view value_text) {
    const ObjectPlace at = find(path);
    const std::string where = std::string(path) + ": " + std::string(component);
    if (at.row >= 0) need_object(path, at);
    JsonText& doc_ = text_of(at);
    const auto own_component = [&](const JsonText& doc, int node) {
        return component_in(doc, node, component);
    };
    // Whether a prefab's description (or a prefab it places) carries the component.
    const auto prefab_carries = [&](const JsonText* doc, int node) {
        for (int guard = 0; guard < SceneLimits::max_prefab_depth + 1; ++guard) {
            if (own_component(*doc, node) >= 0) return true;
            const int p = doc->member(node, "prefab");
            if (p < 0 || doc->node(p).kind != JsonNode::Kind::text) return false;
            doc = &prefab(doc->node(p).value);
            node = doc->root();
        }
        return false;
    };
    if (at.inner.empty()) {
        // A component the object lists itself is changed in its own "fields". field_value reads in
        // the same order, so a value set here is the one read back.
        if (own_component(doc_, at.node) >= 0) {
            remember();
            guarded(doc_, [&] {
                set_nested(doc_, own_component(doc_, at.node), {"fields", std::string(field)},
                           value_text);
            });
            return;
        }
        const int p = doc_.member(at.node, "prefab");
        // The component comes from the prefab, so the change becomes an override under ".", the
        // key for the placement's root object. This is checked before remember, so a refused edit
        // leaves no undo step.
        if (p < 0 || !prefab_carries(&doc_, at.node))
            throw EditError(where + ": the object has no such component");
        remember();
        guarded(doc_, [&] {
            set_nested(doc_, at.node,
                       {"overrides", ".", "components", std::string(component), std::string(field)},
                       value_text);
        });
        return;
    }
    if (!prefab_carries(at.prefab, at.prefab_node))
        throw EditError(where + ": the object has no such component");
    remember();
    guarded(doc_, [&] {
        set_nested(
            doc_, at.node,
            {"overrides", at.inner, "components", std::string(component), std::string(field)},
            value_text);
    });
}

std::string SceneEditor::free_name(std::string_view parent, std::string_view base) const {
    const std::vector<std::string> taken = children(parent);
    const std::string prefix = parent == "/" ? "" : std::string(parent);
    // With Cow and Cow2 taken the result is Cow3; the plain base is tried first and no Cow1 is
    // made. The loop ends because the parent has a finite number of children.
    for (int n = 1;; ++n) {
        const std::string name = std::string(base) + (n == 1 ? "" : std::to_string(n));
        if (std::find(taken.begin(), taken.end(), prefix + "/" + name) == taken.end()) return name;
    }
}

// `name` serves the path and the test for duplicates; it is not written into the text. The object
// text must carry the same name itself, or the returned path will not find the object.
std::string SceneEditor::add_child(std::string_view parent, std::string_view name,
                                   std::string_view object_text) {
    const std::string path =
        (parent == "/" ? std::string() : std::string(parent)) + "/" + std::string(name);
    if (exists(path)) throw EditError(name_ + ": " + path + " is there already");
    // Checked as JSON before it goes in, so a bad text never half-lands.
    (void)JsonText(std::string(object_text), path);
    if (parent == "/") {
        remember();
        const int objects = text_.member(text_.root(), "objects");
        guarded(text_,
                [&] { text_.insert_item(objects, text_.node(objects).items.size(), object_text); });
        return path;
    }
    const ObjectPlace at = find(parent);
    if (at.row >= 0 && at.inner.empty()) {
        // A level made from its row: the new object joins the row's own objects.
        const int row = row_node(at.row);
        remember();
        guarded(table_, [&] {
            const int list = table_.member(row, "objects");
            if (list < 0)
                table_.set_member(row, "objects", "[" + std::string(object_text) + "]");
            else
                table_.insert_item(list, table_.node(list).items.size(), object_text);
        });
        return path;
    }
    // Refuses inner objects of a prefab: their node is the placement, and the child would land
    // beside the prefab's children instead of below the inner object.
    need_object(parent, at);
    JsonText& doc = text_of(at);
    remember();
    guarded(doc, [&] {
        const int list = doc.member(at.node, "children");
        if (list < 0)
            doc.set_member(at.node, "children", "[" + std::string(object_text) + "]",
                           object_key_rank);
        else
            doc.insert_item(list, doc.node(list).items.size(), object_text);
    });
    return path;
}

void SceneEditor::need_object(std::string_view path, const ObjectPlace& at) const {
    // The node of such a place is the template itself, so changing it would alter the object in
    // every level.
    if (at.row >= 0)
        throw EditError(name_ + ": " + std::string(path) +
                        " is made for every level by the scene's template; edit the level's "
                        "row in " +
                        table_name_ + " or the template in " + text_.label());
    // Here the node is the placement, so removing an inner object would remove the whole placed
    // prefab.
    if (!at.inner.empty())
        throw EditError(name_ + ": " + std::string(path) + " is part of a placed prefab (" +
                        at.prefab->label() + "); edit the prefab's placement " + parent_of(path) +
                        " instead");
}

void SceneEditor::remove(std::string_view path) {
    const ObjectPlace at = find(path);
    need_object(path, at);
    JsonText& doc = text_of(at);
    remember();
    guarded(doc, [&] { doc.remove_item(at.node); });
}

bool SceneEditor::undo() {
    if (undo_.empty()) return false;
    redo_.push_back({text_.text(), table_.text()});
    restore(undo_.back());
    undo_.pop_back();
    return true;
}

// Parses the texts anew, so nodes and text match. saved_ stays as it is, so undoing past a save
// counts as a change again.
void SceneEditor::restore(const Snapshot& s) {
    text_ = JsonText(s.scene, text_.label());
    if (has_table()) table_ = JsonText(s.table, table_.label());
}

void SceneEditor::revert_last() {
    if (undo_.empty()) return;
    restore(undo_.back());
    undo_.pop_back();
}

bool SceneEditor::redo() {
    if (redo_.empty()) return false;
    // Pushed directly, not through remember, which would clear the redo steps being walked.
    undo_.push_back({text_.text(), table_.text()});
    restore(redo_.back());
    redo_.pop_back();
    return true;
}

namespace {
// Written beside the file and renamed over it, so a failed write leaves the old one.
void write_whole(const std::filesystem::path& to, const std::string& text) {
    // The same folder keeps both names on one file system, where the rename can replace the old
    // file in one step.
    const std::filesystem::path part = to.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the test, because buffered text may fail to reach the disk only when it is
        // flushed.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            throw EditError(to.filename().string() + ": cannot be written");
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, to, ec);
    if (ec) throw EditError(to.filename().string() + ": cannot be written: " + ec.message());
}
} // namespace

// Leaves saved_ as it is, so a copy written elsewhere does not count as a save.
void SceneEditor::save_to(const std::filesystem::path& to) const {
    write_whole(to, text_.text());
    if (has_table()) {
        const std::filesystem::path table = to.parent_path() / table_name_;
        std::filesystem::create_directories(table.parent_path());
        write_whole(table, table_.text());
    }
}

// Writes just the texts that differ from the last load or save, next to the originals and without
// touching them, and returns the files written. An empty list means there was nothing to keep.
std::vector<std::filesystem::path> SceneEditor::save_recovery() const {
    std::vector<std::filesystem::path> out;
    if (text_.text() != saved_) {
        out.push_back(file_.string() + ".unsaved");
        write_whole(out.back(), text_.text());
    }
    if (has_table() && table_.text() != table_saved_) {
        out.push_back((dir_ / table_name_).string() + ".unsaved");
        write_whole(out.back(), table_.text());
    }
    return out;
}

void SceneEditor::save() {
    save_to(file_);
    // Reached when both writes succeeded; after an exception the edits still count as unsaved.
    saved_ = text_.text();
    table_saved_ = table_.text();
}

} // namespace furrow

namespace furrow {

namespace {

bool same_node(const JsonText& a, int i, const JsonText& b, int j) {
    const JsonNode& x = a.node(i);
    const JsonNode& y = b.node(j);
    if (x.kind != y.kind) return false;
    switch (x.kind) {
    case JsonNode::Kind::number: {
        double u = 0, v = 0;
        furrow::from_chars(x.value.data(), x.value.data() + x.value.size(), u);
        furrow::from_chars(y.value.data(), y.value.data() + y.value.size(), v);
        // The tolerance is 1e-6 of the first number, but never below 1e-6: 1000 and 1000.0005 are
        // the same, 1 and 1.0005 are not.
        return u == v || std::abs(u - v) <= 1e-6 * std::max(1.0, std::abs(u));
    }
    case JsonNode::Kind::array:
        if (x.items.size() != y.items.size()) return false;
        for (std::size_t k = 0; k < x.items.size(); ++k)
            if (!same_node(a, x.items[k], b, y.items[k])) return false;
        return true;
    case JsonNode::Kind::object:
        if (x.items.size() != y.items.size()) return false;
        // Members may come in any order. Equal counts and each key of one found in the other are
        // enough, because JsonText refuses a key given twice.
        for (int item : x.items) {
            const int other = b.member(j, a.node(item).key);
            if (other < 0 || !same_node(a, item, b, other)) return false;
        }
        return true;
    default:
        return x.value == y.value;
    }
}

} // namespace

bool same_json(std::string_view a, std::string_view b) {
    // Text that is not JSON equals nothing, not even itself.
    try {
        const JsonText x{std::string(a), "a"};
        const JsonText y{std::string(b), "b"};
        return same_node(x, x.root(), y, y.root());
    } catch (const EditError&) {
        return false;
    }
}

std::optional<std::string> SceneEditor::field_value(std::string_view path,
                                                    std::string_view component,
                                                    std::string_view field) const {
    const ObjectPlace at = find(path);
    const JsonText& doc_ = text_of(at);
    // The first description that lists the component decides: if it does not give the field, the
    // prefabs further down are not asked and the result is empty.
    const auto in_chain = [&](const JsonText* doc, int node) -> std::optional<std::string> {
        for (int guard = 0; guard < SceneLimits::max_prefab_depth + 1; ++guard) {
            if (const int c = component_in(*doc, node, component); c >= 0) {
                const int fields = doc->member(c, "fields");
                const int v = fields >= 0 ? doc->member(fields, field) : -1;
                if (v >= 0) return std::string(doc->source(v));
                return std::nullopt;
            }
            const int p = doc->member(node, "prefab");
            if (p < 0 || doc->node(p).kind != JsonNode::Kind::text) return std::nullopt;
            doc = &prefab(doc->node(p).value);
            node = doc->root();
        }
        return std::nullopt;
    };
    const auto overridden = [&](const std::string& inner) -> std::optional<std::string> {
        int n = doc_.member(at.node, "overrides");
        for (const std::string_view key :
             {std::string_view(inner), std::string_view("components"), component, field}) {
            if (n < 0) return std::nullopt;
            n = doc_.member(n, key);
        }
        if (n < 0) return std::nullopt;
        return std::string(doc_.source(n));
    };
    if (at.inner.empty()) {
        // A component listed by the object itself hides overrides under ".", matching where
        // set_field writes.
        if (component_in(doc_, at.node, component) >= 0) return in_chain(&doc_, at.node);
        if (auto v = overridden(".")) return v;
        return in_chain(&doc_, at.node);
    }
    if (auto v = overridden(at.inner)) return v;
    return in_chain(at.prefab, at.prefab_node);
}

} // namespace furrow
