/*
 * Measures a level as it stands in the engine and lists what a driver would find wrong with it.
 * check_level looks up the level and its vehicle start, has level_route turn the level's marks
 * into a line of points, and then holds Fail objects and solid props against that line through
 * distance_to_route. Distances ignore height and run between object positions, so the size of a
 * collider plays no part. Nothing is kept between calls: a second call measures the objects
 * afresh.
 */
#include "editor/level_checks.h"

#include "level/checkpoints.h"
#include "level/milking_complete.h"
#include "level/plough_trigger.h"
#include "level/route_arrows.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace furrow {

namespace {

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

std::string metres(float m) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f m", static_cast<double>(m));
    return text;
}

// Parents come before their children, and the root itself is visited too, so a tag on the level
// object counts like one below it.
void walk(const GameObject& root, const std::function<void(const GameObject&)>& visit) {
    visit(root);
    for (std::size_t i = 0; i < root.child_count(); ++i)
        walk(*root.child(i), visit);
}

// A standing thing a driver can hit: a solid collider on an object nothing moves (the farm
// hand who walks beside the player and the bodies physics moves are not props).
bool solid(const GameObject& o) {
    if (o.get_component("CharacterController") || o.get_component("Rigidbody")) return false;
    for (const Collider* c : o.get_components<Collider>())
        if (!c->is_trigger) return true;
    return false;
}

// Walks a level's own objects, leaving out its Scenery (tools/dress_levels.py places that
// clear of the route by its own, wider rules, out to the edge of the view).
void walk_placed(const GameObject& level, const std::function<void(const GameObject&)>& visit) {
    // The name is compared on the level's direct children alone, so a deeper object called Scenery
    // is still visited; the level object itself is not.
    for (std::size_t i = 0; i < level.child_count(); ++i)
        if (level.child(i)->name() != "Scenery") walk(*level.child(i), visit);
}

} // namespace

std::string LevelWarning::text() const {
    std::string out;
    for (const std::string& o : objects)
        out += (out.empty() ? "" : ", ") + o;
    return out.empty() ? message : out + ": " + message;
}

std::vector<Vec3> level_route(const GameObject& level, Vec3 start) {
    std::vector<Vec3> marks, tasks, patches, finishes;
    walk(level, [&](const GameObject& o) {
        if (o.get_component<CheckpointsNC>() || o.get_component<arrow>() ||
            o.get_component<arrowchange>() || o.get_component<ArrowP>())
            marks.push_back(o.position());
        if (o.get_component<milkingcomplete>() || o.get_component<ActiveProps>())
            tasks.push_back(o.position());
        if (o.compare_tag("MaterialChange")) patches.push_back(o.position());
        if (o.compare_tag("Finish")) finishes.push_back(o.position());
    });
    std::vector<Vec3> route{start};
    // Each round takes the mark nearest to the last point added, not to the start: from x = 0,
    // marks at 30, 10 and 20 come out as 10, 20, 30. The order follows distance alone, so moving
    // one mark can reorder those after it.
    while (!marks.empty()) {
        auto next = std::min_element(marks.begin(), marks.end(), [&](Vec3 a, Vec3 b) {
            return flat_distance(a, route.back()) < flat_distance(b, route.back());
        });
        route.push_back(*next);
        marks.erase(next);
    }
    // Tasks and finishes keep the order of the walk; of several MaterialChange patches just the
    // one nearest to the route's last point so far joins.
    route.insert(route.end(), tasks.begin(), tasks.end());
    if (!patches.empty())
        route.push_back(*std::min_element(patches.begin(), patches.end(), [&](Vec3 a, Vec3 b) {
            return flat_distance(a, route.back()) < flat_distance(b, route.back());
        }));
    route.insert(route.end(), finishes.begin(), finishes.end());
    return route;
}

float distance_to_route(Vec3 p, const std::vector<Vec3>& route) {
    float best = std::numeric_limits<float>::infinity();
    // A lone point has no leg, and the loop would leave the distance at infinity, which passes any
    // clearance test.
    if (route.size() == 1) return flat_distance(p, route.front());
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        const float ax = route[i].x, az = route[i].z;
        const float dx = route[i + 1].x - ax, dz = route[i + 1].z - az;
        const float l2 = dx * dx + dz * dz;
        // t is how far along the leg the nearest point lies, held to its ends. For a leg from (0,
        // 0) to (10, 0) and p at (14, 3), 140 / 100 is cut to 1 and the distance is 5. Two marks
        // on the same spot give l2 = 0, where t = 0 avoids a division by zero.
        const float t =
            l2 > 0 ? std::clamp(((p.x - ax) * dx + (p.z - az) * dz) / l2, 0.0f, 1.0f) : 0;
        best = std::min(best, std::hypot(p.x - (ax + t * dx), p.z - (az + t * dz)));
    }
    return best;
}

std::vector<LevelWarning> check_level(const Engine& engine, int index) {
    std::vector<LevelWarning> out;
    const std::string n = std::to_string(index);
    const std::string level_path = "/Levels/Level" + n;
    const GameObject* level = engine.find(level_path);
    if (!level) return {{"no such level in the scene", {level_path}}};
    const GameObject* start = engine.find("/Points/Vehicle" + n);
    if (!start) return {{"the level has no vehicle start", {"/Points/Vehicle" + n}}};
    const std::vector<Vec3> route = level_route(*level, start->position());

    int fails = 0;
    bool finish = false, task = false;
    walk(*level, [&](const GameObject& o) {
        if (o.compare_tag("Finish")) finish = true;
        if (o.compare_tag("MaterialChange") || o.get_component<milkingcomplete>() ||
            o.get_component<ActiveProps>())
            task = true;
    });
    if (!finish && !task)
        out.push_back({"nothing completes the level (place a finish)", {level_path}});
    if (finish && task)
        out.push_back({"a finish and a task: the finish would skip the task", {level_path}});
    walk(*level, [&](const GameObject& o) {
        if (!o.compare_tag("Fail")) return;
        ++fails;
        const float d = distance_to_route(o.position(), route);
        // Strictly less: a Fail object exactly 12 m away passes.
        if (d < LevelClearances::fail_from_route)
            out.push_back({"stands " + metres(d) + " from the route (keep " +
                               metres(LevelClearances::fail_from_route) + ")",
                           {o.path()}});
    });
    if (fails == 0) out.push_back({"no Fail object (place one off the route)", {level_path}});

    // Props: the level's own solid objects and its /Props placement.
    std::vector<const GameObject*> props;
    const auto gather = [&](const GameObject& root) {
        walk(root, [&](const GameObject& o) {
            if (solid(o)) props.push_back(&o);
        });
    };
    walk_placed(*level, [&](const GameObject& o) {
        if (solid(o)) props.push_back(&o);
    });
    if (const GameObject* p = engine.find("/Props/Prop" + n)) gather(*p);
    for (const GameObject* prop : props) {
        const float d = distance_to_route(prop->position(), route);
        if (d < LevelClearances::prop_from_route) {
            out.push_back({"a solid prop " + metres(d) + " from the route (keep " +
                               metres(LevelClearances::prop_from_route) + ")",
                           {prop->path()}});
            // Too near the route is reported once; the ways into the Fail objects are then not
            // tested for this prop.
            continue;
        }
        walk(*level, [&](const GameObject& fail) {
            if (!fail.compare_tag("Fail")) return;
            // A two-point route makes one straight leg from the vehicle start to the Fail object.
            // A prop close to several of these legs gets a warning for each.
            const float w =
                distance_to_route(prop->position(), {start->position(), fail.position()});
            if (w < LevelClearances::prop_from_fail_way)
                out.push_back({"a solid prop " + metres(w) + " from the way into " + fail.path() +
                                   " (keep " + metres(LevelClearances::prop_from_fail_way) + ")",
                               {prop->path()}});
        });
    }

    // The route stays on the playable ground, inside the hedge.
    walk(*level, [&](const GameObject& o) {
        const bool mark = o.get_component<CheckpointsNC>() || o.get_component<arrow>() ||
                          o.get_component<arrowchange>() || o.compare_tag("Finish") ||
                          o.compare_tag("MaterialChange") || o.get_component<milkingcomplete>() ||
                          o.get_component<ActiveProps>();
        const Vec3 p = o.position();
        // Each axis is tested by itself, so the ground is a square: a mark at (239, 239) passes
        // though it is about 338 m from the middle.
        if (mark && (std::abs(p.x) > LevelClearances::ground_half_width ||
                     std::abs(p.z) > LevelClearances::ground_half_width))
            out.push_back(
                {"out of reach: outside the hedge round the playable ground", {o.path()}});
    });
    return out;
}

} // namespace furrow
