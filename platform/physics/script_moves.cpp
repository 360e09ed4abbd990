/*
 * Moves an object into or out of trigger volumes by teleporting it and then stepping the engine
 * until the physics world's contacts agree. Entering records the mover's pose once per object in a
 * system held by the engine, and leaving uses that pose if there is one. Handlers run during a
 * step may destroy the objects involved, so both loops hold Refs and test them after each step.
 */
#include "platform/physics/script_moves.h"

#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <vector>

namespace furrow {
namespace {

// Where each mover stood before a script first pushed it into a trigger.
class ScriptMoves : public EngineSystem {
public:
    explicit ScriptMoves(Engine&) {}
    struct Home {
        Ref<GameObject> object;
        Vec3 position;
        Quat rotation;
    };
    std::vector<Home> homes;
    // The returned pointer lasts only until `homes` next changes, and another find may itself
    // erase entries.
    Home* find(GameObject& o) {
        // Entries of destroyed objects go first, so the list does not grow with dead movers.
        std::erase_if(homes, [](const Home& h) { return !h.object; });
        for (auto& h : homes)
            if (h.object.get() == &o) return &h;
        return nullptr;
    }
};

std::vector<Collider*> colliders_of(GameObject& o) {
    return o.get_components_in_children<Collider>();
}

void place(GameObject& mover, Vec3 position, Quat rotation) {
    mover.set_position_and_rotation(position, rotation);
    // Zeroing the velocities keeps motion from before the jump from carrying the mover out of its
    // new place. Bodies on children are stopped too.
    for (Rigidbody* rb : mover.get_components_in_children<Rigidbody>()) {
        rb->set_velocity({});
        rb->set_angular_velocity({});
    }
}

// Triggers the mover's colliders are in, as the engine reported them.
std::vector<Collider*> triggers_touching(PhysicsWorld& world, GameObject& mover) {
    std::vector<Collider*> out;
    for (Collider* mine : colliders_of(mover))
        for (Collider* other : world.touching(*mine))
            if ((other->is_trigger || mine->is_trigger) &&
                !other->game_object().is_descendant_of(mover) &&
                std::find(out.begin(), out.end(), other) == out.end())
                out.push_back(other);
    return out;
}

} // namespace

std::string enter_trigger(Engine& engine, GameObject& mover, GameObject& target, int frame_limit) {
    PhysicsWorld& world = PhysicsWorld::of(engine);
    const std::vector<Collider*> mine = colliders_of(mover);
    if (mine.empty()) return mover.path() + " has no collider";
    Collider* trigger = nullptr;
    for (Collider* c : target.get_components_in_children<Collider>())
        if (c->is_trigger && c->is_active_and_enabled()) {
            trigger = c;
            break;
        }
    if (!trigger) return target.path() + " has no enabled trigger";

    ScriptMoves& moves = engine.system<ScriptMoves>();
    // Must come before place(). A second entry keeps the first pose, so going through several
    // triggers still leads back to the start.
    if (!moves.find(mover)) moves.homes.push_back({&mover, mover.position(), mover.rotation()});

    Ref<Collider> wanted(trigger);
    Ref<GameObject> moving(&mover);
    // The shift is between collider centres, not object origins: trigger centre x 10 and collider
    // centre x 3 move the mover by 7, wherever its origin lies.
    const Vec3 shift = trigger->world_center() - mine.front()->world_center();
    place(mover, mover.position() + shift, mover.rotation());
    const bool was_on = trigger->is_active_and_enabled();
    for (int frame = 0; frame < frame_limit; ++frame) {
        engine.step();
        // Reported and handled: the trigger went away, or its handler switched it off.
        if (!wanted || !moving || (was_on && !wanted->is_active_and_enabled())) return {};
        // The colliders are fetched again each frame because a step may have added or removed
        // some.
        for (Collider* c : colliders_of(mover))
            if (world.is_touching(*c, *wanted)) return {};
    }
    return "no contact of " + mover.path() + " with " + target.path() + " within " +
           std::to_string(frame_limit) + " frames";
}

std::string leave_triggers(Engine& engine, GameObject& mover, int frame_limit) {
    PhysicsWorld& world = PhysicsWorld::of(engine);
    std::vector<Ref<Collider>> inside;
    for (Collider* c : triggers_touching(world, mover))
        inside.emplace_back(c);
    if (inside.empty()) return {};

    ScriptMoves& moves = engine.system<ScriptMoves>();
    if (ScriptMoves::Home* home = moves.find(mover)) {
        place(mover, home->position, home->rotation);
    } else {
        float top = mover.position().y;
        for (const auto& t : inside)
            top = std::max(top, t->bounds().max().y);
        float bottom = mover.position().y;
        for (Collider* c : colliders_of(mover))
            bottom = std::min(bottom, c->bounds().min().y);
        // Lifts the lowest collider point to one unit above the highest trigger top: with top 5
        // and bottom 0.5 the shift is 5.5, which puts the bottom at 6.
        place(mover, mover.position() + Vec3{0, top - bottom + 1.0f, 0}, mover.rotation());
    }
    Ref<GameObject> moving(&mover);
    for (int frame = 0; frame < frame_limit; ++frame) {
        engine.step();
        if (!moving) return {};
        bool still = false;
        for (Collider* c : colliders_of(mover))
            for (const auto& t : inside)
                still = still || (t && world.is_touching(*c, *t));
        if (!still) return {};
    }
    return mover.path() + " still in a trigger after " + std::to_string(frame_limit) + " frames";
}

} // namespace furrow
