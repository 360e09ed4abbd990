// The engine: owns the scenes and runs the frame loop in a fixed order.
//
// One frame, phase by phase (FramePhase). In each phase the engine's own step
// runs at order 0; engine systems run at the orders they declare, lower first
// (a negative order comes before the engine's step), ties by registration.
//   begin_frame   clocks advance, other threads' results are delivered, input
//                 sources feed Input
//   fixed_step    per 0.02 s of scaled time: FixedUpdate, then the physics step
//                 and its trigger and collision callbacks
//   update        Start for components switched on since the last frame, Update
//   sequences     timed sequences resume, then delayed calls that are due
//   late_update   LateUpdate
//   animation     the animators' IK pass (OnAnimatorIK)
//   render        each camera into the draw list (order 0), then the canvases
//                 into the UI list (order 100)
//   present       the render back-end draws both lists; the audio mixer gets
//                 what plays
//   removals      removed objects and components go, then per-frame resets
//                 (input edges, service timers)
//   scene_switch  a pending or ready scene load replaces the active scene
#pragma once

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/dispatch.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <vector>

namespace furrow {

class Store;
class SceneBlueprint;
class SceneCache;

// A set of root objects. The engine has the active scene and a scene of
// objects that survive scene changes.
class Scene {
public:
    Scene(Engine& engine, std::string name, int build_index)
        : engine_(engine), name_(std::move(name)), build_index_(build_index) {}
    ~Scene();
    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    GameObject* find(std::string_view path) const; // "/Root/Child" or "Root/Child"
    bool is_live() const { return live_; }
    // The rows of the table the scene file names, each a map as the file writes it; an empty
    // list when it names none.
    const FieldValue::List& table() const;
    void set_table(FieldValue rows) { table_ = std::move(rows); }

private:
    friend class Engine;
    friend class GameObject;
    Engine& engine_;
    std::string name_;
    int build_index_;
    FieldValue table_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool live_ = false; // objects in a scene that is still being built get no callbacks
};

// An asynchronous scene load. Progress climbs to 0.9 while the scene data is
// read and parsed on another thread and stays exactly 0.9 until activation is
// allowed; the switch then happens at the end of a frame and progress is 1.
class AsyncLoad {
public:
    float progress() const { return done_ ? 1.0f : progress_.load(); }
    bool is_done() const { return done_; }
    bool failed() const { return failed_; }
    void set_allow_scene_activation(bool allow) { allow_ = allow; }
    const std::string& scene_name() const { return scene_name_; }

private:
    friend class Engine;
    std::string scene_name_;
    int build_index_ = -1;
    std::atomic<float> progress_{0};
    std::atomic<bool> parsed_{false};
    bool allow_ = true;
    bool done_ = false;
    bool failed_ = false;
    std::shared_ptr<SceneBlueprint> blueprint_; // written by the worker before parsed_
    std::string error_;
    std::thread worker_;
};

class RenderBackend;

// The parts of a frame, in the order they run (see the top of this file).
enum class FramePhase : std::uint8_t {
    begin_frame,
    fixed_step,
    update,
    sequences,
    late_update,
    animation,
    render,
    present,
    removals,
    scene_switch,
};
inline constexpr std::size_t frame_phase_count = 10;

// Where a system runs: a phase, and its order there (the engine's own step is
// order 0; lower runs first).
struct PhaseSlot {
    FramePhase phase;
    int order = 0;
};

// Engine-side subsystems (physics, rendering, input) hook into the frame by
// declaring their slots; the engine reads them once, when the system is made,
// so when a system is first touched does not change when it runs.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual std::span<const PhaseSlot> phases() const { return {}; }
    // Once per declared phase a frame; for fixed_step once per fixed step.
    virtual void run(FramePhase /*phase*/) {}
};

namespace detail {
std::size_t next_system_type_id();
}

// A number per system class, fixed the first time the class is asked for.
template <class T> std::size_t system_type_id() {
    static const std::size_t id = detail::next_system_type_id();
    return id;
}

struct EngineOptions {
    bool real_clock = false;
    double frame_time = 1.0 / 60.0;
    std::filesystem::path scene_dir; // empty: the game's own scenes
};

// A running sequence and what it waits for.
struct Routine {
    std::uint64_t id = 0;
    Sequence::Handle top;
    coro::coroutine_handle<> resume_point;
    Wait wait;
    Component* owner = nullptr;
    std::weak_ptr<const char> owner_alive;
    bool running = false;
    bool stopped = false;
    bool done = false;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the game runs in (one at a time).
    static Engine& current();

    // One frame, in the order docs/architecture.md gives.
    void step();
    void run_frames(int frames);
    void run_for(double seconds); // real seconds of frames

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Clock& clock() { return clock_; }
    AssetRegistry& assets() { return assets_; }
    // Callbacks from other threads; drained at the start of every frame.
    DispatchQueue& dispatch() { return dispatch_; }
    Store& store();
    void set_store(std::unique_ptr<Store> store);

    // Objects.
    GameObject* create_object(std::string name, GameObject* parent = nullptr);
    // In a given scene (the loader builds scenes that are not live yet).
    GameObject* create_object_in(Scene& scene, std::string name, GameObject* parent = nullptr);
    // A copy of the object's whole subtree with its components; references
    // that pointed inside the original point at the copy. Placed under
    // `parent` (or at the scene root), at the original's world pose.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    // Removal takes effect at the end of the frame; the caller keeps running.
    void destroy(GameObject* object);
    void destroy(Component* component);
    void dont_destroy_on_load(GameObject* object);
    GameObject* find(std::string_view path) const; // in the active and surviving scenes
    std::vector<GameObject*> find_with_tag(std::string_view tag) const; // active objects
    template <class T> std::vector<T*> find_components() const;         // live components
    template <class T> T* find_component() const {
        auto all = find_components<T>();
        return all.empty() ? nullptr : all.front();
    }
    std::vector<Component*> live_components() const;
    // Walks every object of the active and surviving scenes, depth first.
    void for_each_object(const std::function<void(GameObject&)>& visit) const;

    // Scenes.
    const std::vector<std::string>& build_list() const { return build_list_; }
    int build_index_of(std::string_view scene) const; // -1 when not in the list
    Scene& active_scene() { return *active_; }
    const Scene& active_scene() const { return *active_; }
    Scene& surviving_scene() { return *surviving_; }
    // Switches at the end of the frame. A bad or unknown scene is logged and
    // the current scene stays.
    void load_scene(std::string_view name);
    void load_scene(int build_index);
    std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name);
    std::shared_ptr<AsyncLoad> load_scene_async(int build_index);
    // Loads at once, outside the frame loop (start-up, tests). False on error.
    bool load_scene_now(std::string_view name);
    // The same from another file than the scene folder's (the editor's working copy of the
    // scene), under the scene's name, with its prefabs from the scene folder.
    bool load_scene_now(std::string_view name, const std::filesystem::path& file);
    const std::filesystem::path& scene_dir() const { return scene_dir_; }
    // The scenes this engine has parsed, kept for loading them again (any thread).
    SceneCache& scene_cache() { return *scene_cache_; }
    const std::string& last_load_error() const { return last_load_error_; }

    // Application pause and resume, as the platform reports them.
    // How far scaled time has come from the last fixed step towards the next
    // (0 to 1): where a body is drawn between its step poses.
    double fixed_step_fraction() const { return fixed_accumulator_ / Time::fixed_step; }
    void set_application_paused(bool paused);
    bool application_paused() const { return paused_; }

    // Subsystems, one per class, found by the class's own id (a base class
    // does not find a derived system). system<T>() makes it on first use.
    template <class T> T* find_system() const {
        const std::size_t id = system_type_id<T>();
        return id < systems_by_type_.size() ? static_cast<T*>(systems_by_type_[id]) : nullptr;
    }
    template <class T> T& system() {
        if (T* t = find_system<T>()) return *t;
        auto owned = std::make_unique<T>(*this);
        T* t = owned.get();
        add_system(system_type_id<T>(), std::move(owned));
        return *t;
    }

    // What draws the frame's lists in the present phase; null headless, where
    // the render system keeps them in a null back-end. Not owned.
    void set_render_backend(RenderBackend* backend) { render_backend_ = backend; }
    RenderBackend* render_backend() const { return render_backend_; }

    // Rises each time a component is added to or removed from any object: a
    // system that keeps what objects' component lists say knows when to look
    // again.
    std::uint64_t component_changes() const { return component_changes_; }

    // Sequences and delayed calls (components reach these through their own
    // start_sequence / invoke).
    SequenceHandle start_sequence(Component& owner, Sequence sequence);
    void stop_sequence(Component& owner, SequenceHandle handle);
    void stop_sequences(Component& owner);
    void invoke(Component& owner, std::string_view operation, double seconds);
    void cancel_invoke(Component& owner, std::string_view operation); // empty: all
    bool is_invoking(const Component& owner, std::string_view operation) const;
    std::size_t running_sequences() const;

    // Used by GameObject and Component.
    MovedObjects& moved_objects() { return moved_objects_; }
    void activation_changed(GameObject& object, bool active);
    void component_enabled_changed(Component& component);
    void attach(Component& component);
    void forget(Component& component);

private:
    struct DelayedCall {
        Component* owner;
        std::weak_ptr<const char> alive;
        std::string operation;
        double due;
        std::uint64_t order;
    };
    struct PendingLoad {
        std::string name;
        int build_index;
    };

    struct PhaseEntry {
        EngineSystem* system;
        int order;
    };
    void add_system(std::size_t type_id, std::unique_ptr<EngineSystem> system);
    void run_systems(FramePhase phase, bool before_engine_step);
    void run_phase(FramePhase phase);
    void run_fixed_steps();
    void run_starts();
    void run_list(int list);
    void run_routines();
    void run_delayed_calls();
    void process_destroys();
    void process_scene_change();
    void switch_to(std::shared_ptr<SceneBlueprint> blueprint, const std::string& name,
                   int build_index);
    void join_lists(Component& c);
    void enable_component(Component& c);
    void disable_component(Component& c);
    void remove_from_lists(Component& c);
    void resume(Routine& routine);
    bool wait_over(const Routine& routine) const;
    void destroy_batch(std::vector<Ref<GameObject>>& objects);
    void destroy_callbacks(GameObject& object);
    void destroy_component_now(Component& c);
    void read_build_list();
    std::string scene_file(std::string_view name) const;

    // First, so that it outlasts every object, wherever the objects are held.
    MovedObjects moved_objects_;
    EngineOptions options_;
    Clock clock_;
    Time time_;
    AssetRegistry assets_;
    DispatchQueue dispatch_;
    std::unique_ptr<Store> store_;
    std::filesystem::path scene_dir_;
    std::shared_ptr<SceneCache> scene_cache_; // shared with the loads still parsing
    std::vector<std::string> build_list_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> surviving_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systems_by_type_;
    std::vector<PhaseEntry> phase_systems_[frame_phase_count];
    RenderBackend* render_backend_ = nullptr;

    std::vector<Component*> lists_[3]; // update, late update, fixed update
    std::size_t holes_[3] = {0, 0, 0};
    std::vector<Ref<Component>> pending_start_;
    std::vector<Ref<Component>> starting_; // the batch run_starts works through
    std::vector<Ref<GameObject>> destroy_objects_;
    std::vector<Ref<Component>> destroy_components_;

    std::vector<std::unique_ptr<Routine>> routines_;
    // Entries of ended sequences, for the next ones started.
    std::vector<std::unique_ptr<Routine>> spare_routines_;
    static constexpr std::size_t max_spare_routines = 256;
    std::uint64_t next_routine_id_ = 1;
    Routine* current_routine_ = nullptr;
    std::vector<DelayedCall> delayed_;
    std::uint64_t next_call_order_ = 0;
    std::uint64_t component_changes_ = 0;

    std::unique_ptr<PendingLoad> pending_load_;
    std::vector<std::shared_ptr<AsyncLoad>> async_loads_;
    std::string last_load_error_;

    double fixed_accumulator_ = 0;
    bool paused_ = false;
    bool shutting_down_ = false;
};

template <class T> std::vector<T*> Engine::find_components() const {
    std::vector<T*> out;
    for_each_object([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return;
        for (const auto& c : o.components())
            if (auto* t = component_cast<T>(c.get()); t && c->is_active_and_enabled())
                out.push_back(t);
    });
    return out;
}

} // namespace furrow
