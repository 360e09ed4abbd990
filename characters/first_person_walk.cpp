/*
 * Moves a first-person walker and hands it over to the driving view when it enters a tagged
 * trigger. Update turns the view, latches jump presses and detects landings each frame;
 * FixedUpdate reads the stick, moves the capsule and then advances footsteps and camera bob from
 * the resulting motion. The two share m_Jump, m_Jumping and m_MoveDir. Boarding runs as a timed
 * sequence beside them, with switch_over left to the derived class, and ends by destroying the
 * walker.
 */
#include "characters/first_person_walk.h"

#include "platform/animation/animation.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/touch_controls.h"

#include <string>
#include <utility>

namespace furrow {
namespace {

constexpr std::string_view boarding_tag = "FarmerPoint";
constexpr std::string_view walking_parameter = "isWalking";

void show(GameObject& object, bool shown) {
    object.set_active(shown);
}

} // namespace

// Declaration is split into three groups so that a derived class can combine them and add its own
// fields.
void FirstPersonWalk::declare_walking_settings(Declaration& d) {
    d.field("m_IsWalking", m_IsWalking)
        .field("m_WalkSpeed", m_WalkSpeed)
        .field("m_RunSpeed", m_RunSpeed)
        .field("m_RunstepLenghten", m_RunstepLenghten)
        .field("m_JumpSpeed", m_JumpSpeed)
        .field("m_StickToGroundForce", m_StickToGroundForce)
        .field("m_GravityMultiplier", m_GravityMultiplier)
        .field("m_MouseLook", m_MouseLook)
        .field("m_UseFovKick", m_UseFovKick)
        .field("m_FovKick", m_FovKick)
        .field("m_UseHeadBob", m_UseHeadBob)
        .field("m_HeadBob", m_HeadBob)
        .field("m_JumpBob", m_JumpBob)
        .field("m_StepInterval", m_StepInterval)
        .field("m_FootstepSounds", m_FootstepSounds)
        .field("m_JumpSound", m_JumpSound)
        .field("m_LandSound", m_LandSound);
}

// Driver is not declared here although show_driving requires it; the cargo walker declares it
// itself.
void FirstPersonWalk::declare_boarding(Declaration& d) {
    d.field("fadePanel", fadePanel)
        .field("TCPanel", TCPanel)
        .field("drvCam", drvCam)
        .field("drvCanvas", drvCanvas);
}

void FirstPersonWalk::declare_walking_state(Declaration& d) {
    d.field("m_Camera", m_Camera)
        .field("m_Jump", m_Jump)
        .field("m_Input", m_Input)
        .field("m_MoveDir", m_MoveDir)
        .field("m_CharacterController", m_CharacterController)
        .field("m_CollisionFlags", m_CollisionFlags)
        .field("m_PreviouslyGrounded", m_PreviouslyGrounded)
        .field("m_OriginalCameraPosition", m_OriginalCameraPosition)
        .field("m_StepCycle", m_StepCycle)
        .field("m_NextStep", m_NextStep)
        .field("m_Jumping", m_Jumping)
        .field("m_AudioSource", m_AudioSource);
}

// ---------------------------------------------------------------- walking

void FirstPersonWalk::Start() {
    m_CharacterController = get_component<CharacterController>();
    m_Camera = Camera::main(engine());
    if (m_Camera) {
        // Taken before any bob has moved the camera, so it is the rest height that
        // UpdateCameraPosition returns to.
        m_OriginalCameraPosition = m_Camera->game_object().local_position();
        m_FovKick.Setup(m_Camera.get());
        m_HeadBob.Setup(*m_Camera, m_StepInterval);
        m_MouseLook.Init(game_object(), m_Camera->game_object());
    } else {
        // Looking and head bob are skipped without a camera, while moving the capsule does not
        // need one.
        log_error(class_name() + " on " + game_object().path() + ": no main camera to look with");
    }
    m_StepCycle = 0;
    // This gives 0, and the test in ProgressStepCycle is a strict "greater than", so standing
    // still is silent and the first moving step sounds.
    m_NextStep = m_StepCycle / 2;
    m_Jumping = false;
    m_AudioSource = get_component<AudioSource>();
}

bool FirstPersonWalk::grounded() const {
    return m_CharacterController && m_CharacterController->is_grounded();
}

void FirstPersonWalk::Update() {
    Input& input = Input::of(engine());
    if (m_Camera)
        m_MouseLook.LookRotation(input, game_object(), m_Camera->game_object(),
                                 engine().time().delta_time());
    // A press is latched because several frames may pass before the next fixed step. Only a
    // grounded fixed step clears it, so a press in the air is kept until landing.
    if (!m_Jump) m_Jump = input.key_down(touch_input::jump_key);

    const bool now = grounded();
    if (!m_PreviouslyGrounded && now) {
        start_effect(m_JumpBob.DoBobCycle(engine()));
        play_one_shot(m_LandSound);
        // Puts the next footstep at least half a cycle unit after the landing sound.
        m_NextStep = m_StepCycle + 0.5f;
        m_MoveDir.y = 0;
        m_Jumping = false;
    }
    // Walked off an edge: fall from rest, not with the push that kept it on the ground.
    if (!now && !m_Jumping && m_PreviouslyGrounded) m_MoveDir.y = 0;
    // Must come after both tests above, which compare this frame with the last one.
    m_PreviouslyGrounded = now;
}

void FirstPersonWalk::FixedUpdate() {
    // GetInput, step_speed and the other helpers called below use the capsule without a check and
    // rely on this one.
    if (!m_CharacterController) return;
    CharacterController& capsule = *m_CharacterController;
    const float dt = engine().time().fixed_delta_time();
    float speed = 0;
    GetInput(speed);

    GameObject& self = game_object();
    Vec3 desired = self.forward() * m_Input.y + self.right() * m_Input.x;
    // Along the ground underfoot, so slopes are walked rather than pushed into.
    if (auto hit = PhysicsWorld::of(engine()).sphere_cast(
            self.position(), capsule.radius, -Vec3::up(), capsule.height / 2,
            default_raycast_layers, TriggerQuery::ignore)) {
        // Removes the part of the heading that points into the ground. Heading (0, 0, 1) on a
        // normal of (0, 0.8, 0.6) has a dot product of 0.6 and becomes (0, -0.48, 0.64).
        desired -= hit->normal * desired.dot(hit->normal);
    }
    // Only direction survives this, so a half-pushed stick moves as fast as a full one. The
    // example above becomes (0, -0.6, 0.8), and its z part then gives 0.8 of the speed.
    desired = desired.normalized();
    m_MoveDir.x = desired.x * speed;
    m_MoveDir.z = desired.z * speed;

    if (capsule.is_grounded()) {
        // Set afresh each grounded step, so the downward push does not build up; in the air
        // gravity accumulates instead.
        m_MoveDir.y = -m_StickToGroundForce;
        if (m_Jump) {
            m_MoveDir.y = m_JumpSpeed;
            play_one_shot(m_JumpSound);
            m_Jump = false;
            m_Jumping = true;
        }
    } else {
        m_MoveDir += PhysicsWorld::of(engine()).gravity() * (m_GravityMultiplier * dt);
    }
    // m_MoveDir is a velocity and Move takes a displacement. The flags must be stored before
    // push_bodies reads them.
    m_CollisionFlags = static_cast<int>(capsule.Move(m_MoveDir * dt));
    push_bodies();

    ProgressStepCycle(speed);
    UpdateCameraPosition(speed);
}

void FirstPersonWalk::GetInput(float& speed) {
    const Input& input = Input::of(engine());
    m_Input = {input.axis(touch_input::horizontal), input.axis(touch_input::vertical)};
    const bool was_walking = m_IsWalking;
    m_IsWalking = !input.key(touch_input::run_key);
    speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;
    // Limits diagonals: (1, 1) has length 1.41 and becomes about (0.71, 0.71). Shorter input is
    // left alone.
    if (m_Input.length() > 1) m_Input = m_Input * (1 / m_Input.length());

    // The change is used up even when no kick starts, so switching to a run while standing still
    // gives no kick once the walker moves off.
    if (m_IsWalking != was_walking && m_UseFovKick &&
        m_CharacterController->velocity().sqr_length() > 0) {
        // A new kick replaces whatever kick or dip is under way; boarding goes on.
        for (SequenceHandle h : effects_)
            stop_sequence(h);
        effects_.clear();
        start_effect(m_IsWalking ? m_FovKick.FOVKickDown(engine()) : m_FovKick.FOVKickUp(engine()));
    }
}

// Adds the capsule's real speed to the chosen one, the latter scaled by m_RunstepLenghten when
// running. Footsteps and head bob share this figure and so keep related rates.
float FirstPersonWalk::step_speed(float speed) const {
    return m_CharacterController->velocity().length() +
           speed * (m_IsWalking ? 1.0f : m_RunstepLenghten);
}

void FirstPersonWalk::ProgressStepCycle(float speed) {
    const float dt = engine().time().fixed_delta_time();
    const bool moving =
        m_CharacterController->velocity().sqr_length() > 0 && (m_Input.x != 0 || m_Input.y != 0);
    // For example, walking at 5 with a real velocity of 5 adds 10 × 0.02 = 0.2 per step of 0.02 s,
    // so an interval of 5 takes about 25 steps.
    if (moving) m_StepCycle += step_speed(speed) * dt;
    if (Animator* animator = get_component<Animator>())
        animator->set_bool(walking_parameter, moving);
    if (!(m_StepCycle > m_NextStep)) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    PlayFootStepAudio();
}

void FirstPersonWalk::PlayFootStepAudio() {
    if (!grounded() || !m_AudioSource) return;
    // Index 0 holds the clip played last, so it is never picked twice running.
    const int n = static_cast<int>(m_FootstepSounds.size());
    // The pick starts at index 1, so a single clip has nothing to choose and stays silent.
    if (n < 2) return;
    const auto pick = static_cast<std::size_t>(Random::of(engine()).range(1, n));
    m_AudioSource->play_one_shot(m_FootstepSounds[pick].get());
    // Keeps the rule for index 0: playing index 2 of A, B, C leaves C, B, A.
    std::swap(m_FootstepSounds[pick], m_FootstepSounds[0]);
}

void FirstPersonWalk::UpdateCameraPosition(float speed) {
    if (!m_UseHeadBob || !m_Camera) return;
    GameObject& camera = m_Camera->game_object();
    Vec3 at;
    // Bobs only while moving on the ground. Otherwise just the height returns to rest, less the
    // landing dip, and x and z stay where the bob left them.
    if (m_CharacterController->velocity().length() > 0 && grounded()) {
        at = m_HeadBob.DoHeadBob(step_speed(speed), engine().time().fixed_delta_time());
        at.y -= m_JumpBob.Offset();
    } else {
        at = camera.local_position();
        at.y = m_OriginalCameraPosition.y - m_JumpBob.Offset();
    }
    camera.set_local_position(at);
}

void FirstPersonWalk::push_bodies() {
    // Standing on something is not pushing it.
    if (m_CollisionFlags & collided_below) return;
    // A tenth of the capsule's velocity goes to each touched body: at 5 units per second, an
    // impulse of 0.5. Kinematic bodies are passed over.
    const Vec3 impulse = m_CharacterController->velocity() * 0.1f;
    for (const ControllerHit& hit : m_CharacterController->hits()) {
        Rigidbody* body = hit.collider ? hit.collider->attached_rigidbody() : nullptr;
        if (body && !body->is_kinematic) body->add_impulse_at_point(impulse, hit.point);
    }
}

// A missing source or clip just means silence, unlike the boarding references, which are required.
void FirstPersonWalk::play_one_shot(const Ref<AudioClip>& clip) {
    if (m_AudioSource && clip) m_AudioSource->play_one_shot(clip.get());
}

// Keeps the handle so that GetInput can stop the effect. The boarding sequence is started without
// this, which is why a kick cannot cancel it.
void FirstPersonWalk::start_effect(Sequence sequence) {
    effects_.push_back(start_sequence(std::move(sequence)));
}

// ---------------------------------------------------------------- boarding

void FirstPersonWalk::OnTriggerEnter(Collider& other) {
    if (other.game_object().compare_tag(boarding_tag)) board_at(other.game_object());
}

void FirstPersonWalk::board_at(GameObject& point) {
    m_WalkSpeed = 0;
    boarding_started_ = true;
    start_sequence(DelayForDRV(Ref<GameObject>(&point)));
}

// The fade panel shows at 0 s, switch_over runs at 1 s and the walker is destroyed at 2 s.
Sequence FirstPersonWalk::DelayForDRV(Ref<GameObject> point) {
    show(required(fadePanel, "fadePanel"), true);
    co_await wait_seconds(1);
    switch_over(point.get());
    co_await wait_seconds(1);
    final_step();
}

void FirstPersonWalk::final_step() {
    show(required(TCPanel, "TCPanel"), false);
    // Comes last, since the steps before it still read this component's references.
    engine().destroy(&game_object());
}

// With checked false, children 1 and 2 and a mesh on child 1 must exist, or it throws. With true,
// absent ones are skipped.
void FirstPersonWalk::show_driving(GameObject* point, bool checked) {
    GameObject& rig = required(drvCam, "drvCam");
    Camera* camera = rig.get_component_in_children<Camera>(true);
    // Tested before the point is destroyed, so a rig without a camera stops here with the point
    // still in place.
    if (!camera) throw std::runtime_error(class_name() + ": no camera in drvCam");
    camera->set_enabled(true);
    // Gone, the boarding point cannot fire again.
    if (point) engine().destroy(point);
    show(required(drvCanvas, "drvCanvas"), true);
    show(required(Driver, "Driver"), true);

    GameObject& self = game_object();
    // Index 1 needs at least two children and index 2 at least three. A checked walker with two
    // gets its body mesh hidden and nothing more.
    if (!checked || self.child_count() > 1) {
        GameObject& body = required_child(self, 1, "the walker");
        if (auto* mesh = body.get_component<MeshRenderer>())
            mesh->set_enabled(false);
        else if (!checked)
            throw std::runtime_error(class_name() + ": the walker's child 1 has no body mesh");
    }
    if (!checked || self.child_count() > 2) show(required_child(self, 2, "the walker"), false);
}

// Hides only the first child of the panel's first child; final_step hides the whole panel a second
// later. With checked true, a panel lacking either level is left as it is.
void FirstPersonWalk::hide_walking_stick(bool checked) {
    GameObject& panel = required(TCPanel, "TCPanel");
    if (checked && (panel.child_count() == 0 || panel.child(0)->child_count() == 0)) return;
    show(required_child(required_child(panel, 0, "TCPanel"), 0, "TCPanel's child 0"), false);
}

// Turns a null child into an error naming the class, the parent and the index, so callers can use
// the reference directly.
GameObject& FirstPersonWalk::required_child(GameObject& parent, std::size_t index,
                                            const char* what) const {
    if (GameObject* child = parent.child(index)) return *child;
    throw std::runtime_error(class_name() + ": " + what + " has no child " + std::to_string(index));
}

} // namespace furrow
