// Pulls the driving camera back once this object's joint is coupled to another body.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class FollowCamera;

class setCameraOnAttach : public Component {
public:
    Ref<FollowCamera> drvCam;
    bool first = false; // while false the coupling moves the camera; set in the scene only

    // The camera while something is in tow.
    static constexpr float towing_distance = 10.0f;
    static constexpr float towing_height = 2.5f;

    void declare(Declaration& d) override;
    void Update() override;

private:
    Sequence pull_back();

    double last_step_started_ = -1; // game time of the newest step
};

} // namespace furrow
