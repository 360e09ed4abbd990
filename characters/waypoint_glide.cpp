#include "characters/waypoint_glide.h"

#include <string>

namespace furrow {
namespace {

// Positions count as equal closer than 0.00001, the engine's vector tolerance.
bool same_place(Vec3 a, Vec3 b) {
    return (a - b).sqr_length() < 1e-10f;
}

} // namespace

FURROW_COMPONENT(point1);

void point1::declare(Declaration& d) {
    d.field("waypoints", waypoints)
        .field("moveSpeed", moveSpeed)
        .field("waypointIndex", waypointIndex);
}

void point1::Start() {
    if (GameObject* start = waypoint(waypointIndex)) game_object().set_position(start->position());
}

void point1::Update() {
    Move();
    if (enabled()) hh();
}

void point1::Move() {
    GameObject* target = waypoint(waypointIndex);
    if (!target) return;
    const Vec3 here = game_object().position();
    const Vec3 there = target->position();
    // Straight towards the waypoint in x and y, landing on it when it is within the step; the
    // walker lives in the plane z = 0.
    const Vec3 flat{there.x - here.x, there.y - here.y, 0};
    const float step = moveSpeed * engine().time().delta_time();
    const float remaining = flat.length();
    Vec3 next{there.x, there.y, 0};
    if (remaining > step && remaining > 0) next = Vec3{here.x, here.y, 0} + flat / remaining * step;
    game_object().set_position(next);

    if (same_place(next, there)) ++waypointIndex;
    if (waypointIndex == static_cast<int>(waypoints.size())) waypointIndex = 0;
}

void point1::hh() {
    GameObject* second = waypoint(1);
    if (second && same_place(game_object().position(), second->position())) set_enabled(false);
}

GameObject* point1::waypoint(int index) {
    if (index >= 0 && index < static_cast<int>(waypoints.size()) && waypoints.size() >= 2)
        if (GameObject* w = waypoints[static_cast<std::size_t>(index)].get()) return w;
    log_error("point1 on " + game_object().path() + ": no waypoint " + std::to_string(index) +
              " among " + std::to_string(waypoints.size()));
    set_enabled(false);
    return nullptr;
}

} // namespace furrow
