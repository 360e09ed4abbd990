// The level editor in the game's window: a free camera over the edited scene, picking by a ray
// against the renderers' boxes, the selection outlined, move handles (an arrow per axis and a
// ring for turning), the palette placed by clicking the ground, a hierarchy list and an
// inspector, undo, redo, save, and play-testing the level in the same window (F5, back with
// Escape). It works on an EditSession; the window front-end feeds it the mouse and keys.
#pragma once

#include "editor/edit_session.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace furrow {

class Camera;
class GameObject;
class Text;

// The mouse and keys of one frame, as the window read them.
struct EditorInput {
    Vec2 mouse;         // drawable pixels from the top left
    bool left = false;  // held
    bool press = false; // the left button went down since the last frame
    bool ctrl = false;
    bool shift = false;
    // Keys that went down: "Z", "Delete", "F5", "Escape", "1"; "Ctrl+Z" with Ctrl held.
    std::vector<std::string> pressed;
    std::string text; // typed, for the inspector's value being edited
};

class EditorView : public EngineSystem {
public:
    explicit EditorView(Engine& engine);
    ~EditorView() override;

    // Starts editing the session's scene in this engine's window (the session stays the
    // caller's). `frame` names an object for the camera to look at first.
    void open(EditSession& session, const std::string& frame = {});
    void close();
    bool is_open() const { return session_ != nullptr; }
    bool playing() const { return playing_; }

    // This frame's mouse and keys; read at the start of the next frame.
    void feed(const EditorInput& input) { input_ = input; }

    // What the status line says last (an error, a save, the autopilot's result).
    const std::string& message() const { return message_; }
    // The palette kind the next click on the ground places, or empty.
    const std::string& placing() const { return placing_; }

    // Points the camera at an object, as F does for the selection.
    void frame_object(const std::string& path);

    std::span<const PhaseSlot> phases() const override;
    void run(FramePhase phase) override;

private:
    // An arrow per axis moves, the cube at its tip scales along it, the ring turns.
    enum class Handle { none, x, y, z, ring, scale_x, scale_y, scale_z };
    struct Ray {
        Vec3 origin, direction;
    };

    void after_rebuild();
    void make_overlay();
    void update_camera(float dt);
    void handle_keys();
    void handle_mouse();
    void play_test();
    void back_from_play();
    Ray mouse_ray() const;
    std::optional<std::string> pick(const Ray& ray) const;
    Handle pick_handle(const Ray& ray) const;
    void start_drag(Handle h, const Ray& ray);
    void drag(const Ray& ray);
    void end_drag();
    void place_at(const Ray& ray);
    void draw_selection();
    void draw_panels();
    void attempt(const std::function<void()>& edit);
    float handle_length() const;

    Engine& engine_;
    EditSession* session_ = nullptr;
    EditorInput input_;
    EditorInput last_;
    bool playing_ = false;
    const Scene* seen_ = nullptr;

    // The free camera.
    Vec3 eye_{0, 30, -30};
    float yaw_ = 0, pitch_ = 35;
    GameObject* camera_object_ = nullptr;
    Camera* camera_ = nullptr;

    // Dragging a handle.
    Handle dragging_ = Handle::none;
    std::string drag_path_;
    Vec3 drag_start_;     // the object's world position at the press
    Vec3 drag_start_rot_; // its local Euler degrees
    float drag_param_ = 0;
    Vec3 drag_now_;
    float drag_yaw_ = 0;
    Vec3 drag_start_scale_{1, 1, 1};
    Vec3 drag_scale_{1, 1, 1};

    std::string placing_;
    std::size_t prop_choice_ = 0;
    std::string message_;
    std::vector<std::string> warnings_;

    // What the editor draws: handles and outline pieces, the panels' texts.
    GameObject* overlay_ = nullptr;
    std::vector<GameObject*> pieces_;
    GameObject* canvas_ = nullptr;
    Text* status_ = nullptr;
    Text* hierarchy_ = nullptr;
    Text* inspector_ = nullptr;
    std::vector<std::string> listed_; // the hierarchy's paths, line by line
    std::size_t list_top_ = 0;        // the first of them shown
    std::string list_followed_;       // the selection the list last scrolled to
    void scroll_list(long lines);

    // The inspector, line by line, and what a click on each line edits.
    struct Editable {
        std::string key;       // "position", "rotation", "scale", or CLASS.FIELD
        std::string component; // empty for the object's own keys
        std::string field;
        std::string value; // as a play script writes it
    };
    std::vector<Text*> inspector_lines_;
    std::vector<std::optional<Editable>> editables_;
    std::optional<Editable> editing_; // the value being typed
    std::string typed_;
    bool fresh_ = false; // the value as it was: the first key typed replaces it
    void apply_typed();

    // The autopilot on the edited level, in a run of its own while editing goes on.
    struct Trial {
        std::thread worker;
        std::atomic<bool> done{false};
        std::string result;
    };
    std::unique_ptr<Trial> trial_;
    void start_trial();
    void check_trial();
};

} // namespace furrow
