// A waypoint walker: glides its object from waypoint to waypoint in the X-Y plane and stops
// for good at the second one.
#pragma once

#include "platform/core/engine.h"

#include <vector>

namespace furrow {

class point1 : public Component {
public:
    std::vector<Ref<GameObject>> waypoints; // at least two
    float moveSpeed = 2;                    // world units per second
    int waypointIndex = 0;                  // the waypoint being approached

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;

    void Move();
    void hh();

private:
    // The waypoint at `index`, or null (logged, and the walker stops) when the route does not
    // hold it.
    GameObject* waypoint(int index);
};

} // namespace furrow
