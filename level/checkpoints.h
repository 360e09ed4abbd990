// Route checkpoints worth 10 points each, paid out with the level bonus, and the gift pickups
// that reveal the next gift of a chain.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace furrow {

class Collider;

// A counting checkpoint. Passing it adds 10 points to the run's class-wide count; the level
// managers reset the count at level start and pay it out through the one that registered last.
class CheckpointsNC : public Component {
public:
    // The checkpoint that started last; the level-complete payout goes through it.
    static inline Shared<Ref<CheckpointsNC>> instance{};
    Ref<GameObject> partcals; // effect copied at the first child each time it is passed
    Ref<Text> Coins;          // running points, may be empty
    Ref<Text> totalcoin;      // level-complete panel: points + bonus, may be empty
    Ref<Text> earncoin;       // level-complete panel: points, may be empty
    // Points of the current level run.
    static inline Shared<int> count{0};

    // What a completed story or cargo level pays on top of the points.
    static constexpr int level_bonus = 150;
    static constexpr int points_per_checkpoint = 10;

    void declare(Declaration& d) override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    // Shows the points and the credit on the panel texts that are set, then adds
    // points + bonus to "totalBalance". The count stays until the next level start.
    void coins();

    // The payout on `instance`. When that checkpoint's scene has been unloaded since it
    // registered, its texts are gone and only the credit happens. Throws std::runtime_error
    // when no checkpoint has registered since the process started: nothing is credited.
    static void pay_registered(Engine& engine);

private:
    static void credit(Engine& engine);
    // Whether any checkpoint has registered in this process (the handle alone empties when its
    // scene goes).
    static inline Shared<bool> registered_{false};
};

// A gift pickup: taken once, it leaves an effect, shows the next gift and a sound, and goes.
class CheckpointsN1 : public Component {
public:
    Ref<GameObject> NextGigt;
    Ref<GameObject> Sounds;
    Ref<GameObject> animatedObject; // effect copied at the pickup's place

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
};

} // namespace furrow
