/*
 * Plays a level by turning what the scene shows into virtual input, one frame at a time.
 * LevelIndex notes the ending panels and the "Fail" objects once; Pilot reads it by reference each
 * frame, picks a target through TargetFinder or among the "Fail" objects, and writes axes and
 * buttons. The engine step that follows acts on them, so input must be set before the step.
 * autoplay_level runs this loop to an outcome within time limits, while AutoplayFrames hands the
 * same frame to a caller. The remaining functions tie a mode to its word, scene, store key and
 * level count.
 */
#include "app/autopilot.h"

#include "characters/first_person_walk.h"
#include "level/cargo_level_manager.h"
#include "level/next_target.h"
#include "level/story_level_manager.h"
#include "level/tractor_level_manager.h"
#include "menu/level_selection.h"
#include "platform/core/scene_loader.h"
#include "platform/input/input.h"
#include "platform/services/ad_network.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace furrow {

// The match is exact and case-sensitive: "Story" or an empty word gives nullopt, so callers must
// handle having no mode.
std::optional<AutoplayMode> autoplay_mode(std::string_view word) {
    if (word == "story") return AutoplayMode::story;
    if (word == "tractor") return AutoplayMode::tractor;
    if (word == "cargo") return AutoplayMode::cargo;
    return std::nullopt;
}

std::string_view mode_word(AutoplayMode mode) {
    switch (mode) {
    case AutoplayMode::story:
        return "story";
    case AutoplayMode::tractor:
        return "tractor";
    case AutoplayMode::cargo:
        return "cargo";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast. Leaving
    // out a default lets compilers warn when a new mode lacks a case.
    return "";
}

std::string_view mode_scene(AutoplayMode mode) {
    switch (mode) {
    case AutoplayMode::story:
        return "StoryMode";
    case AutoplayMode::tractor:
        return "TractorMode";
    case AutoplayMode::cargo:
        return "CargoMode";
    }
    return "";
}

// These texts address stored numbers, irregular spelling included. choose_level writes under them,
// so a changed key would no longer find a number already saved.
std::string_view mode_level_key(AutoplayMode mode) {
    switch (mode) {
    case AutoplayMode::story:
        return "LevelNo";
    case AutoplayMode::tractor:
        return "LevelNoNew";
    case AutoplayMode::cargo:
        return "LevelNocargos";
    }
    return "";
}

void choose_level(Engine& engine, AutoplayMode mode, int level) {
    engine.store().set(std::string(mode_level_key(mode)), level);
    if (mode == AutoplayMode::story) levelSelection::levelNo = level;
}

// A timed-out run matches neither goal, and a failed level counts as success when failing was the
// goal.
bool reached(const AutoplayResult& result, AutoplayGoal goal) {
    return result.outcome == (goal == AutoplayGoal::fail ? AutoplayResult::Outcome::failed
                                                         : AutoplayResult::Outcome::completed);
}

std::string_view outcome_word(AutoplayResult::Outcome outcome) {
    switch (outcome) {
    case AutoplayResult::Outcome::completed:
        return "completed";
    case AutoplayResult::Outcome::failed:
        return "failed";
    case AutoplayResult::Outcome::timed_out:
        return "timed out";
    }
    return "";
}

// Each mode's manager keeps its list under a different member name, hence a branch per mode.
// Without the mode's manager the switch breaks out to the final 0.
int level_count(Engine& engine, AutoplayMode mode) {
    switch (mode) {
    case AutoplayMode::story:
        if (auto* m = engine.find_component<GameManagertracOld>())
            return static_cast<int>(m->Level.size());
        break;
    case AutoplayMode::tractor:
        if (auto* m = engine.find_component<GameManagerTractorMode>())
            return static_cast<int>(m->LevelNew.size());
        break;
    case AutoplayMode::cargo:
        if (auto* m = engine.find_component<GameManagecARGO>())
            return static_cast<int>(m->Levelcargo.size());
        break;
    }
    return 0;
}

// Parsing and building can each fail with -1; a scene that builds but has no manager of this mode
// gives 0. The built scene is a local that dies on return, so only the count may leave the
// function.
int level_count_in_scene(Engine& engine, AutoplayMode mode, std::string& error) {
    const std::string name(mode_scene(mode));
    auto blueprint = engine.scene_cache().parse(engine.scene_dir() / (name + ".json"),
                                                engine.scene_dir() / "prefabs", error);
    if (!blueprint) return -1;
    // Built but never live: no object of it wakes, so nothing reads or writes the store.
    Scene scene(engine, name, -1);
    if (!build_scene(*blueprint, engine, scene, error)) return -1;
    for (const auto& root : scene.roots()) {
        switch (mode) {
        case AutoplayMode::story:
            if (auto* m = root->get_component_in_children<GameManagertracOld>(true))
                return static_cast<int>(m->Level.size());
            break;
        case AutoplayMode::tractor:
            if (auto* m = root->get_component_in_children<GameManagerTractorMode>(true))
                return static_cast<int>(m->LevelNew.size());
            break;
        case AutoplayMode::cargo:
            if (auto* m = root->get_component_in_children<GameManagecARGO>(true))
                return static_cast<int>(m->Levelcargo.size());
            break;
        }
    }
    return 0;
}

// The circle's centre lies one radius to the side, level with the vehicle's origin. With radius 5,
// the point x 5, z 3 has dx 0 and dz 3, and 9 < 25 is inside; x 0, z 3 gives 25 + 9 = 34, outside.
// A point on the edge counts as outside.
bool inside_turning_circle(Vec3 local, float radius) {
    const float side = local.x >= 0 ? radius : -radius;
    const float dx = local.x - side, dz = local.z;
    return dx * dx + dz * dz < radius * radius;
}

namespace {

constexpr double ad_close_delay = 0.5; // real seconds a viewer looks at an ad before closing it
constexpr double stuck_window = 3.0;   // game seconds without progress that count as stuck
constexpr float stuck_distance = 1.5f;
constexpr double unstick_seconds = 2.5;
constexpr float swing_out_margin = 1.6f; // how far clear of the turning circle a swing-out goes

// Drops the height, so distances and headings are measured on the ground plane and a slope does
// not count as progress or distance.
Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

// Null counts as inactive, which lets callers pass panels that were never found without checking
// first.
bool active(const GameObject* o) {
    return o && o->active_in_hierarchy();
}

bool active(const Ref<GameObject>& o) {
    return active(o.get());
}

// The active ones among `objects`, optionally leaving out those on `vehicle`.
std::vector<GameObject*> active_of(const std::vector<Ref<GameObject>>& objects,
                                   const GameObject* vehicle = nullptr) {
    std::vector<GameObject*> out;
    // Activity is tested at each call, not when the list was gathered, so objects switched on or
    // off during play are judged by their present state.
    for (const auto& r : objects)
        if (GameObject* o = r.get(); active(o) && !(vehicle && o->is_descendant_of(*vehicle)))
            out.push_back(o);
    return out;
}

// What the autopilot looks at in the level besides its targets, gathered once
// when play starts: the panels that end the run, and the "Fail" objects.
struct LevelIndex {
    Ref<GameObject> failed_panel, complete_panel;
    Ref<GameObject> completing; // the picture shown while the completion sequence runs
    bool has_manager = false;
    std::vector<Ref<GameObject>> fails;

    // A single pass over the objects present now. Anything created later is not in the index, so
    // build it after the level has loaded and started.
    explicit LevelIndex(Engine& engine) {
        engine.for_each_object([this](GameObject& o) { add(o); });
    }

private:
    template <class M> void manager(const M& m) {
        has_manager = true;
        // Entry 0 is the failed panel and entry 2 the complete panel. A shorter list leaves the
        // reference empty, which active() reads as not showing.
        if (!m.core.Panel.empty()) failed_panel = m.core.Panel[0];
        if (m.core.Panel.size() > 2) complete_panel = m.core.Panel[2];
        completing = m.core.woaimage;
    }

    void add(GameObject& o) {
        for (const auto& c : o.components()) {
            Component* p = c.get();
            if (auto* m = component_cast<GameManagertracOld>(p)) manager(*m);
            if (auto* m = component_cast<GameManagerTractorMode>(p)) manager(*m);
            if (auto* m = component_cast<GameManagecARGO>(p)) manager(*m);
        }
        if (o.compare_tag("Fail")) fails.emplace_back(&o);
    }
};

// Holds the steering state between frames, so one Pilot must serve a whole run. It keeps
// references to the engine and the LevelIndex, and both must outlive it.
class Pilot {
public:
    Pilot(Engine& engine, const LevelIndex& level, AutoplayGoal goal)
        : engine_(engine), level_(level), goal_(goal), targets_(engine) {}

    // Sets this frame's input from what the level shows.
    void update() {
        Input& in = Input::of(engine_);
        // Comes before the early returns, so ads are closed on foot, in a vehicle and with nothing
        // to drive alike.
        close_ads();
        in.set_axis("Mouse X", 0);
        in.set_axis("Mouse Y", 0);
        if (FirstPersonWalk* walker = targets_.walker()) {
            drive_nothing();
            walk(*walker);
            return;
        }
        // Needed for the return without a vehicle, since drive_nothing leaves this axis alone;
        // hold and steer_to write their own value over it.
        in.set_axis("Horizontal", 0);
        GameObject* car = targets_.vehicle();
        if (!car) {
            detail_ = "a vehicle to drive";
            drive_nothing();
            return;
        }
        if (active(level_.completing)) {
            // The level is done; the completion sequence runs on by itself.
            hold(*car);
            return;
        }
        if (std::optional<Vec3> target = choose_target(*car))
            steer_to(*car, *target);
        else
            hold(*car);
    }

    const std::string& detail() const { return detail_; }

private:
    void close_ads() {
        AdNetwork& ads = AdNetwork::of(engine_);
        bool showing = false;
        for (AdKind kind : {AdKind::interstitial, AdKind::app_open, AdKind::rewarded,
                            AdKind::rewarded_interstitial})
            showing = showing || ads.showing(kind);
        // Real time, because game time may stand still behind an ad and the delay would then never
        // run out.
        const double now = engine_.time().real_time_precise();
        if (!showing) {
            ad_seen_at_.reset();
            return;
        }
        // The first frame that sees an ad starts the clock: seen at 10.0, it is closed on the
        // first frame at 10.5 or later. Clearing the time afterwards gives a following ad its own
        // full delay.
        if (!ad_seen_at_) ad_seen_at_ = now;
        if (now - *ad_seen_at_ >= ad_close_delay) {
            ads.close_showing();
            ad_seen_at_.reset();
        }
    }

    void drive_nothing() {
        Input& in = Input::of(engine_);
        in.set_axis("Vertical", 0);
        in.set_button("Handbrake", false);
    }

    void hold(GameObject& car) {
        Input& in = Input::of(engine_);
        in.set_axis("Horizontal", 0);
        // Without a VehicleController the speed reads 0, so the throttle stays at zero and the
        // handbrake alone is applied.
        auto* vc = car.get_component<VehicleController>();
        const float speed = vc ? vc->speed_kmh() : 0;
        // Pulling back brakes while rolling; at a crawl the handbrake holds it.
        in.set_axis("Vertical", speed > 3 ? -1.0f : speed < -3 ? 1.0f : 0.0f);
        in.set_button("Handbrake", true);
    }

    // On foot: the walker is turned by the look axis toward the boarding point
    // and walks at it with the stick.
    void walk(FirstPersonWalk& walker) {
        Input& in = Input::of(engine_);
        in.set_axis("Vertical", 0);
        in.set_axis("Horizontal", 0);
        const NextTarget point = targets_.next();
        detail_ = point.detail();
        if (!point.reachable()) return; // boarding: the sequence runs by itself
        GameObject& self = walker.game_object();
        const float turn =
            signed_heading_deg(self.forward(), flat(point.position - self.position()));
        // The look rate shrinks with the remaining angle to avoid overshooting: 90 degrees is
        // capped at 5, while 6 degrees gives 3.
        in.set_axis("Mouse X", std::clamp(turn / 2.0f, -5.0f, 5.0f));
        // Beyond 15 degrees the walker turns on the spot, so it does not wander off in an arc.
        if (std::abs(turn) < 15) in.set_axis("Vertical", 1);
    }

    // An empty result makes update hold the vehicle still. detail_ is set on each path, so a run
    // that ends while waiting can still say what it was waiting for.
    std::optional<Vec3> choose_target(GameObject& car) {
        if (goal_ == AutoplayGoal::fail) {
            if (GameObject* o = nearest(active_of(level_.fails, &car), car.position())) {
                detail_ = "fail object " + o->path();
                return o->position();
            }
            detail_ = "a Fail object to drive into";
            return std::nullopt;
        }
        const NextTarget t = targets_.next();
        detail_ = t.detail();
        if (!t.reachable()) return std::nullopt;
        return t.position;
    }

    // Wheelbase over the tangent of the steering lock, then widened. Wheels at z -1.5 and 1.5 with
    // a 45 degree lock give 3 / 1 * 1.25 = 3.75. The lower bounds on wheelbase and lock keep the
    // result usable when wheel data is missing or the lock is near zero.
    float turning_radius(const VehicleController& vc) const {
        float lo = 0, hi = 0;
        for (const Vec3& w : vc.wheel_positions) {
            lo = std::min(lo, w.z);
            hi = std::max(hi, w.z);
        }
        const float wheelbase = std::max(hi - lo, 1.0f);
        const float lock = std::clamp(vc.max_steer_angle, 5.0f, 60.0f) * deg_to_rad;
        // The tyres slip and the steering eases in: the real circle is wider.
        return wheelbase / std::tan(lock) * 1.25f;
    }

    void steer_to(GameObject& car, Vec3 target) {
        Input& in = Input::of(engine_);
        in.set_button("Handbrake", false);
        auto* vc = car.get_component<VehicleController>();
        const float speed = vc ? vc->speed_kmh() : 0;
        const float radius = vc ? turning_radius(*vc) : 6.0f;
        const double now = engine_.time().time_precise();
        const Vec3 pos = car.position();
        const Vec3 to = flat(target - pos);
        const Vec3 local = car.inverse_transform_direction(to);
        const float angle = signed_heading_deg(car.forward(), to);

        // No headway for a while: back off with the wheels turned the other way.
        if (!progress_at_ || flat(pos - progress_pos_).length() > stuck_distance) {
            // Progress means leaving a 1.5 radius around the last noted position, not merely
            // having speed, so spinning wheels or rocking in place still count as stuck.
            progress_at_ = now;
            progress_pos_ = pos;
        } else if (now - *progress_at_ > stuck_window && now >= unstick_until_) {
            unstick_until_ = now + unstick_seconds;
            unstick_forward_ = reversing_;
            unstick_steer_ = angle >= 0 ? -1.0f : 1.0f;
            // Restarts the stuck clock together with the manoeuvre, so the time spent backing off
            // is not counted against the old position.
            progress_at_ = now;
            progress_pos_ = pos;
        }
        // While the manoeuvre lasts it overrides steering at the target; the return keeps the code
        // below from overwriting its axes.
        if (now < unstick_until_) {
            in.set_axis("Vertical", unstick_forward_ ? 1.0f : -1.0f);
            in.set_axis("Horizontal", unstick_forward_ ? -unstick_steer_ : unstick_steer_);
            reversing_ = !unstick_forward_;
            return;
        }
        reversing_ = false;

        // Proportional up to full lock: 10 degrees off gives 0.5, and 20 or more gives 1.
        float steer = std::clamp(angle / 20.0f, -1.0f, 1.0f);
        // A target inside the turning circle cannot be reached at full lock:
        // swing out the other way first, well clear of the circle, then come round
        // to it (turning back at the circle's edge would only orbit the target).
        if (inside_turning_circle(local, radius))
            swing_out_ = true;
        else if (!inside_turning_circle(local, radius * swing_out_margin))
            swing_out_ = false;
        // Two circles keep this from flickering. With radius 5 the outer one has radius 8: a
        // target at x 2, z 5 is outside the inner (9 + 25 = 34) but inside the outer (36 + 25 = 61
        // < 64), so the previous choice stands.
        if (swing_out_) steer = angle >= 0 ? -1.0f : 1.0f;
        const float a = std::abs(angle);
        const float wanted = a < 12 ? 32.0f : a < 40 ? 18.0f : 11.0f; // km/h
        // With 32 wanted, the throttle is full below 27, half from there to 32 and zero up to 38,
        // above which the next line brakes. The gap avoids switching between gas and brake every
        // frame.
        float throttle = speed < wanted ? (speed < wanted - 5 ? 1.0f : 0.5f) : 0.0f;
        if (speed > wanted + 6) throttle = -1.0f; // brakes while rolling forward
        in.set_axis("Vertical", throttle);
        in.set_axis("Horizontal", steer);
    }

    Engine& engine_;
    const LevelIndex& level_;
    AutoplayGoal goal_;
    std::string detail_ = "the level to start";
    TargetFinder targets_;
    std::optional<double> ad_seen_at_;
    std::optional<double> progress_at_;
    Vec3 progress_pos_;
    // Lies before game time zero, so a new Pilot does not start out backing off.
    double unstick_until_ = -1;
    bool unstick_forward_ = false;
    float unstick_steer_ = 0;
    bool reversing_ = false;
    bool swing_out_ = false;
};

} // namespace

bool is_level_scene(Engine& engine) {
    return engine.find_component<GameManagertracOld>() ||
           engine.find_component<GameManagerTractorMode>() ||
           engine.find_component<GameManagecARGO>();
}

// Member order matters: pilot is built with a reference to level, so level must be declared, and
// thus constructed, first. The heap allocation keeps that reference valid when the owner's pointer
// moves.
struct AutoplayFrames::State {
    State(Engine& e, AutoplayGoal goal) : engine(e), level(e), pilot(e, level, goal) {}
    Engine& engine;
    const LevelIndex level;
    Pilot pilot;
};

AutoplayFrames::AutoplayFrames(Engine& engine, AutoplayGoal goal)
    : state_(std::make_unique<State>(engine, goal)) {}
// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
AutoplayFrames::~AutoplayFrames() = default;

// The panels are checked before any input is written, so an ended level gets no further driving.
// There is no time limit here; a caller that needs one must count for itself.
bool AutoplayFrames::plan() {
    const LevelIndex& level = state_->level;
    if (!level.has_manager || active(level.complete_panel) || active(level.failed_panel))
        return false;
    state_->pilot.update();
    return true;
}

bool AutoplayFrames::completed() const {
    return active(state_->level.complete_panel);
}

bool AutoplayFrames::step() {
    if (!plan()) return false;
    state_->engine.step();
    return true;
}

// Without a level manager the loop never runs: the outcome keeps its initial timed_out and the
// detail names the missing manager.
AutoplayResult autoplay_level(Engine& engine, AutoplayGoal goal, double time_limit) {
    AutoplayResult result;
    const LevelIndex level(engine);
    Pilot pilot(engine, level, goal);
    const double start = engine.time().time_precise();
    const double real_start = engine.time().real_time_precise();
    const int balance = engine.store().get("totalBalance");
    // Time stands still behind panels and some ads; real time bounds the run too.
    const double real_limit = time_limit * 2 + 60;
    while (level.has_manager) {
        // Endings are tested before the clock, and completion before failure, so a level that
        // completes on the very frame the limit is reached still counts as completed.
        if (active(level.complete_panel)) {
            result.outcome = AutoplayResult::Outcome::completed;
            break;
        }
        if (active(level.failed_panel)) {
            result.outcome = AutoplayResult::Outcome::failed;
            break;
        }
        // Either clock can end the run: a limit of 600 game seconds allows 600 * 2 + 60 = 1260
        // real seconds.
        if (engine.time().time_precise() - start >= time_limit ||
            engine.time().real_time_precise() - real_start >= real_limit) {
            result.outcome = AutoplayResult::Outcome::timed_out;
            break;
        }
        pilot.update();
        engine.step();
    }
    // Releases the controls, so the last frame's throttle or steering does not keep acting if the
    // engine is stepped on after the run.
    Input& in = Input::of(engine);
    for (const char* axis : {"Vertical", "Horizontal", "Mouse X", "Mouse Y"})
        in.set_axis(axis, 0);
    in.set_button("Handbrake", false);
    result.detail = level.has_manager ? pilot.detail() : "a level manager in the scene";
    result.game_seconds = engine.time().time_precise() - start;
    // The difference from the balance read before the first frame, so coins owned earlier are left
    // out.
    result.coins_paid = engine.store().get("totalBalance") - balance;
    return result;
}

} // namespace furrow
