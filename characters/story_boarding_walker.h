// The story-mode walker: walks to the vehicle and boards it, showing the level's route arrow,
// and hands over to the milking scene at the milking trigger.
#pragma once

#include "characters/first_person_walk.h"

namespace furrow {

class bl_FirstPersonController : public FirstPersonWalk {
public:
    std::vector<Ref<GameObject>> Arrow; // route arrow per level

    Ref<GameObject> farmer;
    Ref<GameObject> milkfarmer;
    Ref<GameObject> joystic;
    Ref<GameObject> Balti;
    Ref<GameObject> milkBalti;
    Ref<GameObject> complete;
    Ref<GameObject> trigerfarm;

    void declare(Declaration& d) override;
    // A failure here is logged and ends the handler; what was done stays done.
    void OnTriggerEnter(Collider& other) override;

protected:
    // A failure ends the switch-over quietly at that step; the boarding goes on.
    void switch_over(GameObject* point) override;

private:
    void start_milking();
};

} // namespace furrow
