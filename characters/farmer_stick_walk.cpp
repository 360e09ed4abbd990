#include "characters/farmer_stick_walk.h"

#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render.h"
#include "platform/ui/touch_controls.h"

#include <cmath>
#include <string>

namespace furrow {

FURROW_COMPONENT(FarmerController);

void FarmerController::declare(Declaration& d) {
    d.field("TurnSpeed", TurnSpeed)
        .field("Gravity", Gravity)
        .field("Jump", Jump)
        .field("GravityEffect", GravityEffect)
        .field("InputAxes", InputAxes)
        .field("Angle", Angle)
        .field("GroundDistance", GroundDistance)
        .field("TargetRotation", TargetRotation)
        .field("MainCamera", MainCamera)
        .field("Player", Player);
}

void FarmerController::Start() {
    Player = get_component<CharacterController>();
    if (Player) GroundDistance = Player->bounds().extents.y;
    if (Camera* camera = Camera::main(engine())) MainCamera = &camera->game_object();
}

void FarmerController::Update() {
    GetInput();
    // Only a stick at full deflection moves the farmer; short of it nothing happens at all,
    // gravity included.
    if (std::abs(InputAxes.x) < 1 && std::abs(InputAxes.y) < 1) return;
    CalculateDirection();
    Rotate();
    ApplyGravity();
    const float dt = engine().time().delta_time();
    // The vertical term is a per-frame displacement, so it is not scaled by dt.
    if (Player)
        Player->Move(game_object().forward() * (TurnSpeed * dt) + Vec3{0, GravityEffect, 0});
    PlayerJump();
    log_info("gravity: " + to_text(GravityEffect));
}

void FarmerController::GetInput() {
    const Input& input = Input::of(engine());
    InputAxes = {input.axis(touch_input::horizontal), input.axis(touch_input::vertical)};
}

void FarmerController::CalculateDirection() {
    Angle = std::atan2(InputAxes.x, InputAxes.y) * 57.29578f;
    if (MainCamera) Angle += MainCamera->euler_angles().y;
}

void FarmerController::Rotate() {
    TargetRotation = Quat::euler({0, Angle, 0});
    const float t = clamp01(TurnSpeed * engine().time().delta_time());
    game_object().set_rotation(slerp(game_object().rotation(), TargetRotation, t));
}

void FarmerController::ApplyGravity() {
    if (IsGrounded())
        GravityEffect = 0;
    else
        GravityEffect -= Gravity * engine().time().delta_time();
}

void FarmerController::PlayerJump() {
    if (!IsGrounded() || !Input::of(engine()).button_down(touch_input::jump_button)) return;
    // The lift happens at once: left for the next move, the next frame's ground test would
    // still find the farmer standing and zero it before it moved anyone.
    GravityEffect = Jump * engine().time().delta_time();
    if (Player) Player->Move({0, GravityEffect, 0});
    log_info("jump");
}

bool FarmerController::IsGrounded() {
    return PhysicsWorld::of(engine())
        .raycast(game_object().position(), -Vec3::up(), GroundDistance + 0.1f)
        .has_value();
}

} // namespace furrow
