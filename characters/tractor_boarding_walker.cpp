/*
 * Boards the tractor by calling the level manager before the shared driving steps; final_step logs
 * a failure instead of passing it on.
 */
#include "characters/tractor_boarding_walker.h"

#include "level/tractor_level_manager.h"

#include <exception>

namespace furrow {

FURROW_COMPONENT(bl_FirstPersonControllerNew);

void bl_FirstPersonControllerNew::declare(Declaration& d) {
    declare_walking_settings(d);
    declare_boarding(d);
    declare_walking_state(d);
    d.field("Game", Game).field("Driver", Driver);
}

void bl_FirstPersonControllerNew::switch_over(GameObject* point) {
    // An unset Game throws here, before anything else is switched.
    required(Game, "Game").Rainchack();
    show_driving(point, false);
    hide_walking_stick(false);
}

void bl_FirstPersonControllerNew::final_step() {
    try {
        FirstPersonWalk::final_step();
    } catch (const std::exception& e) {
        log_error(e.what());
    }
}

} // namespace furrow
