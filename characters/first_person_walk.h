// The first-person walker every level mode boards its vehicle with: capsule movement, touch
// look, head bob, running kick and footsteps, and the boarding sequence the three variants
// share. A variant adds its own trigger handling and switch-over.
#pragma once

#include "characters/fov_kick.h"
#include "characters/head_bob_curve.h"
#include "characters/landing_dip.h"
#include "characters/mouse_look.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace furrow {

class CharacterController;
class Collider;

class FirstPersonWalk : public Component {
public:
    // Walking settings.
    bool m_IsWalking = true; // false while running
    float m_WalkSpeed = 5;
    float m_RunSpeed = 10;
    float m_RunstepLenghten = 0.7f;
    float m_JumpSpeed = 10;
    float m_StickToGroundForce = 10;
    float m_GravityMultiplier = 2;
    bl_MouseLook m_MouseLook;
    bool m_UseFovKick = true;
    bl_FOVKick m_FovKick;
    bool m_UseHeadBob = true;
    bl_CurveControlledBob m_HeadBob;
    bl_LerpControlledBob m_JumpBob;
    float m_StepInterval = 5;
    std::vector<Ref<AudioClip>> m_FootstepSounds; // index 0: the clip played last
    Ref<AudioClip> m_JumpSound;
    Ref<AudioClip> m_LandSound;

    // Boarding references.
    Ref<GameObject> fadePanel;
    Ref<GameObject> TCPanel; // walking controls; child 0's child 0 goes at switch-over
    Ref<GameObject> drvCam;
    Ref<GameObject> drvCanvas;

    // Walking state.
    Ref<Camera> m_Camera;
    bool m_Jump = false; // latched until the next physics step
    Vec2 m_Input;
    Vec3 m_MoveDir; // units per second
    Ref<CharacterController> m_CharacterController;
    int m_CollisionFlags = 0;
    bool m_PreviouslyGrounded = false;
    Vec3 m_OriginalCameraPosition;
    float m_StepCycle = 0;
    float m_NextStep = 0;
    bool m_Jumping = false;
    Ref<AudioSource> m_AudioSource;

    // The seated driver, shown at switch-over.
    Ref<GameObject> Driver;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    // Boards at a "FarmerPoint"; the story walker adds its milking trigger.
    void OnTriggerEnter(Collider& other) override;

    // Whether boarding has begun (the sequence may still be running).
    bool boarding() const { return boarding_started_; }

protected:
    // The shared parts of a variant's declaration, in its order: settings, then state.
    void declare_walking_settings(Declaration& d);
    void declare_boarding(Declaration& d);
    void declare_walking_state(Declaration& d);

    // "FarmerPoint": stand still and start the boarding sequence.
    void board_at(GameObject& point);

    // The hand-over to driving, one frame 1 s after the trigger.
    virtual void switch_over(GameObject* point) = 0;
    // Hides the walking controls and removes the walker, 1 s after the switch-over.
    virtual void final_step();

    // The driving pieces every variant switches on: the vehicle camera, the boarding point
    // gone, canvas and driver shown, and the walker's body hidden. `checked` skips what the
    // scene does not have instead of failing on it.
    void show_driving(GameObject* point, bool checked);
    // TCPanel's child 0's child 0, hidden; unchecked, a missing one is an error.
    void hide_walking_stick(bool checked);

    // An empty reference where the scene must supply one: an error naming the field.
    template <class T> T& required(const Ref<T>& ref, const char* field) const {
        if (!ref) throw std::runtime_error(class_name() + ": " + field + " is not set");
        return *ref;
    }
    GameObject& required_child(GameObject& parent, std::size_t index, const char* what) const;

private:
    Sequence DelayForDRV(Ref<GameObject> point);
    void GetInput(float& speed);
    void ProgressStepCycle(float speed);
    void PlayFootStepAudio();
    void UpdateCameraPosition(float speed);
    void push_bodies();
    void play_one_shot(const Ref<AudioClip>& clip);
    float step_speed(float speed) const;
    bool grounded() const;
    void start_effect(Sequence sequence);

    bool boarding_started_ = false;
    std::vector<SequenceHandle> effects_; // view kicks and landing dips, not the boarding
};

} // namespace furrow
