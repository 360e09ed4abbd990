// The driving camera: stays behind and above its target, easing after it.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

// Third-person follow camera on the camera's object. Each frame it turns
// towards the target's heading and height with the given damping (0 snaps)
// and keeps `distance` behind and `height` above the target, looking at it.
//
// It never stands inside scenery: a sphere swept from the point it looks at
// out to its place stops at the first static collider (the target, trolleys and
// other bodies are seen through), and the camera comes in to that point at
// once, going back out smoothly once the way is clear.
//
// While its Camera draws, holding the button "Look" turns the view around the
// target by the look axes ("Mouse X", "Mouse Y"); let go, it swings back behind.
// The button "View" switches between this chase view and the cab view, from
// `cab_offset` in the target's own space, looking where the target faces.
class FollowCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 6.0f;
    float height = 2.0f;
    float height_damping = 2.0f;
    float rotation_damping = 3.0f;
    float look_height = 1.0f;         // the point looked at, above the target's origin
    float look_speed = 3.0f;          // degrees per unit of look input
    float return_speed = 4.0f;        // how fast a let-go look swings back, per second
    Vec3 cab_offset{0, 1.25f, -0.9f}; // the driver's eyes, in the target's space
    float clearance = 0.5f;           // the swept sphere's radius: the lens keeps this far off
    bool cab = false;                 // the cab view is on

    void declare(Declaration& d) override;
    void OnEnable() override { snap_ = true; }
    void LateUpdate() override;

    // How far the camera stands from the point it looks at now, after any pull-in.
    float reach() const { return reach_; }

private:
    // The way from the pivot towards `wanted` that is clear of static colliders.
    float clear_reach(Vec3 pivot, Vec3 wanted) const;
    bool drawing() const;

    bool snap_ = true;
    float yaw_ = 0;
    float y_ = 0;
    float look_yaw_ = 0;   // degrees about the vertical, added by looking around
    float look_pitch_ = 0; // degrees up
    float reach_ = 0;
    bool pulled_in_ = false;
};

} // namespace furrow
