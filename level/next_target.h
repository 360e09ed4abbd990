// Decides what the player should reach next in the running level: the boarding point on foot,
// then the nearest route arrow or checkpoint, then the level's task, then the finish.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <string>
#include <vector>

namespace furrow {

class FirstPersonWalk;
class milkingcomplete;
class ActiveProps;

struct NextTarget {
    enum class Kind {
        none,           // nothing to reach (the level has not started, or nothing is left)
        wait,           // the level goes on by itself (boarding, the milking scene)
        boarding_point, // on foot: the point where the walker boards the vehicle
        route_arrow,
        checkpoint,
        milking_spot,
        plough_drop_off,
        field_patch,
        finish,
    };
    Kind kind = Kind::none;
    GameObject* object = nullptr; // null for none and wait
    Vec3 position;                // the object's position when there is one
    // What it is, as a player or a log would name it: a fixed phrase and the object it names
    // (the target, or what the level waits on), joined by detail().
    std::string_view what;
    GameObject* named = nullptr;
    int left = 0; // field patches: how many are still to be worked

    // "checkpoint /Levels/Level0/Checkpoint", "field patch /Levels/Level2/Patch3 (12 left)".
    std::string detail() const;
    bool reachable() const { return object != nullptr; }
};

// Looks at the level in the active scene, gathered once at construction (inactive objects
// too: route marks appear as the level goes on; the handles go empty as they are removed).
// The HUD pointer and the autopilot ask the same finder, so both aim at the same thing.
class TargetFinder {
public:
    explicit TargetFinder(Engine& engine);

    // The walker still on foot, or null once it has boarded (or the level has none).
    FirstPersonWalk* walker() const;
    // The vehicle the player drives: the first live one carrying the vehicle triggers.
    GameObject* vehicle() const;
    // The object standing for the player: the walker on foot, else the vehicle; null if none.
    GameObject* player() const;

    // What to reach next from where the player is. Field patches are taken in rows back and
    // forth, planned once from where the field work starts.
    NextTarget next();

private:
    NextTarget aim(NextTarget::Kind kind, GameObject* o, std::string_view what);
    // The live ones of `objects` (none under `vehicle`) into `out`, whose room is kept from
    // frame to frame: the HUD asks every frame.
    static void gather(const std::vector<Ref<GameObject>>& objects, std::vector<GameObject*>& out,
                       const GameObject* vehicle = nullptr);
    NextTarget next_patch(Vec3 at);
    bool carries(const GameObject& car, const std::vector<Ref<GameObject>>& things) const;

    std::vector<Ref<FirstPersonWalk>> walkers_;
    std::vector<Ref<Component>> vehicles_; // the player's vehicle triggers, whichever mode
    std::vector<Ref<GameObject>> arrows_, checkpoints_;
    std::vector<Ref<milkingcomplete>> milkings_;
    std::vector<Ref<ActiveProps>> drop_offs_;
    std::vector<Ref<GameObject>> boarding_points_, finishes_, patches_, milk_cans_, ploughs_;
    std::vector<GameObject*> route_, found_;
    bool field_planned_ = false;
    std::vector<Ref<GameObject>> field_;
};

// Visiting order for field patches: rows along x (patches whose z lie within
// half `row_gap` of the row's first), starting with the end row nearer to
// `start` and, in it, the end nearer to `start`, then back and forth.
std::vector<std::size_t> serpentine_order(const std::vector<Vec3>& points, Vec3 start,
                                          float row_gap);

// The object of `objects` nearest to `from` in the ground plane; null for none.
GameObject* nearest(const std::vector<GameObject*>& objects, Vec3 from);

// The angle in degrees, in the ground plane, from `forward` to `to_target`:
// positive when the target lies to the right (+x of a +z forward), in -180..180.
float signed_heading_deg(Vec3 forward, Vec3 to_target);

} // namespace furrow
