// The farmer on foot: walks with the on-screen stick, heading relative to the camera, on a
// character capsule with a ray ground test and gravity.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace furrow {

class CharacterController;

class FarmerController : public Component {
public:
    // Settings.
    float TurnSpeed = 2;     // turning factor per second, and the walking speed
    float Gravity = 20;      // taken off the vertical term each airborne moving frame, times dt
    float Jump = 10;         // a press lifts a grounded farmer by Jump × dt
    float GravityEffect = 0; // vertical displacement per move, world units per frame

    // Run-time state.
    Vec2 InputAxes;
    float Angle = 0;
    float GroundDistance = 0;
    Quat TargetRotation;
    Ref<GameObject> MainCamera;
    Ref<CharacterController> Player;

    void declare(Declaration& d) override;
    void Start() override;
    void Update() override;

    void GetInput();
    void CalculateDirection();
    void Rotate();
    void ApplyGravity();
    void PlayerJump();
    bool IsGrounded();
};

} // namespace furrow
