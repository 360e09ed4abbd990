// The physics world: steps the bodies on Bullet, delivers contacts, answers casts.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace furrow {

// Layer masks for queries: bit n stands for layer n.
inline constexpr int all_layers = ~0;
inline constexpr int ignore_raycast_layer = 2;
// What casts hit unless told otherwise: every layer but "ignore raycast".
inline constexpr int default_raycast_layers = ~(1 << ignore_raycast_layer);

enum class TriggerQuery { collide, ignore };

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;

    GameObject& game_object() const { return collider->game_object(); }
    Rigidbody* rigidbody() const { return collider->attached_rigidbody(); }
};

class PhysicsWorld;
namespace detail {
struct WorldImpl;
// The Bullet side, for the engine's own physics parts.
WorldImpl& world_impl(PhysicsWorld& world);
} // namespace detail

// One per engine (`engine.system<PhysicsWorld>()`). Each fixed step: bodies
// follow objects that code moved, drag is applied, Bullet steps once by the
// fixed step, dynamic bodies write their poses back, then trigger and
// collision callbacks of that step run in a stable order.
//
// Contacts: enter fires once per pair until the pair separates. When a collider
// is switched off or its object deactivated, its contacts end at once (queries
// and `touching` no longer see them) and the other side gets its exit after
// the next step. A collider whose object is removed gets no further callbacks,
// and nobody receives an exit naming it.
class PhysicsWorld : public EngineSystem {
public:
    static constexpr float default_gravity = -9.81f;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    static PhysicsWorld& of(Engine& engine) { return engine.system<PhysicsWorld>(); }

    Vec3 gravity() const;

    // One step of the world; the engine runs it after each step's FixedUpdate.
    void fixed_step(float dt);
    // After the frame's removals, the colliders that left go from Bullet's tree together.
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::fixed_step, 10},
                                              {FramePhase::removals, 10}};
        return slots;
    }
    void run(FramePhase phase) override;

    // Closest hit along a ray; a collider the ray starts inside is not hit.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                      float max_distance = std::numeric_limits<float>::infinity(),
                                      int layer_mask = default_raycast_layers,
                                      TriggerQuery triggers = TriggerQuery::collide);
    // Closest hit of a sphere swept along a ray; colliders it overlaps at the
    // start are not hit.
    std::optional<RaycastHit>
    sphere_cast(Vec3 origin, float radius, Vec3 direction,
                float max_distance = std::numeric_limits<float>::infinity(),
                int layer_mask = default_raycast_layers,
                TriggerQuery triggers = TriggerQuery::collide);

    // Colliders the engine has reported `collider` in contact with (entered and
    // not yet exited), triggers and collisions alike, in a stable order.
    std::vector<Collider*> touching(const Collider& collider) const;
    bool is_touching(const Collider& a, const Collider& b) const;

    std::size_t collider_count() const;
    std::size_t body_count() const;

    // Called by the components themselves.
    void add(Collider& collider);
    void remove(Collider& collider);
    void add(Rigidbody& body);
    void remove(Rigidbody& body);

private:
    friend detail::WorldImpl& detail::world_impl(PhysicsWorld& world);
    std::unique_ptr<detail::WorldImpl> impl_;
};

} // namespace furrow
