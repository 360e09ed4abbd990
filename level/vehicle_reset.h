// Puts a tipped or lost vehicle back upright on the route: at the last checkpoint it passed, or
// at its start, facing the way on, with its coupled trolley behind it.
#pragma once

#include "platform/core/engine.h"

#include <optional>
#include <vector>

namespace furrow {

class VehicleReset : public Component {
public:
    // The scene's vehicles; the one being driven is the one put back.
    std::vector<Ref<GameObject>> Vehicles;
    // Trolleys and implements; one coupled to that vehicle comes along behind it.
    std::vector<Ref<GameObject>> Trolleys;
    // On its side or roof this long, the driven vehicle is put back by itself.
    float flipSeconds = 3;

    // The reset of the scene that woke last; empty when the scene has none.
    static inline Shared<Ref<VehicleReset>> instance{};

    void declare(Declaration& d) override;
    void Awake() override;
    void Update() override;

    // Puts the driven vehicle back now (the on-screen button; R and the gamepad's Y press the
    // "Reset" button). Nothing happens while nobody drives.
    void ResetVehicle();

    // The level managers call this once the level's vehicles stand at their start points.
    static void level_started();
    // A checkpoint calls this as `vehicle` passes it.
    static void passed(const GameObject& checkpoint, const GameObject& vehicle);

    // Whether a vehicle leans so far it lies on its side or roof.
    static bool tipped(const GameObject& vehicle);

private:
    struct Pose {
        Vec3 position;
        float yaw = 0; // degrees about the vertical
    };
    struct Hitch {
        Ref<GameObject> trolley;
        float behind = 0; // its distance behind the vehicle, along the ground
        float rise = 0;   // its height over the vehicle's
    };
    GameObject* driven() const;
    const Pose* start_of(const GameObject& vehicle) const;
    void note_hitches(const GameObject& vehicle);

    std::vector<std::pair<Ref<GameObject>, Pose>> starts_;
    std::optional<Pose> checkpoint_;
    std::vector<Hitch> hitches_;
    float tipped_for_ = 0;
};

} // namespace furrow
