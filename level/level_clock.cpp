/*
 * Refreshes the HUD texts every frame and fills in each result panel once. Update adds up the
 * run's time, then checks whether a result panel has become active; that is the only signal it
 * uses, so nobody has to tell the clock that a level ended. The complete report compares the time
 * with a stored best for the level, and the fail report names the nearest labelled hazard. Both
 * work from what the same Update has just measured or can find in the scene.
 */
#include "level/level_clock.h"

#include "core/keys.h"
#include "level/checkpoints.h"
#include "level/level_rules.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace furrow {

FURROW_COMPONENT(HazardLabel);
FURROW_COMPONENT(LevelClock);

namespace {
// A hazard farther than this from the vehicle is not what it ran into.
constexpr float hazard_reach = 20;

void set_text(const Ref<Text>& text, std::string value) {
    if (Text* t = text.get()) t->text = std::move(value);
}
} // namespace

void HazardLabel::declare(Declaration& d) {
    d.field("what", what);
}

void LevelClock::declare(Declaration& d) {
    d.field("vehicles", vehicles)
        .field("hud", hud)
        .field("speed", speed)
        .field("clock", clock)
        .field("completePanel", completePanel)
        .field("runTime", runTime)
        .field("bestTime", bestTime)
        .field("points", points)
        .field("failPanel", failPanel)
        .field("failReason", failReason)
        .field("levelKey", levelKey)
        .field("bestWord", bestWord);
}

// Rounds to tenths before splitting, so the carry reaches the minutes: 59.96 becomes 600 tenths
// and prints as 1:00.0, not 0:60.0. Negative times print as zero.
std::string LevelClock::time_text(double seconds) {
    const long long tenths = std::llround(std::max(0.0, seconds) * 10);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return buf;
}

// A driven vehicle wins; otherwise the first active one is returned, so that a failure on foot
// still has a place to measure from. Callers that need a driver must check driven() themselves,
// and null means no vehicle is active.
GameObject* LevelClock::driven_vehicle() const {
    for (const Ref<GameObject>& ref : vehicles) {
        GameObject* o = ref.get();
        if (!o || !o->active_in_hierarchy()) continue;
        if (const auto* v = o->get_component<VehicleController>(); v && v->driven()) return o;
    }
    for (const Ref<GameObject>& ref : vehicles)
        if (GameObject* o = ref.get(); o && o->active_in_hierarchy()) return o;
    return nullptr;
}

void LevelClock::Update() {
    // Scaled time: a shown panel stops the clock with the game.
    const GameObject* shown = hud.get();
    if (shown && shown->active_in_hierarchy()) seconds_ += engine().time().delta_time();
    float kmh = 0;
    bool driving = false;
    if (const GameObject* v = driven_vehicle())
        if (const auto* c = v->get_component<VehicleController>(); c && c->driven()) {
            driving = true;
            kmh = std::fabs(c->speed_kmh());
        }
    // On foot the tractor's speed means nothing to the player.
    if (Text* t = speed.get(); t && t->game_object().active_self() != driving)
        t->game_object().set_active(driving);
    set_text(speed, std::to_string(std::lround(kmh)) + " km/h");
    // Cut off, not rounded: at 65.96 seconds the clock still says 1:05, while the result panel's
    // rounded time says 1:06.0.
    const long long whole = static_cast<long long>(seconds_);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", whole / 60, whole % 60);
    set_text(clock, buf);
    if (const GameObject* p = completePanel.get(); p && p->active_in_hierarchy()) report_complete();
    if (const GameObject* p = failPanel.get(); p && p->active_in_hierarchy()) report_failed();
}

void LevelClock::report_complete() {
    if (complete_reported_) return;
    complete_reported_ = true;
    set_text(runTime, "Time " + time_text(seconds_));
    set_text(points, std::to_string(CheckpointsNC::count.get()));
    // A mode without a key word or level key still gets its time and points, but keeps no best.
    if (bestWord.empty() || levelKey.empty()) return;
    Store& store = engine().store();
    const int level = std::max(0, store.get(levelKey));
    const std::string key = keys::word_number(bestWord, level);
    const int best = store.get(key);
    const long long ms = std::llround(seconds_ * 1000);
    // Times are stored as whole milliseconds in an int, so 65.3 seconds is 65300, and a longer run
    // than an int can hold is capped.
    const int run = static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
    // Zero or less means no best yet. An equal time does not count as a new best: the old one is
    // shown and the store is left untouched.
    if (best > 0 && best <= run) {
        set_text(bestTime, "Best " + time_text(best / 1000.0));
        return;
    }
    // At least 1, because a stored 0 would read as no best at all.
    store.set(key, std::max(1, run));
    set_text(bestTime, best > 0 ? "New best! Was " + time_text(best / 1000.0) : "New best!");
}

void LevelClock::report_failed() {
    if (fail_reported_) return;
    fail_reported_ = true;
    const GameObject* vehicle = driven_vehicle();
    const HazardLabel* nearest = nullptr;
    // Starts at the reach and shrinks with each closer hazard, so one exactly 20 away is already
    // left out.
    float best = hazard_reach;
    if (vehicle)
        for (const HazardLabel* h : engine().find_components<HazardLabel>()) {
            if (!h->game_object().active_in_hierarchy()) continue;
            const float d = (h->game_object().position() - vehicle->position()).length();
            if (d < best) best = d, nearest = h;
        }
    // The general sentence also covers a missing vehicle and a nearest hazard with an empty label,
    // even if a labelled one stands a little farther off.
    set_text(failReason, nearest && !nearest->what.empty()
                             ? "The tractor ran into " + nearest->what + "."
                             : std::string("The tractor ran into a hazard."));
}

} // namespace furrow
