/*
 * Registers the cargo-mode walker and supplies the switch-over step that the base class runs
 * midway through its boarding sequence.
 */
#include "characters/cargo_boarding_walker.h"

#include "level/cargo_level_manager.h"

namespace furrow {

FURROW_COMPONENT(bl_FirstPersonControllercargo);

void bl_FirstPersonControllercargo::declare(Declaration& d) {
    declare_walking_settings(d);
    declare_boarding(d);
    declare_walking_state(d);
    d.field("Game", Game).field("Driver", Driver);
}

void bl_FirstPersonControllercargo::switch_over(GameObject* point) {
    // Passing false makes a missing child throw instead of being skipped.
    hide_walking_stick(false);
    required(Game, "Game").Rainchack();
    show_driving(point, false);
}

} // namespace furrow
