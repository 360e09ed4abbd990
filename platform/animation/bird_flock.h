// A flock of birds that circle overhead and, when told, settle on landing spots or scatter.
#pragma once

#include "platform/core/engine.h"

#include <cstddef>
#include <vector>

namespace furrow {

// Flying birds circle this object at `circle_radius`, `circle_height` above it. Landing, each
// bird heads for a landing spot of its own; a flock with more birds than spots keeps the rest
// in the air. Birds move on scaled time, so they hold still while the game is paused.
class BirdFlock : public Component {
public:
    enum class BirdState { flying, landing, landed };

    std::vector<Ref<GameObject>> birds;
    std::vector<Ref<GameObject>> landing_spots;
    float fly_speed = 6; // metres per second
    float circle_radius = 10;
    float circle_height = 8;

    // Every bird still in the air or on its way up heads for a free spot.
    void land_all();
    // Every bird takes off and its spot is free again.
    void scare_all();

    BirdState state(std::size_t bird) const;
    // The spot a landing or landed bird has claimed, or null.
    GameObject* spot_of(std::size_t bird) const;
    int landed_count() const;

    void declare(Declaration& d) override;
    void Update() override;

private:
    struct Bird {
        BirdState state = BirdState::flying;
        int spot = -1;
        float angle = 0; // place on the circle, radians
    };
    void sync();
    bool spot_taken(int spot) const;
    int free_spot() const;

    std::vector<Bird> flock_;
};

} // namespace furrow
