#include "characters/mouse_look.h"

#include "platform/input/input.h"
#include "platform/ui/touch_controls.h"

#include <algorithm>
#include <cmath>

namespace furrow {

void bl_MouseLook::Init(const GameObject& character, const GameObject& camera) {
    m_CharacterTargetRot = character.local_rotation();
    m_CameraTargetRot = camera.local_rotation();
}

void bl_MouseLook::LookRotation(const Input& input, GameObject& character, GameObject& camera,
                                float dt) {
    const float yaw = input.axis(touch_input::look_x) * XSensitivity;
    const float pitch = input.axis(touch_input::look_y) * YSensitivity;
    m_CharacterTargetRot = (m_CharacterTargetRot * Quat::euler({0, yaw, 0})).normalized();
    // Dragging up looks up.
    m_CameraTargetRot = (m_CameraTargetRot * Quat::euler({-pitch, 0, 0})).normalized();
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);
    if (smooth) {
        const float t = clamp01(smoothTime * dt);
        character.set_local_rotation(slerp(character.local_rotation(), m_CharacterTargetRot, t));
        camera.set_local_rotation(slerp(camera.local_rotation(), m_CameraTargetRot, t));
    } else {
        character.set_local_rotation(m_CharacterTargetRot);
        camera.set_local_rotation(m_CameraTargetRot);
    }
}

float bl_MouseLook::pitch_of(Quat q) {
    if (q.w < 0) q = Quat{-q.x, -q.y, -q.z, -q.w};
    return 2.0f * std::atan2(q.x, q.w) * rad_to_deg;
}

Quat bl_MouseLook::ClampRotationAroundXAxis(Quat q) const {
    // Scaled so w is 1, the x part is tan(pitch / 2); the other parts are kept as they are.
    // Turned right over in one go: the pitch is a half turn, past either limit.
    if (std::abs(q.w) < 1e-6f) return Quat::euler({q.x >= 0 ? MaximumX : MinimumX, 0, 0});
    const float w = q.w;
    q = Quat{q.x / w, q.y / w, q.z / w, 1};
    const float pitch = std::clamp(2.0f * std::atan(q.x) * rad_to_deg, MinimumX, MaximumX);
    q.x = std::tan(0.5f * pitch * deg_to_rad);
    return q.normalized();
}

} // namespace furrow
