// The cargo-mode walker: walks to the tractor and boards it, letting the level manager set the
// view distance for driving.
#pragma once

#include "characters/first_person_walk.h"

namespace furrow {

class GameManagecARGO;

class bl_FirstPersonControllercargo : public FirstPersonWalk {
public:
    Ref<GameManagecARGO> Game;

    void declare(Declaration& d) override;

protected:
    // Every reference and child must be there: a missing one stops the boarding with an error.
    void switch_over(GameObject* point) override;
};

} // namespace furrow
