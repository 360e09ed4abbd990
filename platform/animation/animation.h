// The animator: named bool parameters, inverse-kinematics goals for hands and
// feet, and a look-at target, with a per-frame IK pass for the game's scripts.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

enum class AvatarIKGoal { left_foot = 0, right_foot = 1, left_hand = 2, right_hand = 3 };

class Animator : public Component {
public:
    // The parameters the animator's state machine offers, set in scene data
    // ("parameters": ["Walk", "Run"]); each starts false.
    std::vector<std::string> parameters;
    float speed = 1;
    bool ik_pass = true; // whether OnAnimatorIK runs at all
    int layer_count = 1;

    // Setting or reading a parameter the animator does not offer is logged
    // as an error and does nothing (reads give false).
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    bool has_parameter(std::string_view name) const;
    void add_parameter(std::string_view name); // false until set

    struct IKGoal {
        Vec3 position;
        Quat rotation;
        float position_weight = 0;
        float rotation_weight = 0;
    };
    void set_ik_position(AvatarIKGoal goal, Vec3 position) { goal_(goal).position = position; }
    void set_ik_rotation(AvatarIKGoal goal, Quat rotation) { goal_(goal).rotation = rotation; }
    // Weights are clamped to 0..1.
    void set_ik_position_weight(AvatarIKGoal goal, float weight);
    void set_ik_rotation_weight(AvatarIKGoal goal, float weight);
    const IKGoal& ik_goal(AvatarIKGoal goal) const { return goals_[index(goal)]; }

    void set_look_at_weight(float weight); // clamped to 0..1
    void set_look_at_position(Vec3 position) { look_at_position_ = position; }
    float look_at_weight() const { return look_at_weight_; }
    Vec3 look_at_position() const { return look_at_position_; }

    int ik_passes() const { return ik_passes_; }

    void OnEnable() override;
    void declare(Declaration& d) override;

private:
    friend class AnimationSystem;
    static std::size_t index(AvatarIKGoal g) { return static_cast<std::size_t>(g) & 3u; }
    IKGoal& goal_(AvatarIKGoal g) { return goals_[index(g)]; }

    std::map<std::string, bool, std::less<>> values_;
    std::array<IKGoal, 4> goals_{};
    float look_at_weight_ = 0;
    Vec3 look_at_position_;
    int ik_passes_ = 0;
};

// Runs the IK pass every frame in the animation phase, after LateUpdate and
// before the cameras: OnAnimatorIK(layer) on the live components of each
// object whose animator is enabled and asks for it.
class AnimationSystem : public EngineSystem {
public:
    explicit AnimationSystem(Engine&) {}
    static AnimationSystem& of(Engine& engine) { return engine.system<AnimationSystem>(); }

    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::animation, 0}};
        return slots;
    }
    void run(FramePhase) override { run_ik_pass(); }
    void run_ik_pass();

private:
    friend class Animator;
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<Animator>> order_;    // this pass's animators, reused
    std::vector<Ref<Component>> targets_; // one animator's components, reused
};

} // namespace furrow
