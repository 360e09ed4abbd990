/*
 * Gathers handles to the level's objects once, by component type and tag, then answers each next()
 * from whichever of them are active at that moment. A walker on foot is sent only to a boarding
 * point. For a vehicle, active route marks come first, then milking, plough drop-off, field
 * patches and the finish, and the first goal that applies is returned. The scratch lists route_
 * and found_ are refilled within a call, while the patch order in field_ is kept from call to
 * call.
 */
#include "level/next_target.h"

#include "characters/first_person_walk.h"
#include "level/cargo_vehicle_triggers.h"
#include "level/checkpoints.h"
#include "level/field_work.h"
#include "level/milking_complete.h"
#include "level/plough_trigger.h"
#include "level/route_arrows.h"
#include "level/story_vehicle_triggers.h"
#include "level/tractor_field_work.h"
#include "level/tractor_vehicle_triggers.h"
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace furrow {

// Neither vector needs unit length, as both parts scale alike. Forward (0, 0, 1) with a target at
// (1, 0, 0) gives parts 1 and 0, so 90 degrees.
float signed_heading_deg(Vec3 forward, Vec3 to_target) {
    const float sin_part = forward.z * to_target.x - forward.x * to_target.z;
    const float cos_part = forward.x * to_target.x + forward.z * to_target.z;
    // A target straight above, below or at the same spot has no direction in the plane. The result
    // is fixed at 0 because atan2 of signed zeros can also come out as 180 degrees.
    if (sin_part == 0 && cos_part == 0) return 0;
    return std::atan2(sin_part, cos_part) * rad_to_deg;
}

std::vector<std::size_t> serpentine_order(const std::vector<Vec3>& points, Vec3 start,
                                          float row_gap) {
    std::vector<std::size_t> by_z(points.size());
    std::iota(by_z.begin(), by_z.end(), std::size_t{0});
    std::stable_sort(by_z.begin(), by_z.end(),
                     [&](std::size_t a, std::size_t b) { return points[a].z < points[b].z; });
    std::vector<std::vector<std::size_t>> rows;
    for (std::size_t i : by_z) {
        // Measured from the row's first and lowest point, not the previous one, so a slow drift in
        // z cannot stretch a row. With a gap of 4, z values 0, 1.5 and 2.5 make two rows: 2.5 is
        // more than 2 past 0.
        if (rows.empty() || points[i].z - points[rows.back().front()].z > row_gap * 0.5f)
            rows.emplace_back();
        rows.back().push_back(i);
    }
    if (rows.empty()) return {};
    const auto row_z = [&](const std::vector<std::size_t>& row) { return points[row.front()].z; };
    // Only the two end rows are compared, and a tie starts at the lowest z. The swap comes before
    // the first row is looked at below, as it decides which row that is.
    if (std::abs(row_z(rows.back()) - start.z) < std::abs(row_z(rows.front()) - start.z))
        std::reverse(rows.begin(), rows.end());
    // The first row runs away from the end nearer to the start; each next one turns back.
    const auto& first = rows.front();
    const auto [lo, hi] =
        std::minmax_element(first.begin(), first.end(), [&](std::size_t a, std::size_t b) {
            return points[a].x < points[b].x;
        });
    // Read before the loop sorts the row that lo and hi point into. For a row with x from 0 to 10
    // and a start at x 9, 9 <= 1 is false, so it runs from 10 down to 0 and the next row from 0
    // up.
    bool ascending = std::abs(points[*lo].x - start.x) <= std::abs(points[*hi].x - start.x);
    std::vector<std::size_t> order;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? points[a].x < points[b].x : points[a].x > points[b].x;
        });
        order.insert(order.end(), row.begin(), row.end());
        ascending = !ascending;
    }
    return order;
}

namespace {

constexpr float patch_row_gap = 4.0f; // the field's patches stand in rows this far apart

Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

bool active(const GameObject* o) {
    return o && o->active_in_hierarchy();
}

// Null stands for an empty handle as well as for a component that is inactive or switched off, so
// callers have one test to make.
template <class T> T* live(const Ref<T>& c) {
    T* t = c.get();
    return t && t->is_active_and_enabled() ? t : nullptr;
}

// A patch still to be worked: active, its box collider still on.
bool unworked(const GameObject* patch) {
    if (!active(patch)) return false;
    const auto* box = patch->get_component<BoxCollider>();
    return box && box->enabled();
}

} // namespace

// Squared lengths rank the same as lengths, and the strict comparison keeps the first of equally
// near objects. Elements are dereferenced unchecked, so the list must hold no null.
GameObject* nearest(const std::vector<GameObject*>& objects, Vec3 from) {
    GameObject* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    for (GameObject* o : objects) {
        const float d = flat(o->position() - from).sqr_length();
        if (d < best_d) {
            best_d = d;
            best = o;
        }
    }
    return best;
}

// Components and tags are tested independently, so one object can enter several lists. The
// visiting order is kept and decides which walker or vehicle is found first.
TargetFinder::TargetFinder(Engine& engine) {
    engine.for_each_object([this](GameObject& o) {
        for (const auto& c : o.components()) {
            Component* p = c.get();
            if (auto* w = component_cast<FirstPersonWalk>(p)) walkers_.emplace_back(w);
            if (component_cast<PlayerController>(p) || component_cast<PlayerController1>(p) ||
                component_cast<PlayerCargo>(p))
                vehicles_.emplace_back(p);
            if (component_cast<arrow>(p) || component_cast<arrowchange>(p) ||
                component_cast<ArrowP>(p))
                arrows_.emplace_back(&o);
            if (component_cast<CheckpointsNC>(p)) checkpoints_.emplace_back(&o);
            if (auto* m = component_cast<milkingcomplete>(p)) milkings_.emplace_back(m);
            if (auto* a = component_cast<ActiveProps>(p)) drop_offs_.emplace_back(a);
        }
        const std::pair<std::string_view, std::vector<Ref<GameObject>>*> tags[] = {
            {"FarmerPoint", &boarding_points_}, {"Finish", &finishes_},
            {"MaterialChange", &patches_},      {"milkcom", &milk_cans_},
            {"PlowTrigger", &ploughs_},
        };
        for (const auto& [tag, list] : tags)
            if (o.compare_tag(tag)) list->emplace_back(&o);
    });
}

FirstPersonWalk* TargetFinder::walker() const {
    for (const auto& w : walkers_)
        if (FirstPersonWalk* walker = live(w)) return walker;
    return nullptr;
}

GameObject* TargetFinder::vehicle() const {
    for (const auto& v : vehicles_)
        if (Component* c = live(v)) return &c->game_object();
    return nullptr;
}

GameObject* TargetFinder::player() const {
    if (FirstPersonWalk* w = walker()) return &w->game_object();
    return vehicle();
}

// Reads the path through a plain pointer, so the named object must still exist.
std::string NextTarget::detail() const {
    std::string out(what);
    if (named) out += " " + named->path();
    if (kind == Kind::field_patch) out += " (" + std::to_string(left) + " left)";
    return out;
}

void TargetFinder::gather(const std::vector<Ref<GameObject>>& objects,
                          std::vector<GameObject*>& out, const GameObject* vehicle) {
    out.clear();
    for (const auto& r : objects)
        if (GameObject* o = r.get(); active(o) && !(vehicle && o->is_descendant_of(*vehicle)))
            out.push_back(o);
}

// A null object gives the default, unreachable target. Callers can therefore pass on nearest() of
// an empty list and just test reachable().
NextTarget TargetFinder::aim(NextTarget::Kind kind, GameObject* o, std::string_view what) {
    NextTarget t;
    if (!o) return t;
    t.kind = kind;
    t.object = o;
    t.named = o;
    t.position = o->position();
    t.what = what;
    return t;
}

bool TargetFinder::carries(const GameObject& car,
                           const std::vector<Ref<GameObject>>& things) const {
    for (const auto& r : things)
        if (GameObject* o = r.get(); active(o) && o != &car && o->is_descendant_of(car))
            return true;
    return false;
}

NextTarget TargetFinder::next() {
    using Kind = NextTarget::Kind;
    if (FirstPersonWalk* on_foot = walker()) {
        // No walking speed is read as boarding under way, so no point is offered.
        if (on_foot->m_WalkSpeed <= 0) return {Kind::wait, nullptr, {}, "boarding the vehicle"};
        GameObject& self = on_foot->game_object();
        gather(boarding_points_, found_);
        if (NextTarget t =
                aim(Kind::boarding_point, nearest(found_, self.position()), "boarding point");
            t.reachable())
            return t;
        return {Kind::none, nullptr, {}, "a boarding point (FarmerPoint) to walk to"};
    }
    GameObject* car = vehicle();
    if (!car) return {Kind::none, nullptr, {}, "a vehicle to drive"};
    const Vec3 at = car->position();
    // The route first, nearest mark first: arrows (which open the next stretch of
    // checkpoints) and checkpoints.
    gather(arrows_, route_);
    // Arrows fill the front of route_, so this count marks where checkpoints begin. With 2 arrows
    // and 3 checkpoints, a mark found at index 0 or 1 is an arrow.
    const std::size_t arrows = route_.size();
    gather(checkpoints_, found_);
    route_.insert(route_.end(), found_.begin(), found_.end());
    if (GameObject* mark = nearest(route_, at)) {
        const bool is_arrow =
            std::find(route_.begin(), route_.begin() + static_cast<std::ptrdiff_t>(arrows), mark) !=
            route_.begin() + static_cast<std::ptrdiff_t>(arrows);
        return is_arrow ? aim(Kind::route_arrow, mark, "route arrow")
                        : aim(Kind::checkpoint, mark, "checkpoint");
    }
    // Then the level's task.
    for (const auto& m : milkings_) {
        milkingcomplete* milk = live(m);
        if (!milk) continue;
        if (active(milk->complete.get()))
            return {Kind::wait, nullptr, {}, "the milking at", &milk->game_object()};
        // Without a can on board this spot is no goal yet, and the search goes on to the next one
        // and then to the later tasks.
        if (carries(*car, milk_cans_))
            return aim(Kind::milking_spot, &milk->game_object(), "milking spot");
    }
    if (carries(*car, ploughs_)) {
        found_.clear();
        for (const auto& a : drop_offs_)
            if (ActiveProps* p = live(a)) found_.push_back(&p->game_object());
        if (NextTarget t = aim(Kind::plough_drop_off, nearest(found_, at), "plough drop-off");
            t.reachable())
            return t;
    }
    if (car->get_component<MaterialChanger>() || car->get_component<MaterialChangertractor>())
        if (NextTarget t = next_patch(at); t.reachable()) return t;
    // Finishes under the car itself are left out: they travel with it and could stay the nearest
    // without ever being reached.
    gather(finishes_, found_, car);
    if (NextTarget t = aim(Kind::finish, nearest(found_, at), "finish"); t.reachable()) return t;
    return {Kind::none, nullptr, {}, "nothing left to drive to"};
}

NextTarget TargetFinder::next_patch(Vec3 at) {
    // Planning again on each call would reorder the rows as the vehicle moves. field_ is still
    // empty whenever this runs, so a repeated attempt adds no duplicates.
    if (!field_planned_) {
        std::vector<GameObject*> patches;
        for (const auto& r : patches_)
            if (unworked(r.get())) patches.push_back(r.get());
        std::vector<Vec3> points;
        for (GameObject* o : patches)
            points.push_back(o->position());
        for (std::size_t i : serpentine_order(points, at, patch_row_gap))
            field_.emplace_back(patches[i]);
        // Before the level has started its field may not be out yet: plan again then.
        field_planned_ = !field_.empty();
    }
    std::size_t left = 0;
    GameObject* next = nullptr;
    // The whole plan is walked to count what is left, but only the first hit becomes the target.
    // With A and C of A, B, C, D worked, left is 2 and next is B.
    for (const auto& p : field_)
        if (unworked(p.get())) {
            ++left;
            if (!next) next = p.get();
        }
    NextTarget t = aim(NextTarget::Kind::field_patch, next, "field patch");
    t.left = static_cast<int>(left);
    return t;
}

} // namespace furrow
