/*
 * Moves a flock between circling and perching. Each bird has a record in flock_ at the same index
 * as in birds, and sync keeps the two equal in size before they are used together. land_all and
 * scare_all only change states and claims; Update does the moving, one step per frame. A bird's
 * spot number is its claim on a perch, held from the moment it starts landing until it is scared
 * off or the perch is gone.
 */
#include "platform/animation/bird_flock.h"

#include <cmath>
#include <numbers>

namespace furrow {

FURROW_COMPONENT(BirdFlock);

namespace {

// Moves `object` towards `goal` by at most `step`; true when it got there.
bool move_towards(GameObject& object, Vec3 goal, float step) {
    const Vec3 from = object.position();
    const Vec3 delta = goal - from;
    const float distance = delta.length();
    // Also covers a distance of zero, which would otherwise be a divisor below. With a step of 2
    // and 10 to go, the bird moves a fifth of the way.
    if (distance <= step) {
        object.set_position(goal);
        return true;
    }
    object.set_position(from + delta * (step / distance));
    return false;
}

} // namespace

void BirdFlock::declare(Declaration& d) {
    d.field("birds", birds)
        .field("landing_spots", landing_spots)
        .field("fly_speed", fly_speed)
        .field("circle_radius", circle_radius)
        .field("circle_height", circle_height)
        .operation("land_all", &BirdFlock::land_all)
        .operation("scare_all", &BirdFlock::scare_all);
}

void BirdFlock::sync() {
    // Birds added in the scene after start join the circle spread out from the rest.
    const std::size_t before = flock_.size();
    flock_.resize(birds.size());
    // Four birds on a new flock start at 0, 90, 180 and 270 degrees. If two more join, they get
    // 240 and 300, and the first four keep the angles they have reached.
    for (std::size_t i = before; i < flock_.size(); ++i)
        flock_[i].angle = 2 * std::numbers::pi_v<float> * static_cast<float>(i) /
                          static_cast<float>(flock_.size());
}

bool BirdFlock::spot_taken(int spot) const {
    for (const Bird& b : flock_)
        if (b.spot == spot) return true;
    return false;
}

// Gives the lowest free index, passing over spots whose object is gone, or -1 when none is left.
int BirdFlock::free_spot() const {
    for (std::size_t s = 0; s < landing_spots.size(); ++s)
        if (landing_spots[s] && !spot_taken(static_cast<int>(s))) return static_cast<int>(s);
    return -1;
}

void BirdFlock::land_all() {
    sync();
    for (std::size_t i = 0; i < flock_.size(); ++i) {
        Bird& b = flock_[i];
        // Birds already landing or landed keep their claim, so a repeated call does not move them
        // to another spot.
        if (b.state != BirdState::flying || !birds[i]) continue;
        const int spot = free_spot();
        if (spot < 0) return;
        b.spot = spot;
        b.state = BirdState::landing;
    }
}

void BirdFlock::scare_all() {
    sync();
    for (Bird& b : flock_) {
        b.state = BirdState::flying;
        b.spot = -1;
    }
}

BirdFlock::BirdState BirdFlock::state(std::size_t bird) const {
    return bird < flock_.size() ? flock_[bird].state : BirdState::flying;
}

GameObject* BirdFlock::spot_of(std::size_t bird) const {
    if (bird >= flock_.size() || flock_[bird].spot < 0) return nullptr;
    return landing_spots[static_cast<std::size_t>(flock_[bird].spot)].get();
}

int BirdFlock::landed_count() const {
    int n = 0;
    for (const Bird& b : flock_)
        if (b.state == BirdState::landed) ++n;
    return n;
}

void BirdFlock::Update() {
    sync();
    const float dt = engine().time().delta_time();
    // With no time passed, even landed birds are left where they are.
    if (dt <= 0) return;
    const float step = fly_speed * dt;
    const Vec3 centre = game_object().position() + Vec3{0, circle_height, 0};
    // Radians for this frame: at speed 6 and radius 10 a bird turns 0.6 radians per second. A
    // radius of 0 gives no turn instead of a division by zero.
    const float turn = circle_radius > 0 ? fly_speed / circle_radius * dt : 0;
    for (std::size_t i = 0; i < flock_.size(); ++i) {
        Bird& b = flock_[i];
        GameObject* bird = birds[i].get();
        if (!bird) continue;
        if (b.state != BirdState::flying) {
            GameObject* spot = spot_of(i);
            if (!spot) { // the spot went away: back into the air
                b.state = BirdState::flying;
                b.spot = -1;
                continue;
            }
            if (b.state == BirdState::landed) {
                bird->set_position(spot->position()); // a perch may move (a branch, a cart)
            } else if (move_towards(*bird, spot->position(), step)) {
                b.state = BirdState::landed;
                bird->set_rotation(spot->rotation());
            }
            continue;
        }
        b.angle += turn;
        const Vec3 on_circle =
            centre + Vec3{std::cos(b.angle) * circle_radius, 0, std::sin(b.angle) * circle_radius};
        // A bird that has just taken off or joined flies to its moving place on the circle at
        // normal speed instead of jumping there.
        move_towards(*bird, on_circle, step);
    }
}

} // namespace furrow
