/*
 * Runs a scene editor inside the game window: a free camera, clickable panels, drag handles and
 * shortcut keys over a stopped game. The run method is the frame loop, taking keys, then mouse,
 * then camera, then drawing, so a frame shows the result of its own input. Changes to the scene go
 * to the EditSession through attempt, which turns an EditError into the status message and readies
 * the scene again for editing. A drag moves the live object frame by frame and reaches the session
 * once, at its end. The panels rebuild the line tables that the next frame's clicks are looked up
 * in, so drawing and clicking must agree on the layout.
 */
#include "app/editor_view.h"

#include "app/autopilot.h"
#include "app/edit_commands.h"
#include "app/script_language.h"
#include "editor/level_checks.h"
#include "environment/farm_models.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/render/culling.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace furrow {

namespace {

constexpr float pi = 3.14159265f;
constexpr float move_snap = 0.5f;    // metres, with Ctrl held
constexpr float turn_snap = 15.0f;   // degrees
constexpr float fly_speed = 25.0f;   // metres a second; Shift three times as fast
constexpr float look_degrees = 3.0f; // per unit of the look axes
// The line counts and heights serve both make_overlay, which lays the lines out, and handle_mouse,
// which divides the pointer's height by them to find the clicked line.
constexpr int hierarchy_lines = 30;
constexpr float line_height = 20.0f;
constexpr int inspector_lines = 36;
constexpr float inspector_line = 17.0f;

// The palette's first kinds on the number keys; 9 steps through the props.
const char* const number_kinds[] = {"checkpoint", "finish",        "fail",         "route_arrow",
                                    "field",      "vehicle_start", "farmer_start", "trolley_load"};

// Yaw turns about the upright axis from +z towards +x, and a positive pitch looks down. Yaw 0 with
// pitch 35 gives about (0, -0.57, 0.82), and yaw 90 with pitch 0 gives (1, 0, 0).
Vec3 forward_of(float yaw, float pitch) {
    const float y = yaw * pi / 180, p = pitch * pi / 180;
    return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

// Where a ray meets a box: the distance along it, or nothing.
std::optional<float> hit_box(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi) {
    // Starting at 0 rather than at minus infinity drops boxes behind the origin, and makes an
    // origin inside the box count as a hit at distance 0.
    float near = 0, far = std::numeric_limits<float>::max();
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by nearly zero. It can only meet the
        // box if its origin already lies between them.
        if (std::abs(ds[i]) < 1e-8f) {
            if (os[i] < los[i] || os[i] > his[i]) return std::nullopt;
            continue;
        }
        float t0 = (los[i] - os[i]) / ds[i], t1 = (his[i] - os[i]) / ds[i];
        if (t0 > t1) std::swap(t0, t1);
        // The ray is inside the box where its three spans overlap: from z -10 looking along +z, a
        // box from -1 to 1 gives 9 to 11, and the answer is 9.
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return std::nullopt;
    }
    return near;
}

// The box round everything an object and its children draw.
Aabb bounds_of(const GameObject& o) {
    // The first box that holds something is copied whole. Growing from the empty one instead would
    // mix its placeholder corners into the result.
    Aabb box;
    const auto add = [&](const Aabb& b) {
        if (b.empty()) return;
        if (box.empty()) {
            box = b;
            return;
        }
        box.min = {std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y),
                   std::min(box.min.z, b.min.z)};
        box.max = {std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y),
                   std::max(box.max.z, b.max.z)};
    };
    for (const MeshRenderer* r : o.get_components_in_children<MeshRenderer>())
        if (r->has_geometry()) add(r->world_bounds());
    // An object that draws nothing still needs a size to be clicked, framed and outlined, so it
    // gets a one-metre cube round its position.
    if (box.empty()) {
        const Vec3 p = o.position();
        box.min = p - Vec3{0.5f, 0.5f, 0.5f};
        box.max = p + Vec3{0.5f, 0.5f, 0.5f};
    }
    return box;
}

float snapped(float v, float step) {
    return std::round(v / step) * step;
}

// Fetched by name on each call, so draw_selection can ask for its colours every frame and compare
// pointers to see whether a piece already has the right one.
Material* flat_material(Engine& engine, const char* name, Color c) {
    Material* m = engine.assets().get_or_create<Material>(name);
    m->set_shader("Unlit/Color");
    m->set_color("_Color", c);
    return m;
}

// Anchors and pivot sit at the parent's top left corner. Callers give y downwards, as the
// pointer's y runs, while the rectangle's y grows upwards, hence the minus sign.
RectTransform* rect_of(GameObject& o, Vec2 top_left, Vec2 size) {
    auto* r = o.add_component<RectTransform>();
    r->anchor_min = r->anchor_max = r->pivot = {0, 1};
    r->anchored_position = {top_left.x, -top_left.y};
    r->size_delta = size;
    return r;
}

Text* text_at(Engine& engine, GameObject& parent, const char* name, Vec2 at, Vec2 size,
              int font_size) {
    GameObject* o = engine.create_object(name, &parent);
    rect_of(*o, at, size);
    auto* t = o->add_component<Text>();
    t->color = {1, 0.97f, 0.88f, 1};
    t->font_size = font_size;
    return t;
}

} // namespace

EditorView::EditorView(Engine& engine) : engine_(engine) {}

// The worker writes through a raw pointer into the Trial this view owns, so it must end before the
// Trial goes. That waits for the autopilot's process to finish.
EditorView::~EditorView() {
    if (trial_ && trial_->worker.joinable()) trial_->worker.join();
}

namespace {
// A word for the shell, quoted whole.
std::string shell_word(const std::string& word) {
    // Inside single quotes the shell takes everything literally except the quote itself, which has
    // to close the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

// Plays the level in a second process while the editor keeps running. A thread reads that
// process's output, and check_trial picks the result up on a later frame. One trial runs at a
// time.
void EditorView::start_trial() {
    if (trial_ && !trial_->done) {
        message_ = "The autopilot is still playing the level";
        return;
    }
    // A finished thread still has to be joined before its Trial is replaced below, since
    // destroying a joinable std::thread ends the program.
    if (trial_ && trial_->worker.joinable()) trial_->worker.join();
    // Stays unset when the edited scene is not the scene of one of the three modes. Without a mode
    // or a level there is nothing to name on the command line.
    std::optional<AutoplayMode> mode;
    for (const AutoplayMode m : {AutoplayMode::story, AutoplayMode::tractor, AutoplayMode::cargo})
        if (mode_scene(m) == session_->scene().scene_name()) mode = m;
    if (!mode || session_->level_index() < 0) {
        message_ = "The autopilot plays a mode's level";
        return;
    }
    std::error_code ec;
    // On Linux this link names the running executable, so the trial plays with the same build
    // wherever it was started from.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        message_ = "The autopilot cannot be started: " + ec.message();
        return;
    }
    // The level as it stands now, played headless by this same program.
    session_->scene().save_to(session_->working_file());
    // Levels count from 0 in the session and from 1 on the command line, so index 2 is passed as
    // 3. The final 2>&1 joins error output to the pipe, so a failure's words can become the result
    // too.
    const std::string command = shell_word(self.string()) + " --headless --scenes " +
                                shell_word(session_->working_dir().string()) + " --autoplay " +
                                std::string(mode_word(*mode)) + " " +
                                std::to_string(session_->level_index() + 1) + " 2>&1";
    trial_ = std::make_unique<Trial>();
    message_ = "The autopilot is playing the level...";
    Trial* trial = trial_.get();
    // The command is captured by copy because the local string is gone before the thread ends. The
    // result is written before done is set, since the frame loop looks at done first.
    trial->worker = std::thread([trial, command] {
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            ::pclose(pipe);
        }
        // Its last line says how the level went: "story 1: completed after 41.2 s, 10 coins".
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        // With the trailing newlines gone, the text after the last newline is the last line.
        // Output of one line has no newline left and is taken whole.
        const std::size_t line = out.rfind('\n');
        trial->result = line == std::string::npos ? out : out.substr(line + 1);
        trial->done = true;
    });
}

// Called every frame outside play-tests. Joining makes the thread no longer joinable, so a
// finished trial is announced once and later calls return at the first test.
void EditorView::check_trial() {
    if (!trial_ || !trial_->done || !trial_->worker.joinable()) return;
    trial_->worker.join();
    message_ = "Autopilot: " + (trial_->result.empty() ? std::string("no result") : trial_->result);
}

std::span<const PhaseSlot> EditorView::phases() const {
    // After the window's events (-100), before the clocks and the input sources (0).
    static constexpr PhaseSlot slots[] = {{FramePhase::begin_frame, -50}};
    // The array is static because the returned span only points at it.
    return slots;
}

void EditorView::open(EditSession& session, const std::string& frame) {
    session_ = &session;
    playing_ = false;
    message_ = "Editing " + session.scene().scene_name();
    make_overlay();
    // The camera starts behind and above the level's start, looking down the level.
    Vec3 start{0, 0, 0};
    if (session.level_index() >= 0)
        if (const GameObject* s =
                engine_.find("/Points/Vehicle" + std::to_string(session.level_index())))
            start = s->position();
    // Looking down 35 degrees from 28 m up, the middle of the view meets level ground about 40 m
    // ahead, which is 8 m beyond the start.
    eye_ = start + Vec3{0, 28, -32};
    yaw_ = 0;
    pitch_ = 35;
    // Has to follow make_overlay, because it follows camera_object_ and canvas_ without checking
    // them.
    after_rebuild();
    if (!frame.empty()) frame_object(frame);
}

void EditorView::close() {
    // With no session, run returns at once, so the pointers cleared below are not followed again
    // until open has made new objects.
    session_ = nullptr;
    if (canvas_) engine_.destroy(canvas_);
    if (overlay_) engine_.destroy(overlay_);
    if (camera_object_) engine_.destroy(camera_object_);
    canvas_ = overlay_ = camera_object_ = nullptr;
    camera_ = nullptr;
    pieces_.clear();
}

// Makes the editor's camera, overlay and canvas, each only when it is missing, so opening another
// session while these exist reuses them.
void EditorView::make_overlay() {
    if (!camera_object_) {
        camera_object_ = engine_.create_object("EditorCamera");
        // The editor's objects must outlast scene loads, since a play-test loads the scene anew
        // and then shows these same objects again.
        engine_.dont_destroy_on_load(camera_object_);
        camera_ = camera_object_->add_component<Camera>();
        camera_->depth = 100;
        // As far as place_at searches for the ground, so a click can reach terrain up to the edge
        // of what is drawn.
        camera_->far_clip_plane = 1500;
    }
    if (!overlay_) {
        overlay_ = engine_.create_object("EditorOverlay");
        engine_.dont_destroy_on_load(overlay_);
    }
    if (!canvas_) {
        canvas_ = engine_.create_object("EditorCanvas");
        engine_.dont_destroy_on_load(canvas_);
        auto* canvas = canvas_->add_component<Canvas>();
        canvas->sort_order = 1000;
        const auto panel = [&](const char* name, Vec2 at, Vec2 size) {
            GameObject* p = engine_.create_object(name, canvas_);
            rect_of(*p, at, size);
            auto* image = p->add_component<Image>();
            image->color = {0.08f, 0.12f, 0.07f, 0.78f};
            return p;
        };
        GameObject* top = panel("Status", {0, 0}, {1280, 30});
        status_ = text_at(engine_, *top, "Text", {10, 4}, {1260, 24}, 16);
        // The panel starts at y 30 and its lines another 30 below, under the title. They therefore
        // run from y 60 to 660, the range handle_mouse tests.
        GameObject* left = panel("Hierarchy", {0, 30}, {300, 30 + hierarchy_lines * line_height});
        hierarchy_ = text_at(engine_, *left, "Title", {10, 4}, {280, 22}, 16);
        // These lines are not kept in a member. draw_panels finds them again as the panel's
        // children named Line, in the order made here, so the name and the order both matter.
        for (int i = 0; i < hierarchy_lines; ++i) {
            Text* line =
                text_at(engine_, *left, "Line", {10, 30 + i * line_height}, {285, line_height}, 14);
            (void)line;
        }
        // The first line lies at y 30 + 6 = 36, where handle_mouse starts counting. The 36 lines
        // of 17 take 612, which fits in the panel's 640.
        GameObject* right = panel("Inspector", {900, 30}, {380, 640});
        for (int i = 0; i < inspector_lines; ++i)
            inspector_lines_.push_back(text_at(engine_, *right, "Line",
                                               {10, 6 + static_cast<float>(i) * inspector_line},
                                               {365, inspector_line}, 13));
        inspector_ = inspector_lines_.front();
    }
}

// Puts the active scene into its editing state: time stopped, surroundings faded, the game's
// cameras and canvases blanked and the warnings worked out anew. It must run after anything that
// builds the scene again, since fresh objects come without these changes.
void EditorView::after_rebuild() {
    seen_ = &engine_.active_scene();
    // Edit mode: the game stands still and its own cameras and screens step aside.
    engine_.time().set_time_scale(0);
    // What is not the edited level (the farm, the other levels) is drawn faded, on the
    // renderers' own copies of their materials, so the scene's assets and files keep theirs.
    const GameObject* level = session_ && !session_->level_path().empty()
                                  ? engine_.find(session_->level_path())
                                  : nullptr;
    // The level's start points live under /Points, outside the level's own object, so they need
    // this test to escape the fading. The session is followed unchecked here, which holds because
    // the caller asks only when a level was found.
    const auto own_point = [&](const GameObject& o) {
        for (const char* base : {"/Points/Vehicle", "/Points/Farmer", "/Points/Trolley"})
            if (const GameObject* p = engine_.find(base + std::to_string(session_->level_index()));
                p && o.is_descendant_of(*p))
                return true;
        return false;
    };
    engine_.for_each_object([&](GameObject& o) {
        // Without this return the last two loops would blank the editor's own camera and switch
        // off its panels.
        if (o.is_descendant_of(*camera_object_) || o.is_descendant_of(*canvas_)) return;
        if (level && !o.is_descendant_of(*level) && !(overlay_ && o.is_descendant_of(*overlay_)) &&
            !own_point(o))
            for (MeshRenderer* r : o.get_components<MeshRenderer>())
                for (std::size_t slot = 0; slot < r->materials.size(); ++slot)
                    if (Material* m = r->materials[slot] ? r->material_at(slot) : nullptr) {
                        const Color c = m->color("_Color");
                        // Each colour channel moves 60% of the way to a grey green: a red of 1
                        // becomes 1 + (0.62 - 1) * 0.6 = 0.772. Alpha is kept, so see-through
                        // materials stay so.
                        const Color faded{0.62f, 0.66f, 0.6f, c.a};
                        m->set_color("_Color",
                                     {c.r + (faded.r - c.r) * 0.6f, c.g + (faded.g - c.g) * 0.6f,
                                      c.b + (faded.b - c.b) * 0.6f, c.a});
                    }
        // Kept on, so the game's parts still find their main camera, but drawing nothing.
        for (Camera* c : o.get_components<Camera>())
            if (!c->target_texture) {
                c->culling_mask = 0;
                c->clear_flags = CameraClearFlags::nothing;
            }
        for (Canvas* c : o.get_components<Canvas>())
            c->set_enabled(false);
    });
    // Worked out here rather than while drawing, so the checks run after edits and scene builds
    // and not every frame.
    warnings_.clear();
    if (session_ && session_->level_index() >= 0)
        for (const LevelWarning& w : check_level(engine_, session_->level_index()))
            warnings_.push_back(w.text());
}

// Moves the camera straight back from the object and keeps its direction. A path that is not in
// the scene leaves the view as it is.
void EditorView::frame_object(const std::string& path) {
    const GameObject* o = engine_.find(path);
    if (!o) return;
    // The object's own point in the middle of the view, where its handles start.
    const Aabb box = bounds_of(*o);
    // Half the box's diagonal, but at least 2 m, so small things are not framed from too near. A 2
    // m cube has a half diagonal of 1.73, which counts as 2, and is seen from 2 * 3 + 6 = 12 m.
    const float radius = std::max(2.0f, (box.max - box.min).length() * 0.5f);
    eye_ = o->position() - forward_of(yaw_, pitch_) * (radius * 3 + 6);
}

// Grows with the distance so that the handles keep about the same size on screen: 3 m long at 20
// m, and 1.5 m at 10 m or nearer. Drawing, picking and scaling all take their length from here, so
// the handles are clicked where they are seen.
float EditorView::handle_length() const {
    if (!session_ || session_->selection().empty()) return 3;
    const GameObject* o = engine_.find(session_->selection().front());
    return o ? std::max(1.5f, 0.15f * (o->position() - eye_).length()) : 3;
}

EditorView::Ray EditorView::mouse_ray() const {
    const Vec2 screen = RenderSystem::of(const_cast<Engine&>(engine_)).screen_size;
    const Mat4 inverse =
        (camera_->projection_matrix() * camera_->world_to_camera_matrix()).inverse();
    // Pointer coordinates become the range -1 to 1, with y turned over because the pointer counts
    // from the top. On a window 1280 wide, x 640 gives 0. The lower limit of 1 avoids dividing by
    // zero for a window with no size.
    const float x = 2 * input_.mouse.x / std::max(1.0f, screen.x) - 1;
    const float y = 1 - 2 * input_.mouse.y / std::max(1.0f, screen.y);
    // The pointer's place on the near and the far clipping plane, taken back into the world. The
    // line between them is the ray.
    const Vec3 near = inverse.multiply_point({x, y, -1});
    const Vec3 far = inverse.multiply_point({x, y, 1});
    return {near, (far - near).normalized()};
}

// Returns the path of the nearest candidate, or nothing. Candidates are whole objects directly
// under the level, so a click on a nested part selects the object holding it. When there is no
// level, the scene's active roots are used.
std::optional<std::string> EditorView::pick(const Ray& ray) const {
    // The level's own objects and its start points: the nearest box the ray meets.
    std::vector<const GameObject*> candidates;
    const std::string level = session_->level_path();
    if (const GameObject* l = level.empty() ? nullptr : engine_.find(level)) {
        // The child named Scenery is passed over, so a click there goes to what else the ray
        // meets, or to nothing.
        for (std::size_t i = 0; i < l->child_count(); ++i)
            if (l->child(i)->active_in_hierarchy() && l->child(i)->name() != "Scenery")
                candidates.push_back(l->child(i));
    } else {
        for (const auto& root : engine_.active_scene().roots())
            if (root->active_in_hierarchy()) candidates.push_back(root.get());
    }
    // The start points lie outside the level's object, so the loop over its children does not find
    // them.
    if (session_->level_index() >= 0)
        for (const char* base : {"/Points/Vehicle", "/Points/Farmer", "/Points/Trolley"})
            if (const GameObject* p = engine_.find(base + std::to_string(session_->level_index())))
                candidates.push_back(p);
    float best = std::numeric_limits<float>::max();
    std::optional<std::string> out;
    for (const GameObject* c : candidates) {
        Aabb box = bounds_of(*c);
        if (const auto t = hit_box(ray.origin, ray.direction, box.min, box.max); t && *t < best) {
            best = *t;
            out = c->path();
        }
    }
    return out;
}

// Tests the first selected object's handles in the order scaling tips, arrows, ring, and returns
// at the first group that is hit. Within a group the nearest wins.
EditorView::Handle EditorView::pick_handle(const Ray& ray) const {
    if (session_->selection().empty()) return Handle::none;
    const GameObject* o = engine_.find(session_->selection().front());
    if (!o) return Handle::none;
    const Vec3 p = o->position();
    const float l = handle_length();
    // The boxes are wider than what draw_selection draws, which makes thin arrows easier to hit.
    // At a length of 3, an arrow is drawn 0.15 wide but takes clicks across 0.48.
    const float w = l * 0.08f;
    float best = std::numeric_limits<float>::max();
    Handle out = Handle::none;
    const struct {
        Handle h;
        Vec3 lo, hi;
    } tips[] = {
        {Handle::scale_x, p + Vec3{l - 2 * w, -2 * w, -2 * w}, p + Vec3{l + 2 * w, 2 * w, 2 * w}},
        {Handle::scale_y, p + Vec3{-2 * w, l - 2 * w, -2 * w}, p + Vec3{2 * w, l + 2 * w, 2 * w}},
        {Handle::scale_z, p + Vec3{-2 * w, -2 * w, l - 2 * w}, p + Vec3{2 * w, 2 * w, l + 2 * w}},
    };
    for (const auto& a : tips)
        if (const auto t = hit_box(ray.origin, ray.direction, a.lo, a.hi); t && *t < best) {
            best = *t;
            out = a.h;
        }
    // The tips overlap the arrows' ends: at length 3 a tip spans 2.52 to 3.48 while the arrow ends
    // at 3. Tested together, the arrow could win by being nearer.
    if (out != Handle::none) return out;
    const struct {
        Handle h;
        Vec3 lo, hi;
    } arrows[] = {
        {Handle::x, p + Vec3{0, -w, -w}, p + Vec3{l, w, w}},
        {Handle::y, p + Vec3{-w, 0, -w}, p + Vec3{w, l, w}},
        {Handle::z, p + Vec3{-w, -w, 0}, p + Vec3{w, w, l}},
    };
    for (const auto& a : arrows)
        if (const auto t = hit_box(ray.origin, ray.direction, a.lo, a.hi); t && *t < best) {
            best = *t;
            out = a.h;
        }
    if (out != Handle::none) return out;
    // The ring lies flat round the object at 0.8 of the arrows' length.
    if (std::abs(ray.direction.y) > 1e-4f) {
        const float t = (p.y - ray.origin.y) / ray.direction.y;
        // The ray is cut with the level plane through the object, and a crossing behind the camera
        // does not count. At length 3 the ring's radius is 2.4, and points between 2.1 and 2.7
        // from the centre hit it.
        if (t > 0) {
            const Vec3 hit = ray.origin + ray.direction * t;
            const float r = std::hypot(hit.x - p.x, hit.z - p.z);
            if (std::abs(r - l * 0.8f) < l * 0.1f) return Handle::ring;
        }
    }
    return Handle::none;
}

namespace {
// The parameter along the line (p, axis) of the point nearest the ray.
float nearest_on_axis(Vec3 p, Vec3 axis, Vec3 o, Vec3 d) {
    // The closest approach of two lines. With p at the origin, the axis along x and a ray from (3,
    // 0, -10) along z, e is -3, f is 10, b is 0 and the result is 3. Nearly parallel lines have no
    // usable nearest point and give 0.
    const Vec3 w = p - o;
    const float a = axis.dot(axis), b = axis.dot(d), c = d.dot(d);
    const float e = axis.dot(w), f = d.dot(w);
    const float den = a * c - b * b;
    return std::abs(den) < 1e-6f ? 0 : (b * f - c * e) / den;
}

// 0, 1, 2 for the x, y and z handles, moving or scaling.
int axis_index(int h) {
    // Leans on the numbers of the Handle enum: the moving handles x, y and z from 1, the scaling
    // ones from 5. The ring has no axis and must not be passed, so reordering the enum means
    // changing this and scaling.
    return h >= 5 ? h - 5 : h - 1;
}

Vec3 axis_of(int h) {
    const int i = axis_index(h);
    return i == 0 ? Vec3{1, 0, 0} : i == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
}

bool scaling(int h) {
    return h >= 5;
}

// The bearing in degrees of the point where the ray crosses the level plane through the centre. It
// runs from +z towards +x as yaw does, so the difference of two bearings can be added to a yaw. A
// nearly level ray gives 0.
float ring_angle(Vec3 centre, const Vec3& o, const Vec3& d) {
    if (std::abs(d.y) < 1e-4f) return 0;
    const float t = (centre.y - o.y) / d.y;
    const Vec3 hit = o + d * t;
    return std::atan2(hit.x - centre.x, hit.z - centre.z) * 180 / pi;
}
} // namespace

// Remembers where the object and the pointer were when the handle was taken. Needs a selection,
// which pick_handle has found by then. If the object is gone, dragging_ stays none and no drag
// begins.
void EditorView::start_drag(Handle h, const Ray& ray) {
    drag_path_ = session_->selection().front();
    GameObject* o = engine_.find(drag_path_);
    if (!o) return;
    dragging_ = h;
    drag_start_ = o->position();
    drag_now_ = drag_start_;
    // Taken from the scene's own written values, with the same defaults the inspector shows: no
    // turn, and a scale of 1.
    drag_start_rot_ = session_->scene().own_vector(drag_path_, "rotation").value_or(Vec3{});
    drag_start_scale_ = session_->scene().own_vector(drag_path_, "scale").value_or(Vec3{1, 1, 1});
    drag_scale_ = drag_start_scale_;
    if (h == Handle::ring) {
        drag_param_ = ring_angle(drag_start_, ray.origin, ray.direction);
        drag_yaw_ = drag_start_rot_.y;
    } else {
        // Where along the axis the handle was grabbed. drag subtracts it, so the object does not
        // jump to the pointer: grabbed 2 m out and pulled to 5 m, it moves 3 m.
        drag_param_ =
            nearest_on_axis(drag_start_, axis_of(static_cast<int>(h)), ray.origin, ray.direction);
    }
}

// Moves, turns or scales the live object only. The result is worked out from the drag's start each
// time and not added to the last frame's, so snapping and rounding do not build up.
void EditorView::drag(const Ray& ray) {
    GameObject* o = engine_.find(drag_path_);
    if (!o) return;
    if (dragging_ == Handle::ring) {
        // The start's yaw plus the pointer's turn since the grab: 30 + 50 - 40 = 40, which Ctrl
        // snaps to 45. Passing from 180 to -180 shifts the number by 360 but leaves the object
        // facing the same way.
        float yaw =
            drag_start_rot_.y + ring_angle(drag_start_, ray.origin, ray.direction) - drag_param_;
        if (input_.ctrl) yaw = snapped(yaw, turn_snap);
        drag_yaw_ = yaw;
        o->set_local_euler_angles({drag_start_rot_.x, yaw, drag_start_rot_.z});
        return;
    }
    const Vec3 axis = axis_of(static_cast<int>(dragging_));
    const float t = nearest_on_axis(drag_start_, axis, ray.origin, ray.direction) - drag_param_;
    if (scaling(static_cast<int>(dragging_))) {
        // The tip dragged one arrow's length out doubles the size along that axis.
        float f = std::max(0.05f, 1 + t / handle_length());
        // The factor never falls below 0.05, so pulling the tip through the object cannot flatten
        // or mirror it. With a 3 m arrow, 1.5 m outwards gives 1.5 times the starting size on this
        // axis.
        float xyz[3] = {drag_start_scale_.x, drag_start_scale_.y, drag_start_scale_.z};
        const int i = axis_index(static_cast<int>(dragging_));
        xyz[i] *= f;
        if (input_.ctrl) xyz[i] = std::max(0.1f, snapped(xyz[i], 0.1f));
        drag_scale_ = {xyz[0], xyz[1], xyz[2]};
        o->set_local_scale(drag_scale_);
        return;
    }
    Vec3 p = drag_start_ + axis * t;
    // Only the dragged axis snaps, and to world multiples of half a metre, not to steps from the
    // start.
    if (input_.ctrl) {
        if (dragging_ == Handle::x) p.x = snapped(p.x, move_snap);
        if (dragging_ == Handle::y) p.y = snapped(p.y, move_snap);
        if (dragging_ == Handle::z) p.z = snapped(p.z, move_snap);
    }
    // Along the ground, an object keeps its height above it.
    if (dragging_ != Handle::y)
        p.y = drag_start_.y - farm_models::ground_height(drag_start_.x, drag_start_.z) +
              farm_models::ground_height(p.x, p.z);
    drag_now_ = p;
    o->set_position(p);
}

// Hands the finished drag to the session as one edit. An unchanged yaw, or a move or scale below
// the small limits here, makes no edit, so a plain click on an arrow changes nothing.
void EditorView::end_drag() {
    const Handle was = dragging_;
    // Cleared before the early returns, so the drag is over even when the object has gone or
    // nothing changed.
    dragging_ = Handle::none;
    GameObject* o = engine_.find(drag_path_);
    if (!o) return;
    if (was == Handle::ring) {
        if (drag_yaw_ == drag_start_rot_.y) return;
        const Vec3 r{drag_start_rot_.x, drag_yaw_, drag_start_rot_.z};
        attempt([&] { session_->set_rotation(drag_path_, r); });
        return;
    }
    if (scaling(static_cast<int>(was))) {
        if ((drag_scale_ - drag_start_scale_).length() < 1e-4f) return;
        const Vec3 scale = drag_scale_;
        attempt([&] { session_->scale(drag_path_, scale); });
        return;
    }
    if ((drag_now_ - drag_start_).length() < 1e-4f) return;
    const GameObject* parent = o->parent();
    // The drag worked in world space, but the session takes a position relative to the parent.
    // Under an unturned, unscaled parent at (10, 0, 0), a drag to (12, 0, 0) is stored as (2, 0,
    // 0).
    const Vec3 local = parent ? parent->inverse_transform_point(drag_now_) : drag_now_;
    attempt([&] { session_->move(drag_path_, local); });
}

void EditorView::place_at(const Ray& ray) {
    // Onto the ground: the first metre along the ray that is at or below the terrain.
    float t = 0;
    bool found = false;
    // Marching in metre steps needs nothing but the height function. The point found lies less
    // than a metre along the ray past the one tested before it, and a ray that meets no ground
    // within 1500 m gives up.
    for (float s = 0; s < 1500; s += 1.0f) {
        const Vec3 p = ray.origin + ray.direction * s;
        if (p.y <= farm_models::ground_height(p.x, p.z)) {
            t = s;
            found = true;
            break;
        }
    }
    if (!found) {
        message_ = "Click on the ground to place";
        return;
    }
    Vec3 at = ray.origin + ray.direction * t;
    if (input_.ctrl) at = {snapped(at.x, move_snap), 0, snapped(at.z, move_snap)};
    std::string placed;
    // If place throws, placed stays empty. The error then stays in the status line, and the chosen
    // kind stays ready for another click.
    attempt([&] { placed = session_->place(placing_, {at.x, 0, at.z}); });
    if (!placed.empty()) {
        session_->select(placed);
        message_ = "Placed " + placed;
        // Shift keeps placing the same kind.
        if (!input_.shift) placing_.clear();
    }
}

// Runs an edit and shows an EditError as the message; other exceptions pass through. Code in the
// edit that sets message_ should do so last, so that a throw leaves the error showing and not a
// claim of success.
void EditorView::attempt(const std::function<void()>& edit) {
    try {
        edit();
    } catch (const EditError& e) {
        message_ = e.what();
    }
    // Runs after a failed edit too, so whatever scene stands now gets the editing state and fresh
    // warnings.
    after_rebuild();
}

// Writes the scene to the working file and loads it from there as the game would, so unsaved edits
// are played without touching the level's own file.
void EditorView::play_test() {
    // The level from its start, as it stands now; the camera and the edits wait here.
    session_->scene().save_to(session_->working_file());
    std::optional<AutoplayMode> mode;
    for (const AutoplayMode m : {AutoplayMode::story, AutoplayMode::tractor, AutoplayMode::cargo})
        if (mode_scene(m) == session_->scene().scene_name()) mode = m;
    // Chosen before the load below, so the choice is already in place when the scene comes up.
    if (mode && session_->level_index() >= 0) choose_level(engine_, *mode, session_->level_index());
    if (!engine_.load_scene_now(session_->scene().scene_name(), session_->working_file())) {
        message_ = engine_.last_load_error();
        attempt([&] { session_->rebuild(); });
        return;
    }
    // Set only once the load has worked. From here run passes over editing and waits for Escape.
    playing_ = true;
    engine_.time().set_time_scale(1);
    camera_->set_enabled(false);
    canvas_->set_active(false);
    overlay_->set_active(false);
    seen_ = &engine_.active_scene();
}

void EditorView::back_from_play() {
    playing_ = false;
    camera_->set_enabled(true);
    canvas_->set_active(true);
    overlay_->set_active(true);
    // Builds the edited scene again, dropping what the play-test did to it. The after_rebuild
    // inside attempt also stops time again.
    attempt([&] { session_->rebuild(); });
    message_ = "Back from the play-test";
}

// Moves the eye and then places the camera object. Turning and flying with the keys need the look
// button held, while the wheel works at any time.
void EditorView::update_camera(float dt) {
    Input& input = Input::of(engine_);
    if (input.button(input_names::look_button)) {
        yaw_ += input.axis(input_names::look_x) * look_degrees;
        // Looking up lowers the pitch. Stopping at 89 degrees keeps the forward direction off the
        // vertical, where its cross product with up would have no length to make a sideways
        // direction from.
        pitch_ = std::clamp(pitch_ - input.axis(input_names::look_y) * look_degrees, -89.0f, 89.0f);
        const float speed = fly_speed * (input_.shift ? 3.0f : 1.0f) * dt;
        const Vec3 f = forward_of(yaw_, pitch_);
        const Vec3 right = Vec3{0, 1, 0}.cross(f).normalized();
        eye_ = eye_ + f * (input.axis(input_names::vertical) * speed) +
               right * (input.axis(input_names::horizontal) * speed);
    }
    // The wheel over the hierarchy scrolls it; elsewhere it flies.
    const float wheel = input.axis(input_names::scroll_wheel);
    const bool over_list = input_.mouse.x < 300 && input_.mouse.y > 30 &&
                           input_.mouse.y < 60 + hierarchy_lines * line_height;
    if (wheel != 0 && over_list)
        scroll_list(wheel > 0 ? -3 : 3);
    else if (wheel != 0)
        eye_ = eye_ + forward_of(yaw_, pitch_) * (wheel * 4.0f);
    // Done every frame, because open and frame_object change only the numbers and leave the camera
    // object to this step.
    camera_object_->set_position(eye_);
    camera_object_->set_rotation(Quat::look_rotation(forward_of(yaw_, pitch_)));
}

// Turns the typed text into a value and sets it on the first selected object. Typing is over
// whatever happens: a text that cannot be read gives a message and leaves the object as it was.
void EditorView::apply_typed() {
    // Copied, because the reset on the next line destroys the original.
    const Editable target = *editing_;
    editing_.reset();
    const std::string path = session_->selection().empty() ? "" : session_->selection().front();
    if (path.empty()) return;
    // A script's value: lists without the spaces the inspector shows, texts as typed.
    std::string word = typed_;
    const bool quoted = word.starts_with('"');
    // The inspector shows (1, 2, 3) and the parser is given (1,2,3). Quoted text keeps its spaces
    // and loses only its outer quotes.
    if (!quoted) std::erase(word, ' ');
    if (quoted && word.size() >= 2 && word.ends_with('"')) word = word.substr(1, word.size() - 2);
    FieldValue value;
    if (const std::string error = parse_value(Word{word, quoted}, value); !error.empty()) {
        message_ = target.key + ": " + error;
        return;
    }
    // Gives the value as three numbers, or nothing when it is not a list, has another length or
    // holds something other than numbers.
    const auto vector = [&]() -> std::optional<Vec3> {
        const auto* list = value.as<FieldValue::List>();
        if (!list || list->size() != 3) return std::nullopt;
        float xyz[3];
        for (int i = 0; i < 3; ++i) {
            const double* d = (*list)[static_cast<std::size_t>(i)].as<double>();
            if (!d) return std::nullopt;
            xyz[i] = static_cast<float>(*d);
        }
        return Vec3{xyz[0], xyz[1], xyz[2]};
    };
    attempt([&] {
        // Rows for position, rotation and scale are made by draw_panels with no component name,
        // which tells them apart from component fields here.
        if (target.component.empty()) {
            const auto v = vector();
            if (!v) throw EditError(target.key + " takes (X,Y,Z), not " + typed_);
            if (target.key == "position") session_->move(path, *v);
            if (target.key == "rotation") session_->set_rotation(path, *v);
            if (target.key == "scale") session_->scale(path, *v);
        } else {
            session_->set(path, target.component, target.field, value);
        }
        message_ = "Set " + target.key;
    });
}

// Two modes: while a value is being typed, keys edit the text, and otherwise they are shortcuts.
void EditorView::handle_keys() {
    // A value being typed takes the keys; the text comes with the frame's input.
    if (editing_) {
        // Text comes before the keys, so characters that arrive in the same frame as Enter are
        // still part of the value. The first ones typed replace the old value whole, as if it were
        // selected.
        if (!input_.text.empty()) {
            if (fresh_) typed_.clear();
            fresh_ = false;
            typed_ += input_.text;
        }
        for (const std::string& key : input_.pressed) {
            if (key == "Backspace" && fresh_) {
                typed_.clear();
                fresh_ = false;
            } else if (key == "Backspace" && !typed_.empty()) {
                // Back over one character, whole (UTF-8).
                std::size_t cut = typed_.size() - 1;
                // Later bytes of a UTF-8 character have the top bits 10. For é, bytes C3 A9, the
                // cut steps back over A9 to C3 and both go.
                while (cut > 0 && (static_cast<unsigned char>(typed_[cut]) & 0xc0) == 0x80)
                    --cut;
                typed_.erase(cut);
            } else if (key == "Return" || key == "Keypad Enter") {
                apply_typed();
                return;
            } else if (key == "Escape") {
                editing_.reset();
                return;
            }
        }
        // Leaves before the shortcuts, so typing a T into a value does not start the autopilot.
        return;
    }
    for (const std::string& pressed : input_.pressed) {
        // Kept apart from the session's own list, which changes while the loops for Ctrl+D and
        // Delete run over the paths.
        const auto selected = session_->selection();
        // A key pressed with Ctrl comes named so, however quickly Ctrl went up again.
        const bool ctrl = input_.ctrl || pressed.starts_with("Ctrl+");
        const std::string key = pressed.starts_with("Ctrl+") ? pressed.substr(5) : pressed;
        if (ctrl && key == "Z") {
            attempt([&] {
                if (!session_->undo()) message_ = "Nothing to undo";
            });
        } else if (ctrl && key == "Y") {
            attempt([&] {
                if (!session_->redo()) message_ = "Nothing to redo";
            });
        } else if (ctrl && key == "S") {
            attempt([&] {
                session_->save();
                message_ = "Saved " + session_->scene().file().filename().string();
            });
        } else if (ctrl && key == "N") {
            attempt([&] {
                const int row = add_new_level(*session_);
                message_ = "New level " + std::to_string(row + 1) +
                           " (a copy of the last, saved): move its marks, then Ctrl+S";
            });
        } else if (ctrl && key == "D") {
            // A separate attempt for each path, so one object that cannot be duplicated does not
            // stop the others.
            for (const std::string& p : selected)
                attempt([&] {
                    const std::string copy = session_->duplicate(p);
                    session_->select(copy);
                    message_ = "Duplicated as " + copy;
                });
        } else if (key == "Delete") {
            for (const std::string& p : selected)
                attempt([&] { session_->remove(p); });
        } else if (key == "F") {
            if (!selected.empty()) frame_object(selected.front());
        } else if (key == "F5") {
            // Leaves at once, dropping the frame's remaining keys, since they were meant for the
            // editor and the scene may now be the game's.
            play_test();
            return;
        } else if (key == "T") {
            start_trial();
        } else if (key == "PageUp" || key == "PageDown") {
            scroll_list(key == "PageUp" ? -hierarchy_lines : hierarchy_lines);
        } else if (key == "Escape") {
            placing_.clear();
            session_->clear_selection();
        } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '8') {
            // Digit 1 is entry 0, so 3 picks fail. The test above allows 1 to 8, which matches the
            // table's eight names.
            placing_ = number_kinds[key[0] - '1'];
            message_ = "Click the ground to place: " + placing_;
        } else if (key == "9") {
            std::vector<PaletteKind> kinds = palette_kinds(engine_.scene_dir());
            // Only kinds whose names begin with model_ count as props. The counter goes on from
            // the last press and wraps round: with three props, presses pick the first, second,
            // third and then the first again.
            std::erase_if(kinds,
                          [](const PaletteKind& k) { return !k.name.starts_with("model_"); });
            if (!kinds.empty()) {
                placing_ = kinds[prop_choice_++ % kinds.size()].name;
                message_ = "Click the ground to place: " + placing_;
            }
        }
    }
}

// Gives a click to the first taker in a fixed order: a running drag, the two panels, a kind
// waiting to be placed, the handles, then the objects.
void EditorView::handle_mouse() {
    // A press right after a click's release can come before any frame saw the button up.
    const bool pressed = input_.press || (input_.left && !last_.left);
    const bool released = !input_.left && last_.left;
    const Ray ray = mouse_ray();
    if (dragging_ != Handle::none) {
        // To where the pointer is, also when it let go between two frames.
        drag(ray);
        // Testing the button itself, beside the change since last frame, ends a drag whose press
        // and release both fell between two frames.
        if (released || !input_.left) end_drag();
        return;
    }
    if (!pressed) return;
    // The panels take their own clicks: a line of the hierarchy selects its object.
    if (input_.mouse.x < 300 && input_.mouse.y > 60 &&
        input_.mouse.y < 60 + hierarchy_lines * line_height) {
        const auto line = static_cast<std::size_t>((input_.mouse.y - 60) / line_height);
        if (list_top_ + line < listed_.size())
            session_->select(listed_[list_top_ + line], input_.shift);
        return;
    }
    if (input_.mouse.x > 900 && input_.mouse.y > 36) {
        const auto line = static_cast<std::size_t>((input_.mouse.y - 36) / inspector_line);
        if (line < editables_.size() && editables_[line]) {
            editing_ = editables_[line];
            typed_ = editing_->value;
            fresh_ = true;
        }
        return;
    }
    // What is left of the status bar and the inspector's side, so clicks there do not reach the
    // scene behind.
    if (input_.mouse.y < 30 || input_.mouse.x > 900) return;
    if (!placing_.empty()) {
        place_at(ray);
        return;
    }
    // Handles come before objects because they start inside the selected object's own box, which
    // would otherwise take the click.
    if (const Handle h = pick_handle(ray); h != Handle::none) {
        start_drag(h, ray);
        return;
    }
    if (const auto path = pick(ray)) {
        session_->select(*path, input_.shift);
        message_ = "Selected " + *path;
    } else if (!input_.shift) {
        session_->clear_selection();
    }
}

void EditorView::scroll_list(long lines) {
    const long top = static_cast<long>(list_top_) + lines;
    // Kept in range when the list is drawn, which knows its length.
    list_top_ = static_cast<std::size_t>(std::max(0L, top));
}

// Draws the outlines and handles as stretched cubes under the overlay: 12 for each selected object
// found, plus 38 for the first one's arrows, tips and ring.
void EditorView::draw_selection() {
    // Pieces are made once and reused; the ones not needed this frame hide.
    std::size_t used = 0;
    const auto piece = [&](Vec3 centre, Vec3 size, Material* m) {
        if (used == pieces_.size()) {
            GameObject* o = engine_.create_object("Piece", overlay_);
            auto* r = o->add_component<MeshRenderer>();
            r->shape = PrimitiveShape::cube;
            pieces_.push_back(o);
        }
        GameObject* o = pieces_[used++];
        o->set_active(true);
        o->set_position(centre);
        o->set_rotation(Quat::identity());
        o->set_local_scale(size);
        auto* r = o->get_component<MeshRenderer>();
        // The material is replaced only when it differs, as a piece may have served as another
        // part last frame.
        if (r->materials.empty() || r->materials.front().get() != m)
            r->materials = {Ref<Material>(m)};
    };
    Material* outline = flat_material(engine_, "editor outline", {1, 0.85f, 0.2f, 1});
    Material* red = flat_material(engine_, "editor x", {0.9f, 0.2f, 0.15f, 1});
    Material* green = flat_material(engine_, "editor y", {0.3f, 0.85f, 0.25f, 1});
    Material* blue = flat_material(engine_, "editor z", {0.2f, 0.45f, 0.95f, 1});
    Material* ring = flat_material(engine_, "editor ring", {0.95f, 0.9f, 0.3f, 1});
    const float l = handle_length();
    for (std::size_t i = 0; i < session_->selection().size(); ++i) {
        const GameObject* o = engine_.find(session_->selection()[i]);
        if (!o) continue;
        const Aabb b = bounds_of(*o);
        const Vec3 lo = b.min, hi = b.max, size = hi - lo;
        // Thickness follows the distance so far outlines stay visible: 0.2 at 50 m, and no thinner
        // than 0.04. The edges are made longer by the same amount to close the corners.
        const float t = std::max(0.04f, 0.004f * (o->position() - eye_).length());
        // The twelve edges of the box.
        for (float y : {lo.y, hi.y})
            for (float z : {lo.z, hi.z})
                piece({(lo.x + hi.x) / 2, y, z}, {size.x + t, t, t}, outline);
        for (float x : {lo.x, hi.x})
            for (float z : {lo.z, hi.z})
                piece({x, (lo.y + hi.y) / 2, z}, {t, size.y + t, t}, outline);
        for (float x : {lo.x, hi.x})
            for (float y : {lo.y, hi.y})
                piece({x, y, (lo.z + hi.z) / 2}, {t, t, size.z + t}, outline);
        if (i != 0) continue;
        // Handles on the first selected: an arrow per axis and the ring for turning.
        const Vec3 p = o->position();
        const float w = l * 0.05f;
        piece(p + Vec3{l / 2, 0, 0}, {l, w, w}, red);
        piece(p + Vec3{l, 0, 0}, {w * 3, w * 3, w * 3}, red);
        piece(p + Vec3{0, l / 2, 0}, {w, l, w}, green);
        piece(p + Vec3{0, l, 0}, {w * 3, w * 3, w * 3}, green);
        piece(p + Vec3{0, 0, l / 2}, {w, w, l}, blue);
        piece(p + Vec3{0, 0, l}, {w * 3, w * 3, w * 3}, blue);
        // The ring is 32 small cubes, 11.25 degrees apart, at 0.8 of the arrows' length.
        // pick_handle tests that same radius, so the two must change together.
        for (int k = 0; k < 32; ++k) {
            const float a = static_cast<float>(k) * 2 * pi / 32;
            piece(p + Vec3{std::sin(a) * l * 0.8f, 0, std::cos(a) * l * 0.8f},
                  {w * 1.5f, w * 1.5f, w * 1.5f}, ring);
        }
    }
    // Pieces left from a larger selection would otherwise stay on screen.
    for (std::size_t i = used; i < pieces_.size(); ++i)
        pieces_[i]->set_active(false);
}

// Writes the status line, the hierarchy and the inspector anew each frame, and with them listed_
// and editables_, which turn the next click's line into an object or a value.
void EditorView::draw_panels() {
    const SceneEditor& scene = session_->scene();
    std::string status = scene.scene_name();
    if (session_->level_index() >= 0)
        status += "  level " + std::to_string(session_->level_index() + 1);
    status += scene.unsaved() ? "  (unsaved)" : "  (saved)";
    if (!placing_.empty()) status += "  placing: " + placing_;
    status += "   " + message_;
    status_->text = status;

    // The hierarchy: the level's objects and its start points, warned ones marked.
    listed_.clear();
    // If the scene cannot list the children, the panel shows what was gathered so far and the
    // frame goes on.
    try {
        const std::string root = session_->level_path().empty() ? "/" : session_->level_path();
        hierarchy_->text = root;
        for (const std::string& p : scene.children(root))
            listed_.push_back(p);
        if (session_->level_index() >= 0)
            for (const char* base : {"/Points/Vehicle", "/Points/Farmer", "/Points/Trolley"}) {
                const std::string p = base + std::to_string(session_->level_index());
                if (scene.exists(p)) listed_.push_back(p);
            }
    } catch (const EditError&) {
    }
    // A long list scrolls: kept in range, and to a newly chosen object that is out of view.
    const auto shown = static_cast<std::size_t>(hierarchy_lines);
    const std::string followed =
        session_->selection().empty() ? std::string() : session_->selection().front();
    // Follows the selection only when it changes, so the user can scroll away from a selected
    // object. Choosing entry 40 with the list at the top moves it to 40 + 1 - 30 = 11, putting the
    // entry on the last line.
    if (followed != list_followed_) {
        list_followed_ = followed;
        const auto at = std::find(listed_.begin(), listed_.end(), followed);
        if (at != listed_.end()) {
            const auto k = static_cast<std::size_t>(at - listed_.begin());
            if (k < list_top_) list_top_ = k;
            if (k >= list_top_ + shown) list_top_ = k + 1 - shown;
        }
    }
    // The list may have become shorter, and scroll_list sets no upper limit. With 50 entries the
    // last allowed top is 20, and a list that fits starts at 0.
    list_top_ = std::min(list_top_, listed_.size() > shown ? listed_.size() - shown : 0);
    if (listed_.size() > shown)
        hierarchy_->text += "  " + std::to_string(list_top_ + 1) + "\u2013" +
                            std::to_string(std::min(listed_.size(), list_top_ + shown)) + " of " +
                            std::to_string(listed_.size());
    GameObject* lines = hierarchy_->game_object().parent();
    // Advances once for each child named Line, so the title, which shares the parent, does not
    // take an entry.
    std::size_t line = list_top_;
    for (std::size_t i = 0; i < lines->child_count(); ++i) {
        GameObject* child = lines->child(i);
        if (child->name() != "Line") continue;
        auto* t = child->get_component<Text>();
        if (line < listed_.size()) {
            const std::string& p = listed_[line];
            const bool chosen =
                std::find(session_->selection().begin(), session_->selection().end(), p) !=
                session_->selection().end();
            // A warning's text starts with the object's path. Requiring a colon or comma after it
            // keeps a warning about Rock10 from marking Rock1.
            const bool warned = std::any_of(warnings_.begin(), warnings_.end(), [&](const auto& w) {
                return w.starts_with(p + ":") || w.starts_with(p + ",");
            });
            t->text = std::string(chosen ? "> " : "  ") + (warned ? "! " : "") +
                      p.substr(p.rfind('/') + 1);
            t->color = warned   ? Color{1, 0.55f, 0.4f, 1}
                       : chosen ? Color{1, 0.85f, 0.3f, 1}
                                : Color{1, 0.97f, 0.88f, 1};
        } else {
            t->text.clear();
        }
        ++line;
    }

    // The inspector: the first selected object's place and its components' declared fields;
    // a click on a line edits its value (typed, Enter applies, Escape drops it).
    std::vector<std::pair<std::string, std::optional<Editable>>> rows;
    if (!session_->selection().empty()) {
        const std::string& p = session_->selection().front();
        rows.push_back({p, std::nullopt});
        for (const char* key : {"position", "rotation", "scale"})
            try {
                // A value the scene does not state is shown by its default. The square brackets
                // become round ones below because that is the form apply_typed expects back.
                std::string v = scene.own_value(p, key).value_or(
                    std::string(key) == "scale" ? "[1, 1, 1]" : "[0, 0, 0]");
                std::replace(v.begin(), v.end(), '[', '(');
                std::replace(v.begin(), v.end(), ']', ')');
                rows.push_back({std::string(key) + " " + v, Editable{key, {}, {}, v}});
            } catch (const EditError&) {
            }
        if (GameObject* o = engine_.find(p))
            for (const auto& c : o->components()) {
                // The component itself declares its fields into d, so the inspector needs no
                // knowledge of the component types. Shared fields are left out.
                Declaration d(*c);
                c->declare(d);
                if (d.fields().empty()) continue;
                rows.push_back({c->type().name, std::nullopt});
                for (const DeclaredField& f : d.fields())
                    if (!f.shared) {
                        const std::string v = f.access->text();
                        // A long text is cut to 31 characters and three dots, 34 in all. The
                        // Editable below keeps the full text, so editing does not lose the cut
                        // part.
                        std::string shown = v.size() > 34 ? v.substr(0, 31) + "..." : v;
                        rows.push_back(
                            {"  " + f.name + " " + shown,
                             Editable{c->type().name + "." + f.name, c->type().name, f.name, v}});
                    }
            }
    } else {
        for (const char* line :
             {"Click an object to select it (Shift adds).", "Right mouse held: WASD and look.",
              "Wheel: fly (over the list: scroll); F: frame.",
              "1-8: checkpoint, finish, fail, route arrow,",
              "field, vehicle, farmer, trolley; 9: props.", "Then click the ground (Shift: again).",
              "Drag an arrow to move, the ring to turn;",
              "Ctrl snaps. Click a value here to edit it.",
              "Delete, Ctrl+D, Ctrl+Z, Ctrl+Y, Ctrl+S.",
              "Ctrl+N: a new level (a copy of the last).", "F5: play the level, Escape: back.",
              "T: the autopilot plays the level."})
            rows.push_back({line, std::nullopt});
    }
    if (editing_) {
        rows.push_back({"", std::nullopt});
        rows.push_back({"Editing " + editing_->key + " (Enter, Escape):", std::nullopt});
        rows.push_back({"> " + typed_ + "_", std::nullopt});
    }
    if (!warnings_.empty()) {
        rows.push_back({"", std::nullopt});
        rows.push_back({"Warnings:", std::nullopt});
        for (const std::string& w : warnings_)
            rows.push_back({"! " + (w.size() > 52 ? w.substr(0, 49) + "..." : w), std::nullopt});
    }
    // Filled line by line with the texts, so a click finds the value drawn there. Rows beyond the
    // last inspector line are not shown and cannot be clicked.
    editables_.assign(inspector_lines_.size(), std::nullopt);
    for (std::size_t k = 0; k < inspector_lines_.size(); ++k) {
        Text* t = inspector_lines_[k];
        if (k < rows.size()) {
            t->text = rows[k].first;
            editables_[k] = rows[k].second;
            // Warning rows are known by the mark put in front of them above, so the two must stay
            // the same.
            const bool warn = rows[k].first.starts_with("! ");
            t->color = warn             ? Color{1, 0.55f, 0.4f, 1}
                       : rows[k].second ? Color{1, 0.97f, 0.88f, 1}
                                        : Color{1, 0.85f, 0.3f, 1};
        } else {
            t->text.clear();
        }
    }
}

// One frame of the editor. The keys gathered in input_.pressed are emptied on the way out, so a
// press acts once, and last_ keeps this frame's input for handle_mouse to compare with.
void EditorView::run(FramePhase) {
    if (!session_) return;
    if (playing_) {
        const bool back = std::find(input_.pressed.begin(), input_.pressed.end(), "Escape") !=
                          input_.pressed.end();
        input_.pressed.clear();
        if (back) back_from_play();
        last_ = input_;
        return;
    }
    // A scene built behind the editor's back (a script's load) is the one it edits now.
    if (&engine_.active_scene() != seen_) after_rebuild();
    // Real time, because the game's own clock is stopped while editing. The limit of 0.1 s keeps a
    // slow frame from throwing the camera far: at most 2.5 m, or 7.5 m with Shift.
    const float dt = std::min(0.1f, engine_.time().unscaled_delta_time());
    check_trial();
    handle_keys();
    // A key may just have started a play-test. The mouse and the drawing are then skipped, as the
    // scene is now the game's and the editor's objects are hidden.
    if (playing_) {
        last_ = input_;
        input_.pressed.clear();
        return;
    }
    handle_mouse();
    update_camera(dt);
    draw_selection();
    draw_panels();
    last_ = input_;
    input_.pressed.clear();
}

} // namespace furrow
