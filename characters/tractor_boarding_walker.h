// The tractor-mode walker: walks to the tractor and boards it, letting the level manager set
// the view distance for driving.
#pragma once

#include "characters/first_person_walk.h"

namespace furrow {

class GameManagerTractorMode;

class bl_FirstPersonControllerNew : public FirstPersonWalk {
public:
    Ref<GameManagerTractorMode> Game;

    void declare(Declaration& d) override;

protected:
    // A missing reference or child stops the boarding with an error.
    void switch_over(GameObject* point) override;
    // A failure here is logged and the walker stays.
    void final_step() override;
};

} // namespace furrow
