// The walker's look: yaw from the look drag turns the character, pitch tilts the camera,
// clamped so the view never goes over the top.
#pragma once

#include "characters/record_fields.h"
#include "platform/core/engine.h"

namespace furrow {

class Input;

class bl_MouseLook {
public:
    float XSensitivity = 2;
    float YSensitivity = 2;
    bool clampVerticalRotation = true;
    float MinimumX = -90; // degrees of camera pitch
    float MaximumX = 90;
    bool smooth = false;
    float smoothTime = 5;

    Quat m_CharacterTargetRot;
    Quat m_CameraTargetRot;

    // Starts from the two local rotations as they stand.
    void Init(const GameObject& character, const GameObject& camera);
    // One frame of look from "Mouse X" and "Mouse Y".
    void LookRotation(const Input& input, GameObject& character, GameObject& camera, float dt);
    // The pitch of a rotation about the local x axis, in degrees (-180..180).
    static float pitch_of(Quat q);
    Quat ClampRotationAroundXAxis(Quat q) const;

    template <class Self, class Visit> static void parts(Self& s, Visit&& v) {
        v("XSensitivity", s.XSensitivity);
        v("YSensitivity", s.YSensitivity);
        v("clampVerticalRotation", s.clampVerticalRotation);
        v("MinimumX", s.MinimumX);
        v("MaximumX", s.MaximumX);
        v("smooth", s.smooth);
        v("smoothTime", s.smoothTime);
        v("m_CharacterTargetRot", s.m_CharacterTargetRot);
        v("m_CameraTargetRot", s.m_CameraTargetRot);
    }
};
FURROW_RECORD_FIELD(bl_MouseLook)

} // namespace furrow
