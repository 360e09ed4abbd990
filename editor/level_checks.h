// The checks a level must pass, for the editor to show while a level is made and for the
// test suite: a way to finish it, Fail objects off the route, props off the route and the
// ways into the Fail objects, and a route that stays inside the playable ground.
#pragma once

#include "platform/core/math.h"

#include <string>
#include <vector>

namespace furrow {

class Engine;
class GameObject;

struct LevelWarning {
    std::string message;              // "stands 4.2 m from the route (keep 12 m)"
    std::vector<std::string> objects; // the paths it is about
    // "PATH: MESSAGE"
    std::string text() const;
};

// How far things keep from the route and the ways into the Fail objects, in metres.
struct LevelClearances {
    static constexpr float fail_from_route = 12.0f;
    static constexpr float prop_from_route = 8.0f;
    static constexpr float prop_from_fail_way = 9.0f;
    // The hedge round the playable ground stands 246 m from the middle.
    static constexpr float ground_half_width = 240.0f;
};

// The marks of a level in the order a driver meets them: its start, the nearest checkpoint
// or route arrow first, then the level's task and the finish.
std::vector<Vec3> level_route(const GameObject& level, Vec3 start);
// The flat distance from p to the nearest leg of the route.
float distance_to_route(Vec3 p, const std::vector<Vec3>& route);

// Checks level `index` of the engine's active scene (a mode's scene, with the level shown:
// its /Levels/LevelN, /Points/VehicleN and /Props/PropN). Empty when the level passes.
std::vector<LevelWarning> check_level(const Engine& engine, int index);

} // namespace furrow
