/*
 * Drives the run frame by frame: each step goes through the phases in order, moving time on,
 * calling component hooks, resuming sequences, making delayed calls, removing objects and changing
 * scenes, with registered systems run around the engine's own work. A component joins the
 * per-frame lists once it has started and leaves them when disabled, so the passes over them check
 * no state. Asking for a removal only marks and queues; callbacks and deletion follow in the
 * removals phase or at a scene change. A new scene is parsed and built before it is live, so a
 * failed load leaves the old one standing.
 */
#include "platform/core/engine.h"

#include "platform/core/scene_loader.h"
#include "platform/store/store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>

#ifndef FURROW_SCENE_DIR
#define FURROW_SCENE_DIR "scenes"
#endif

namespace furrow {
namespace {

// Set by the constructor and again by each step, so with several engines alive the one last made
// or stepped is current.
Engine* current_engine = nullptr;

// These values index lists_, holes_, list_hook and each component's list_index_, so the four must
// keep the same order.
enum List { update_list = 0, late_update_list = 1, fixed_update_list = 2 };
constexpr unsigned list_hook[3] = {hook_update, hook_late_update, hook_fixed_update};

// Times are compared with a little slack so that 300 frames of 1/60 s make
// exactly 5 seconds.
constexpr double time_slack = 1e-6;

} // namespace

Scene::~Scene() {
    // Children and components first, so nothing looks at a half-gone scene.
    roots_.clear();
}

// A table that is missing or not a list reads as an empty one. The fallback is static because a
// reference to it is returned.
const FieldValue::List& Scene::table() const {
    static const FieldValue::List none;
    const auto* rows = table_.as<FieldValue::List>();
    return rows ? *rows : none;
}

// Leading slashes are dropped, then the first name picks a root and the rest goes to find_child:
// "/Field/Row/Plant" looks in root "Field" for "Row/Plant". When two roots share a name and the
// first lacks the child, the search goes on to the second. An empty path or "/" finds nothing.
GameObject* Scene::find(std::string_view path) const {
    while (path.starts_with('/'))
        path.remove_prefix(1);
    if (path.empty()) return nullptr;
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->name() != first || root->is_destroying()) continue;
        if (slash == std::string_view::npos) return root.get();
        if (GameObject* o = root->find_child(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      clock_(options_.real_clock ? Clock::real_clock() : Clock::virtual_clock(options_.frame_time)),
      scene_dir_(options_.scene_dir.empty() ? std::filesystem::path(FURROW_SCENE_DIR)
                                            : options_.scene_dir),
      scene_cache_(std::make_shared<SceneCache>()) {
    // Both built-in scenes are live from the start, so objects made before the first load get
    // their callbacks at once. Neither comes from the build list, hence index -1.
    active_ = std::make_unique<Scene>(*this, "", -1);
    active_->live_ = true;
    surviving_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
    surviving_->live_ = true;
    read_build_list();
    assets_.load_catalogue(scene_dir_ / "assets.json");
    current_engine = this;
}

// The order matters. Workers write through a plain pointer into their AsyncLoad, so they are
// joined before the loads go. Sequence frames are destroyed while the objects their locals may
// refer to still stand, and the scenes go before the systems. The flag set first makes forget()
// return at once, as the lists it would tidy are being torn down too.
Engine::~Engine() {
    shutting_down_ = true;
    for (auto& load : async_loads_)
        if (load->worker_.joinable()) load->worker_.join();
    for (auto& r : routines_)
        if (r->top) r->top.destroy();
    routines_.clear();
    active_.reset();
    surviving_.reset();
    // Last made goes first; a system gone is no longer found.
    while (!systems_.empty()) {
        // Taken out of the list, the type table and the phase lists before it is deleted, so a
        // lookup made from its destructor finds null and not a half-destroyed system.
        std::unique_ptr<EngineSystem> last = std::move(systems_.back());
        systems_.pop_back();
        std::replace(systems_by_type_.begin(), systems_by_type_.end(), last.get(),
                     static_cast<EngineSystem*>(nullptr));
        for (auto& list : phase_systems_)
            std::erase_if(list, [&](const PhaseEntry& e) { return e.system == last.get(); });
        last.reset();
    }
    if (current_engine == this) current_engine = nullptr;
}

// Needs a living engine: the pointer is null before the first is made and after the current one is
// destroyed.
Engine& Engine::current() {
    return *current_engine;
}

// Made on first use when set_store() has supplied none. A later set_store() deletes the store held
// here, so don't keep the reference across one.
Store& Engine::store() {
    if (!store_) store_ = std::make_unique<Store>(":memory:");
    return *store_;
}

void Engine::set_store(std::unique_ptr<Store> store) {
    store_ = std::move(store);
}

// A missing file leaves the build list empty without an error. In a malformed one, names read
// before the bad entry stay in the list.
void Engine::read_build_list() {
    std::ifstream in(scene_dir_ / "build.json");
    if (!in) return;
    try {
        const auto list = nlohmann::json::parse(in);
        for (const auto& name : list)
            build_list_.push_back(name.get<std::string>());
    } catch (const nlohmann::json::exception& e) {
        log_error("build.json: " + std::string(e.what()));
    }
}

// A scene's build index is its place in the build list; a name listed twice gives the first place.
int Engine::build_index_of(std::string_view scene) const {
    auto it = std::find(build_list_.begin(), build_list_.end(), scene);
    return it == build_list_.end() ? -1 : static_cast<int>(it - build_list_.begin());
}

std::string Engine::scene_file(std::string_view name) const {
    return (scene_dir_ / (std::string(name) + ".json")).string();
}

// ---------------------------------------------------------------- the frame

void Engine::step() {
    // Set again on each step so that code running in this frame gets this engine from current(),
    // even when another was made or stepped since.
    current_engine = this;
    for (std::size_t p = 0; p < frame_phase_count; ++p)
        run_phase(static_cast<FramePhase>(p));
}

// In each phase the systems with a negative order run first, then the engine's own work, then the
// other systems.
void Engine::run_phase(FramePhase phase) {
    if (phase == FramePhase::fixed_step) {
        run_fixed_steps(); // the systems run inside each step
        return;
    }
    run_systems(phase, true);
    switch (phase) {
    case FramePhase::begin_frame: {
        // Real time takes the frame time as it is; scaled time and the fixed-step store take it
        // times the time scale. A 0.02 s frame at scale 0.5 adds 0.02 s real and 0.01 s scaled,
        // and scale 0 halts scaled waits and fixed steps while real time goes on.
        const double dt = clock_.next_frame_time();
        time_.frame_count_ += 1;
        time_.real_delta_ = static_cast<float>(dt);
        time_.scaled_delta_ = static_cast<float>(dt * time_.time_scale_);
        time_.real_time_ += dt;
        time_.scaled_time_ += dt * time_.time_scale_;
        fixed_accumulator_ += dt * time_.time_scale_;
        // Headless runs wait for the other threads' expected results (a fetch, a
        // simulated ad), so they arrive in the same frame on every run. A result
        // that never comes holds a frame back for at most a minute.
        if (clock_.is_virtual() && dispatch_.expected() > 0 && !dispatch_.wait_for_expected(60))
            log_error("a result expected from another thread did not come within 60 s");
        // Drained after the clock has moved, so posted tasks see this frame's time and count.
        dispatch_.drain();
        break;
    }
    case FramePhase::update:
        // Before the update pass, so a component started now gets its first Update in the same
        // frame.
        run_starts();
        run_list(update_list);
        break;
    case FramePhase::sequences:
        run_routines();
        run_delayed_calls();
        break;
    case FramePhase::late_update:
        run_list(late_update_list);
        break;
    case FramePhase::removals:
        process_destroys();
        break;
    case FramePhase::scene_switch:
        process_scene_change();
        break;
    case FramePhase::fixed_step:
    case FramePhase::animation:
    case FramePhase::render:
    case FramePhase::present:
        break;
    }
    run_systems(phase, false);
}

// Ids count up from 0 without gaps, which lets add_system() use them as plain indices into
// systems_by_type_.
std::size_t detail::next_system_type_id() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// systems_ owns the system; the type table and the phase lists hold plain pointers, which the
// engine's destructor clears first. A system may ask for several phases, or several orders in one
// phase, and gets an entry for each.
void Engine::add_system(std::size_t type_id, std::unique_ptr<EngineSystem> system) {
    EngineSystem* raw = system.get();
    if (systems_by_type_.size() <= type_id) systems_by_type_.resize(type_id + 1, nullptr);
    systems_by_type_[type_id] = raw;
    systems_.push_back(std::move(system));
    for (const PhaseSlot& slot : raw->phases()) {
        auto& list = phase_systems_[static_cast<std::size_t>(slot.phase)];
        const PhaseEntry entry{raw, slot.order};
        // Sorted by order, then by registration.
        auto at = std::upper_bound(
            list.begin(), list.end(), entry,
            [](const PhaseEntry& a, const PhaseEntry& b) { return a.order < b.order; });
        list.insert(at, entry);
    }
}

void Engine::run_systems(FramePhase phase, bool before_engine_step) {
    auto& list = phase_systems_[static_cast<std::size_t>(phase)];
    // A system made while another runs is inserted into this list; the walk
    // goes by index and finds its place again when the list grew.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A copy, because a system added during run() can make the list reallocate, which would
        // leave a reference dangling.
        const PhaseEntry entry = list[i];
        // The sign of the order picks the half: with orders -10, 0 and 5, the first call runs -10
        // and the second runs 0 and 5.
        if ((entry.order < 0) != before_engine_step) continue;
        const std::size_t size_before = list.size();
        entry.system->run(phase);
        // If the running entry stood at index 2 and a new one went in before it, it is now at 3,
        // and going on from 2 would run it twice. A system inserted further on is still reached in
        // this walk.
        if (list.size() != size_before) {
            for (std::size_t j = 0; j < list.size(); ++j)
                if (list[j].system == entry.system && list[j].order == entry.order) {
                    i = j;
                    break;
                }
        }
    }
}

void Engine::run_frames(int frames) {
    for (int i = 0; i < frames; ++i)
        step();
}

// Runs whole frames until enough real time has passed, whatever the time scale: with frames of
// 1/60 s, 0.05 s takes 3 frames and 0.06 s takes 4. Zero or negative seconds run none.
void Engine::run_for(double seconds) {
    const double end = time_.real_time_ + seconds - time_slack;
    while (time_.real_time_ < end)
        step();
}

// Spends the stored scaled time in equal steps and keeps the rest for later frames. If a step were
// 0.02 s, 0.05 s stored would give two steps and leave 0.01 s.
void Engine::run_fixed_steps() {
    // A long frame catches up at most this many steps, as a slow device would.
    constexpr int max_steps = 16;
    int steps = 0;
    // The slack lets a sum that falls a rounding error short still count as a full step; the store
    // may then end a hair below zero, which the next frame makes up.
    while (fixed_accumulator_ + time_slack >= Time::fixed_step && steps < max_steps) {
        fixed_accumulator_ -= Time::fixed_step;
        ++steps;
        time_.in_fixed_step_ = true;
        run_systems(FramePhase::fixed_step, true);
        run_list(fixed_update_list);
        run_systems(FramePhase::fixed_step, false);
        time_.in_fixed_step_ = false;
    }
    // At the cap the time still owed is dropped. Kept, it would pile up over slow frames and hold
    // each later one at the full number of steps.
    if (steps == max_steps) fixed_accumulator_ = 0;
}

// Runs until no start is pending: a component enabled by another's Start is queued in
// pending_start_ and starts in this same frame. Swapping first also means the list being walked
// doesn't grow under the loop.
void Engine::run_starts() {
    // The two lists trade places, so both keep their room from frame to frame.
    while (!pending_start_.empty()) {
        starting_.swap(pending_start_);
        for (auto& ref : starting_) {
            Component* c = ref.get();
            // An entry can be stale: the component was deleted, was disabled before its turn, or
            // was switched off and on and so queued twice. One disabled before its Start is queued
            // again when next enabled.
            if (!c || !c->live_ || c->started_) continue;
            // Set before the call, so a component that switches itself off and on inside Start
            // goes to the per-frame lists and not back into the start queue.
            c->started_ = true;
            c->Start();
            // Start may have disabled the component, which then joins the lists when it is enabled
            // again.
            if (c->live_) join_lists(*c);
        }
        starting_.clear();
    }
}

// The length is taken before the pass, so components that join during it are first called in the
// next pass. Entries are reached by index because joining can reallocate the list, and a null
// entry is a component switched off since the last compaction.
void Engine::run_list(int list) {
    auto& components = lists_[list];
    const std::size_t n = components.size();
    switch (list) {
    case update_list:
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = components[i]) c->Update();
        break;
    case late_update_list:
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = components[i]) c->LateUpdate();
        break;
    default:
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = components[i]) c->FixedUpdate();
        break;
    }
    if (holes_[list] == 0) return;
    // Close the gaps left by components switched off during the pass.
    std::size_t out = 0;
    // Done after the pass, since moving entries during it would make the loop skip some. Each
    // moved component must learn its new place: in [A, null, C], C goes to 1 and its list_index_
    // from 2 to 1, or a later removal would clear the wrong entry.
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!components[i]) continue;
        components[i]->list_index_[list] = static_cast<int>(out);
        components[out++] = components[i];
    }
    components.resize(out);
    holes_[list] = 0;
}

// ---------------------------------------------------------------- objects

GameObject* Engine::create_object(std::string name, GameObject* parent) {
    // A child goes into its parent's scene, a root into the active scene.
    return create_object_in(parent && parent->scene() ? *parent->scene() : *active_,
                            std::move(name), parent);
}

// The parent's child list, or the scene's root list when there is no parent, owns the object; the
// pointer returned does not. No callback is due here, as the object has no components yet.
GameObject* Engine::create_object_in(Scene& scene, std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* object = owned.get();
    object->scene_ = &scene;
    object->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(owned));
    else
        scene.roots_.push_back(std::move(owned));
    return object;
}

void Engine::attach(Component& c) {
    ++component_changes_; // just added to its object
    GameObject& o = *c.object_;
    // In a scene that isn't live, or on an inactive object, the component stays asleep;
    // activation_changed() wakes it later. Scene building and copying rely on this.
    if (!o.scene_ || !o.scene_->live_ || !o.active_in_hierarchy()) return;
    c.awoken_ = true;
    c.Awake();
    // Everything is checked again because Awake may have disabled or destroyed the component,
    // switched its object off, or already led to its being enabled.
    if (c.enabled_ && !c.destroying_ && o.active_in_hierarchy() && !c.live_) enable_component(c);
}

// Carries a change of activity down the tree, an object's own components before its children.
// Switching on does nothing while a parent is still off, since the object isn't active yet.
void Engine::activation_changed(GameObject& object, bool active) {
    if (active && !object.active_in_hierarchy()) return;
    // Walked by index, with the size read each time, as a callback may add components to this
    // object.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.destroying_) continue;
        if (active) {
            if (!object.active_in_hierarchy()) return; // switched off again by a callback
            if (!c.awoken_) {
                c.awoken_ = true;
                c.Awake();
            }
            if (c.enabled_ && !c.live_ && !c.destroying_ && object.active_in_hierarchy())
                enable_component(c);
        } else {
            // Sequences stop even on a component that isn't live: disabling a component alone
            // leaves its sequences running, but switching off its object ends them.
            if (c.live_) disable_component(c);
            if (c.routines_) stop_sequences(c);
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        GameObject& child = *object.children_[i];
        // A child that is itself switched off was not active before and is not now, so its subtree
        // is left alone.
        if (child.active_self_) activation_changed(child, active);
    }
}

// On an inactive object or in a scene not yet live only the flag counts for now;
// activation_changed() reads it when the object wakes.
void Engine::component_enabled_changed(Component& c) {
    GameObject& o = *c.object_;
    if (!o.scene_ || !o.scene_->live_ || !o.active_in_hierarchy() || c.destroying_) return;
    if (c.enabled_ && !c.live_) {
        // The component can be enabled by another's callback before the activation walk has
        // reached it, so Awake is given here to keep it ahead of OnEnable.
        if (!c.awoken_) {
            c.awoken_ = true;
            c.Awake();
        }
        if (c.enabled_ && !c.live_) enable_component(c);
    } else if (!c.enabled_ && c.live_) {
        disable_component(c);
    }
}

// A component joins the per-frame lists once it has started, so the passes
// over them need not look at each one's state (which would cost a second
// cache line per component).
void Engine::join_lists(Component& c) {
    // The index check keeps a component from being listed twice, which would otherwise happen when
    // it was switched off and on inside its own Start: enabling lists it, then run_starts() comes
    // here again.
    for (int l = 0; l < 3; ++l)
        if ((c.type_->hooks & list_hook[l]) && c.list_index_[l] < 0) {
            c.list_index_[l] = static_cast<int>(lists_[l].size());
            lists_[l].push_back(&c);
        }
}

// The state is complete before OnEnable runs, so a callback that disables the component again
// finds it live and listed or queued, and undoes that in the usual way.
void Engine::enable_component(Component& c) {
    c.live_ = true;
    if (c.started_)
        join_lists(c);
    else
        pending_start_.emplace_back(&c);
    c.OnEnable();
}

// Marked and unlisted before OnDisable, so the callback sees the component as no longer live and
// cannot disable it a second time.
void Engine::disable_component(Component& c) {
    c.live_ = false;
    remove_from_lists(c);
    c.OnDisable();
}

// The entry is nulled, not erased, so a pass under way keeps its place and the other components'
// stored indices stay right. The cost doesn't grow with the list; run_list() closes the gap.
void Engine::remove_from_lists(Component& c) {
    for (int l = 0; l < 3; ++l) {
        const int i = c.list_index_[l];
        if (i < 0) continue;
        lists_[l][static_cast<std::size_t>(i)] = nullptr;
        ++holes_[l];
        c.list_index_[l] = -1;
    }
}

// Drops the plain pointers to the component in the per-frame lists and delayed calls, and stops
// its sequences. The start queue needs no care, as it holds a Ref that run_starts() checks.
void Engine::forget(Component& c) {
    if (shutting_down_) return;
    remove_from_lists(c);
    if (c.routines_) stop_sequences(c);
    std::erase_if(delayed_, [&](const DelayedCall& d) { return d.owner == &c; });
}

// Null or a second request does nothing. The queue holds a Ref because the object may already have
// gone with its parent or its scene when the queue is worked through.
void Engine::destroy(GameObject* object) {
    if (!object || object->destroying_) return;
    object->destroying_ = true;
    destroy_objects_.emplace_back(object);
}

void Engine::destroy(Component* component) {
    if (!component || component->destroying_) return;
    component->destroying_ = true;
    destroy_components_.emplace_back(component);
}

// Runs the farewell callbacks, parents before children, and deletes nothing, so the tree is still
// whole while they run.
void Engine::destroy_callbacks(GameObject& object) {
    object.destroying_ = true;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.live_) disable_component(c);
        if (c.routines_) stop_sequences(c);
        // Only a component that had its Awake gets OnDestroy. Clearing the flag first means a
        // second walk, as when a parent and its child are both queued, doesn't repeat it.
        if (c.awoken_) {
            c.awoken_ = false;
            c.OnDestroy();
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i)
        destroy_callbacks(*object.children_[i]);
}

void Engine::destroy_batch(std::vector<Ref<GameObject>>& objects) {
    // The callbacks in order first; then each list that held one of them is
    // compacted once, so a thousand roots going together cost a thousand, not
    // a thousand times the list.
    std::vector<GameObject*> going;
    going.reserve(objects.size());
    for (auto& ref : objects)
        if (GameObject* o = ref.get(); o && !o->removing_) {
            destroy_callbacks(*o);
            o->removing_ = true;
            going.push_back(o);
        }
    // One inside another that goes too goes with it, as part of its tree.
    auto inside_going = [](const GameObject& o) {
        for (const GameObject* up = o.parent_; up; up = up->parent_)
            if (up->removing_) return true;
        return false;
    };
    std::vector<std::pair<GameObject*, std::size_t>> order; // by address: where in `going`
    std::vector<std::vector<std::unique_ptr<GameObject>>*> lists;
    order.reserve(going.size());
    lists.reserve(going.size());
    for (std::size_t i = 0; i < going.size(); ++i) {
        GameObject* o = going[i];
        if (inside_going(*o)) continue;
        order.emplace_back(o, i);
        if (o->parent_)
            lists.push_back(&o->parent_->children_);
        else if (o->scene_)
            lists.push_back(&o->scene_->roots_);
    }
    std::sort(order.begin(), order.end());
    std::sort(lists.begin(), lists.end());
    // Many objects may leave the same list, so duplicates are dropped and each list is compacted
    // once.
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::vector<std::pair<std::size_t, std::unique_ptr<GameObject>>> doomed;
    doomed.reserve(order.size());
    for (auto* list : lists) {
        // The entries that stay slide down and keep their order: from [A, x, C], C moves to place
        // 1 and the list shrinks to 2.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list->size(); ++i) {
            auto& entry = (*list)[i];
            if (entry->removing_) {
                // The pairs are sorted by address, then index, and 0 is the lowest index, so this
                // search lands on the object's own pair and gives its place in the queue.
                const auto at =
                    std::lower_bound(order.begin(), order.end(),
                                     std::pair<GameObject*, std::size_t>(entry.get(), 0));
                doomed.emplace_back(at->second, std::move(entry));
            } else {
                (*list)[kept++] = std::move(entry);
            }
        }
        list->resize(kept);
    }
    // Deleted after they have left their lists, in the order they were destroyed.
    std::sort(doomed.begin(), doomed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, owned] : doomed)
        owned.reset();
}

// The callbacks run while the component is still in its object's list. They can change that list,
// so the component is looked up only afterwards.
void Engine::destroy_component_now(Component& c) {
    if (c.live_) disable_component(c);
    if (c.routines_) stop_sequences(c);
    if (c.awoken_) {
        c.awoken_ = false;
        c.OnDestroy();
    }
    auto& list = c.object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it == list.end()) return;
    // Taken out before the erase, so its destructor runs as this function returns, when the
    // object's list is already in order.
    auto owned = std::move(*it);
    list.erase(it);
    ++component_changes_;
}

// Callbacks may ask for further removals, so this repeats until both queues stay empty. Each queue
// is moved to a local first, and new requests go to a fresh one and not into the list being
// walked.
void Engine::process_destroys() {
    while (!destroy_objects_.empty() || !destroy_components_.empty()) {
        auto objects = std::move(destroy_objects_);
        destroy_objects_.clear();
        destroy_batch(objects);
        auto components = std::move(destroy_components_);
        destroy_components_.clear();
        for (auto& ref : components)
            if (Component* c = ref.get()) destroy_component_now(*c);
    }
    // Sequences that ended or were stopped let go of their frames now; their
    // entries are kept for the next sequences started.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        std::unique_ptr<Routine>& r = routines_[i];
        // A frame that is executing must not be destroyed. That happens when a sequence calls
        // load_scene_now(), which reaches this point from inside it.
        if (r->running || (!r->done && !r->stopped)) {
            if (kept != i) routines_[kept] = std::move(r);
            ++kept;
            continue;
        }
        // Stopping only sets a flag; the coroutine frame and its locals are freed here.
        if (r->top) r->top.destroy();
        *r = Routine{};
        if (spare_routines_.size() < max_spare_routines) spare_routines_.push_back(std::move(r));
    }
    routines_.resize(kept);
}

// Moves the whole tree by its root, whichever object in it is given, because only roots are listed
// in a scene. No callback runs, and a tree already in the surviving scene stays put.
void Engine::dont_destroy_on_load(GameObject* object) {
    if (!object) return;
    GameObject* root = object->root();
    if (root->scene_ == surviving_.get() || !root->scene_) return;
    auto& list = root->scene_->roots_;
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == root; });
    if (it == list.end()) return;
    surviving_->roots_.push_back(std::move(*it));
    list.erase(it);
    root->set_scene_recursive(surviving_.get());
}

// Parents come before children and the active scene before the surviving one. Inactive objects are
// visited too, but one marked for removal is passed over with everything below it.
void Engine::for_each_object(const std::function<void(GameObject&)>& visit) const {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (o.destroying_) return;
        visit(o);
        for (std::size_t i = 0; i < o.children_.size(); ++i)
            walk(*o.children_[i]);
    };
    for (const Scene* scene : {active_.get(), surviving_.get()})
        for (std::size_t i = 0; i < scene->roots_.size(); ++i)
            walk(*scene->roots_[i]);
}

// The active scene wins when both scenes have an object at the path.
GameObject* Engine::find(std::string_view path) const {
    if (GameObject* o = active_->find(path)) return o;
    return surviving_->find(path);
}

std::vector<GameObject*> Engine::find_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for_each_object([&](GameObject& o) {
        if (o.tag() == tag && o.active_in_hierarchy()) out.push_back(&o);
    });
    return out;
}

std::vector<Component*> Engine::live_components() const {
    std::vector<Component*> out;
    for_each_object([&](GameObject& o) {
        for (const auto& c : o.components_)
            if (c->live_) out.push_back(c.get());
    });
    return out;
}

// ---------------------------------------------------------------- copies

namespace {

struct CopyResolver : Resolver {
    AssetRegistry* registry;
    GameObject* find_object(std::string_view) const override { return nullptr; }
    AssetRegistry* assets() const override { return registry; }
};

// A pointer to something inside the copied tree is turned to its copy; others stay. A turret's
// link to its own barrel leads to the new barrel, its link to the player still to the same player.
// Lists and maps are searched at every depth.
void remap(FieldValue& value, const std::map<const Object*, Object*>& map) {
    if (auto* list = std::get_if<FieldValue::List>(&value.data)) {
        for (FieldValue& v : *list)
            remap(v, map);
    } else if (auto* members = std::get_if<FieldValue::Map>(&value.data)) {
        for (auto& m : *members)
            remap(m.value, map);
    } else if (auto* object = std::get_if<Object*>(&value.data)) {
        if (auto it = map.find(*object); it != map.end()) *object = it->second;
    }
}

} // namespace

GameObject* Engine::instantiate(const GameObject& original, GameObject* parent) {
    // Build the copy in a scene that is not live, so no callback runs before
    // every field is copied; then hand it to its place and switch it on.
    Scene staging(*this, "", -1);
    std::map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    // First pass: makes the objects and components and records each original with its copy. Fields
    // wait for the second pass, when the map is complete, as a component may point to one that
    // comes later in the tree.
    std::function<GameObject*(const GameObject&, GameObject*)> clone = [&](const GameObject& src,
                                                                           GameObject* into) {
        GameObject* copy = create_object_in(staging, src.name(), into);
        copy->tag_ = src.tag_;
        copy->layer_ = src.layer_;
        copy->active_self_ = src.active_self_;
        copy->local_position_ = src.local_position_;
        copy->local_rotation_ = src.local_rotation_;
        copy->local_scale_ = src.local_scale_;
        map[&src] = copy;
        for (const auto& c : src.components_) {
            if (c->destroying_) continue;
            // The staging scene isn't live, so attach() leaves the component asleep.
            Component* cc = copy->add_component(*c->type_);
            if (!cc) continue;
            cc->enabled_ = c->enabled_;
            map[c.get()] = cc;
            pairs.emplace_back(c.get(), cc);
        }
        for (const auto& child : src.children_)
            if (!child->destroying_) clone(*child, copy);
        return copy;
    };
    GameObject* copy = clone(original, nullptr);

    CopyResolver resolver;
    resolver.registry = &assets_;
    for (auto& [src, dst] : pairs) {
        Declaration from(const_cast<Component&>(*src));
        const_cast<Component*>(src)->declare(from);
        Declaration to(*dst);
        dst->declare(to);
        // Both sides are declared by the same class, so field i of one matches field i of the
        // other; the double bound covers a declaration that yields fewer fields on one side.
        for (std::size_t i = 0; i < from.fields().size() && i < to.fields().size(); ++i) {
            if (from.fields()[i].shared) continue;
            FieldValue value = from.fields()[i].access->read();
            remap(value, map);
            to.fields()[i].access->assign(value, resolver);
        }
    }

    // Taken out of staging before that local scene ends, which would otherwise delete the copy
    // with it.
    auto owned = std::move(staging.roots_.front());
    staging.roots_.clear();
    Scene& target = parent && parent->scene_ ? *parent->scene_ : *active_;
    owned->parent_ = parent;
    owned->forget_world(); // worked out, if at all, while it stood alone in staging
    if (parent)
        parent->children_.push_back(std::move(owned));
    else
        target.roots_.push_back(std::move(owned));
    copy->set_scene_recursive(&target);
    // In a target scene that isn't live yet, the copy stays asleep until that scene is switched
    // on.
    if (target.live_ && copy->active_in_hierarchy()) activation_changed(*copy, true);
    return copy;
}

GameObject* Engine::instantiate(const GameObject& original, Vec3 position, Quat rotation,
                                GameObject* parent) {
    // Place before switching on, so Awake sees the final pose.
    Vec3 saved_position = original.local_position_;
    Quat saved_rotation = original.local_rotation_;
    GameObject& src = const_cast<GameObject&>(original);
    // The pose is given in world space but stored relative to the parent. With an unrotated,
    // unscaled parent at (10, 0, 0), position (12, 0, 0) becomes local (2, 0, 0); without a parent
    // the two are the same.
    const Mat4 to_local = parent ? parent->world_to_local() : Mat4::identity();
    // The pose is lent to the original so that the plain copy picks it up, and is put back
    // afterwards. Each change is followed by forget_world() so no world pose worked out from the
    // other values remains. The scale is the original's own.
    src.local_position_ = to_local.multiply_point(position);
    src.local_rotation_ =
        parent ? (parent->rotation().inverse() * rotation).normalized() : rotation;
    src.forget_world();
    GameObject* copy = instantiate(original, parent);
    src.local_position_ = saved_position;
    src.local_rotation_ = saved_rotation;
    src.forget_world();
    return copy;
}

// ---------------------------------------------------------------- sequences

SequenceHandle Engine::start_sequence(Component& owner, Sequence sequence) {
    // From here this function owns the coroutine frame, so a path that doesn't hand it to a
    // Routine must destroy it.
    Sequence::Handle h = sequence.release();
    if (!h) return {};
    if (!owner.object_->active_in_hierarchy() || owner.destroying_) {
        log_error("sequence not started: " + owner.object_->path() + " is inactive");
        h.destroy();
        return {};
    }
    if (spare_routines_.empty()) // a few at once, as the sequences' frames are made
        for (int i = 0; i < 8; ++i)
            spare_routines_.push_back(std::make_unique<Routine>());
    std::unique_ptr<Routine> routine = std::move(spare_routines_.back());
    spare_routines_.pop_back();
    Routine* r = routine.get();
    r->id = next_routine_id_++;
    r->top = h;
    r->resume_point = h;
    r->owner = &owner;
    // The owner pointer alone can't tell whether the component still exists; this token expires
    // with it and is checked before the pointer is followed.
    r->owner_alive = owner.liveness();
    h.promise().routine = r;
    // Counted before the first resume, since a sequence with no wait finishes inside it and is
    // counted off there.
    owner.routines_ += 1;
    routines_.push_back(std::move(routine));
    // Runs up to the first wait before the handle is returned, so the handle may name a sequence
    // that is already over.
    resume(*r);
    return {r->id};
}

// Sequences can start others, so the one that was current is put back afterwards. The old wait is
// cleared before resuming so that it can't be taken for the next one.
void Engine::resume(Routine& r) {
    Routine* previous = current_routine_;
    current_routine_ = &r;
    r.running = true;
    r.wait = {};
    r.resume_point.resume();
    r.running = false;
    current_routine_ = previous;
    // The owner may have been deleted while the sequence ran, hence the token. The count may
    // already be 0 if the sequence stopped all of its owner's sequences and then ended.
    if (r.done && r.owner && !r.owner_alive.expired() && r.owner->routines_ > 0)
        r.owner->routines_ -= 1;
}

bool Engine::wait_over(const Routine& r) const {
    // Every wait lasts into a later frame than the one it began in.
    if (time_.frame_count_ <= r.wait.frame) return false;
    switch (r.wait.kind) {
    case Wait::Kind::none:
    case Wait::Kind::frame:
        return true;
    case Wait::Kind::scaled:
        return time_.scaled_time_ + time_slack >= r.wait.until;
    case Wait::Kind::real:
        return time_.real_time_ + time_slack >= r.wait.until;
    case Wait::Kind::load:
        return !r.wait.load || r.wait.load->is_done();
    }
    return true;
}

void Engine::run_routines() {
    // Sequences started during this pass have already run to their first wait, so they are left
    // for the next frame. They can make the vector grow, which is why it is walked by index.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Routine& r = *routines_[i];
        if (r.done || r.stopped || r.running) continue;
        if (r.owner_alive.expired()) {
            r.stopped = true;
            continue;
        }
        if (wait_over(r)) resume(r);
    }
}

// Only marks them: the caller may be one of these sequences, still running. process_destroys()
// frees the frames.
void Engine::stop_sequences(Component& owner) {
    for (auto& r : routines_)
        if (r->owner == &owner && !r->done && !r->stopped) r->stopped = true;
    owner.routines_ = 0;
}

// A handle works only through the component that started the sequence; one from another component
// is ignored.
void Engine::stop_sequence(Component& owner, SequenceHandle handle) {
    for (auto& r : routines_)
        if (r->id == handle.id && r->owner == &owner && !r->done && !r->stopped) {
            r->stopped = true;
            if (owner.routines_ > 0) owner.routines_ -= 1;
        }
}

std::size_t Engine::running_sequences() const {
    return static_cast<std::size_t>(std::count_if(
        routines_.begin(), routines_.end(), [](const auto& r) { return !r->done && !r->stopped; }));
}

// ---------------------------------------------------------------- delayed calls

void Engine::invoke(Component& owner, std::string_view operation, double seconds) {
    Declaration d(owner);
    owner.declare(d);
    // Checked now, so a misspelt name is reported by the call that used it and not seconds later.
    if (!d.find_operation(operation)) {
        log_error("delayed call of unknown operation " + owner.class_name() + "." +
                  std::string(operation));
        return;
    }
    // Due in scaled time, so a time scale of 0 holds it back. The order number settles ties
    // between calls due at the same moment.
    delayed_.push_back({&owner, owner.liveness(), std::string(operation),
                        time_.scaled_time_ + seconds, next_call_order_++});
}

// An empty operation name matches each of the owner's calls; is_invoking() reads it the same way.
void Engine::cancel_invoke(Component& owner, std::string_view operation) {
    std::erase_if(delayed_, [&](const DelayedCall& d) {
        return d.owner == &owner && (operation.empty() || d.operation == operation);
    });
}

bool Engine::is_invoking(const Component& owner, std::string_view operation) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
        return d.owner == &owner && (operation.empty() || d.operation == operation);
    });
}

void Engine::run_delayed_calls() {
    // Calls made due during this pass wait for the next frame.
    const std::uint64_t pass_end = next_call_order_;
    for (;;) {
        auto due = delayed_.end();
        // Picks the earliest call due, then the one made first: a call due at 1.5 s with order 9
        // goes before one due at 2.0 s with order 7. The list is searched afresh each time because
        // the call just made may have added or cancelled others.
        for (auto it = delayed_.begin(); it != delayed_.end(); ++it) {
            if (it->order >= pass_end || it->due > time_.scaled_time_ + time_slack) continue;
            if (due == delayed_.end() || it->due < due->due ||
                (it->due == due->due && it->order < due->order))
                due = it;
        }
        if (due == delayed_.end()) return;
        // Moved out and erased before it is made, so the operation can invoke or cancel itself
        // without disturbing the entry in use.
        DelayedCall call = std::move(*due);
        delayed_.erase(due);
        if (call.alive.expired()) continue;
        Declaration d(*call.owner);
        call.owner->declare(d);
        if (const Operation* op = d.find_operation(call.operation)) op->call({});
    }
}

// ---------------------------------------------------------------- pause

void Engine::set_application_paused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // Held as Refs, because one component's callback may delete or disable another that is still
    // to come; such a one is skipped. Setting the same state twice sends nothing.
    std::vector<Ref<Component>> targets;
    for (Component* c : live_components())
        targets.emplace_back(c);
    for (auto& ref : targets)
        if (Component* c = ref.get(); c && c->live_) c->OnApplicationPause(paused);
}

// ---------------------------------------------------------------- scenes

namespace {

// Scene names come from scene data (a loading screen's next scene) and from the store: a
// name is a file in the scene folder, never a path out of it.
std::string scene_name_error(std::string_view name) {
    // Returns an empty string when the name will do, which is how the callers test it.
    const std::string problem = plain_name_problem(name);
    if (problem.empty()) return {};
    return "scene \"" + std::string(name) + "\" is not a scene of the scene folder (" + problem +
           ")";
}

} // namespace

// Only notes the request; the scene changes in the scene_switch phase. A second request before
// then replaces the first.
void Engine::load_scene(std::string_view name) {
    pending_load_ =
        std::make_unique<PendingLoad>(PendingLoad{std::string(name), build_index_of(name)});
}

void Engine::load_scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        log_error("scene index " + std::to_string(build_index) + " is not in the build list");
        return;
    }
    load_scene(build_list_[static_cast<std::size_t>(build_index)]);
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(std::string_view name) {
    auto load = std::make_shared<AsyncLoad>();
    load->scene_name_ = std::string(name);
    load->build_index_ = build_index_of(name);
    if (std::string error = scene_name_error(name); !error.empty()) {
        // Reported by the frame's scene change, as a load that failed to parse is.
        load->error_ = std::move(error);
        // With no blueprint and parsed_ set, process_scene_change() takes this for a failed load,
        // and no thread is started.
        load->parsed_.store(true);
        async_loads_.push_back(load);
        return load;
    }
    const std::filesystem::path file = scene_file(name);
    const std::filesystem::path prefabs = scene_dir_ / "prefabs";
    // A plain pointer will do for the worker: async_loads_ keeps the load alive, and its entry is
    // erased only after the thread has been joined. The paths and the cache pointer are copied
    // into the thread, so it doesn't touch the engine.
    AsyncLoad* raw = load.get();
    load->worker_ = std::thread([raw, file, prefabs, cache = scene_cache_] {
        // Whatever goes wrong here is a failed load for the main thread to report; an
        // exception must not leave the thread, which would end the process.
        std::string error;
        std::shared_ptr<SceneBlueprint> blueprint;
        try {
            // Parsing fills the first nine tenths of the progress: half parsed shows 0.45. The cap
            // of 0.89 keeps 0.9 for when the parse is over.
            blueprint = cache->parse(file, prefabs, error, [raw](float p) {
                raw->progress_.store(std::min(0.9f * p, 0.89f));
            });
        } catch (const std::exception& e) {
            blueprint.reset();
            error = file.filename().string() + ": cannot be loaded: " + e.what();
        } catch (...) {
            blueprint.reset();
            error = file.filename().string() + ": cannot be loaded";
        }
        if (!blueprint && error.empty()) error = file.filename().string() + ": cannot be loaded";
        raw->blueprint_ = std::move(blueprint);
        raw->error_ = std::move(error);
        raw->progress_.store(0.9f);
        // Must stay last. The main thread reads blueprint_ and error_ only after it sees this
        // flag, so they have to be written before it.
        raw->parsed_.store(true);
    });
    async_loads_.push_back(load);
    return load;
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        log_error("scene index " + std::to_string(build_index) + " is not in the build list");
        // The result is never null: a bad index gives a load already done and failed, so a
        // sequence waiting on it goes on.
        auto load = std::make_shared<AsyncLoad>();
        load->done_ = load->failed_ = true;
        return load;
    }
    return load_scene_async(build_list_[static_cast<std::size_t>(build_index)]);
}

bool Engine::load_scene_now(std::string_view name) {
    return load_scene_now(name, scene_file(name));
}

// Parses and switches inside the call, without waiting for the scene_switch phase. After a
// success, pointers to objects of the old scene are dead, which may include the caller's own. When
// the parse fails the old scene stays.
bool Engine::load_scene_now(std::string_view name, const std::filesystem::path& file) {
    std::string error = scene_name_error(name);
    auto blueprint =
        error.empty() ? scene_cache_->parse(file, scene_dir_ / "prefabs", error) : nullptr;
    if (!blueprint) {
        last_load_error_ = error;
        log_error(error);
        return false;
    }
    const std::size_t errors_before = last_load_error_.size();
    last_load_error_.clear();
    switch_to(blueprint, std::string(name), build_index_of(name));
    (void)errors_before;
    // Cleared just above and set again by switch_to() when the build fails, so an empty text here
    // means success.
    return last_load_error_.empty();
}

// Finished async loads switch first, in the order they were started, and then the plain request,
// so a load_scene() made in the same frame has the last word.
void Engine::process_scene_change() {
    for (auto it = async_loads_.begin(); it != async_loads_.end();) {
        AsyncLoad& load = **it;
        // On the virtual clock a load is ready by the end of the frame that
        // started it, so headless runs repeat exactly; on the real clock the
        // frames go on while the worker parses.
        if (clock_.is_virtual() && load.worker_.joinable()) load.worker_.join();
        if (!load.parsed_.load()) {
            ++it;
            continue;
        }
        // parsed_ is set just before the thread ends, so the thread may still be finishing; it has
        // to be joined before the load can be let go.
        if (load.worker_.joinable()) load.worker_.join();
        if (!load.blueprint_) {
            last_load_error_ = load.error_;
            log_error(load.error_);
            load.done_ = load.failed_ = true;
            it = async_loads_.erase(it);
            continue;
        }
        // A parsed scene that may not switch yet keeps its blueprint and its place, and is looked
        // at again in the next frame.
        if (!load.allow_) {
            ++it;
            continue;
        }
        last_load_error_.clear();
        switch_to(load.blueprint_, load.scene_name_, load.build_index_);
        load.failed_ = !last_load_error_.empty();
        load.done_ = true;
        load.blueprint_.reset();
        it = async_loads_.erase(it);
    }
    if (!pending_load_) return;
    // Taken out before the switch, so a load_scene() called from a callback during it stands as a
    // new request for the next frame.
    auto pending = std::move(pending_load_);
    std::string error = scene_name_error(pending->name);
    auto blueprint = error.empty() ? scene_cache_->parse(scene_file(pending->name),
                                                         scene_dir_ / "prefabs", error)
                                   : nullptr;
    if (!blueprint) {
        last_load_error_ = error;
        log_error(error);
        return;
    }
    last_load_error_.clear();
    switch_to(blueprint, pending->name, pending->build_index);
}

void Engine::switch_to(std::shared_ptr<SceneBlueprint> blueprint, const std::string& name,
                       int build_index) {
    // Built while the scene isn't live, so no Awake runs, and the old scene is untouched until the
    // build has succeeded.
    auto scene = std::make_unique<Scene>(*this, name, build_index);
    std::string error;
    if (!build_scene(*blueprint, *this, *scene, error)) {
        // Nothing of the new scene ran; it goes without a trace.
        last_load_error_ = error;
        log_error(error);
        return;
    }
    // The old scene leaves with its callbacks, then the new one comes alive.
    for (std::size_t i = 0; i < active_->roots_.size(); ++i)
        destroy_callbacks(*active_->roots_[i]);
    // Carries out removals asked for by those callbacks and frees the sequences they stopped,
    // while the old scene's objects still exist.
    process_destroys();
    // The new scene takes its place before the old one is deleted, so active_ is not null while
    // the old objects' destructors run. The second process_destroys() takes what those destructors
    // asked for.
    auto old = std::move(active_);
    active_ = std::move(scene);
    old.reset();
    process_destroys();
    active_->live_ = true;
    // A root may move to the surviving scene from its own Awake; walk a list
    // taken before anything wakes.
    std::vector<Ref<GameObject>> roots;
    for (const auto& root : active_->roots_)
        roots.emplace_back(root.get());
    for (auto& ref : roots) {
        GameObject* root = ref.get();
        // A root can be gone or marked for removal by the Awake of an earlier one. A root that is
        // switched off stays asleep until something activates it.
        if (root && root->active_self_ && !root->destroying_) activation_changed(*root, true);
    }
}

} // namespace furrow
