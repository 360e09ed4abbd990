/*
 * Adds two behaviours to the shared walker: a "milkfarmer" trigger swaps the walking objects for
 * the milking ones, and the switch-over to driving shows the arrow of the current level. Both
 * catch standard exceptions, so a missing reference skips only the steps after it. The trigger
 * handler logs the failure, while the switch-over drops it.
 */
#include "characters/story_boarding_walker.h"

#include "menu/level_selection.h"
#include "platform/physics/collider.h"

#include <exception>

namespace furrow {

FURROW_COMPONENT(bl_FirstPersonController);

void bl_FirstPersonController::declare(Declaration& d) {
    declare_walking_settings(d);
    declare_boarding(d);
    d.field("Arrow", Arrow);
    declare_walking_state(d);
    d.field("farmer", farmer)
        .field("milkfarmer", milkfarmer)
        .field("joystic", joystic)
        .field("Balti", Balti)
        .field("milkBalti", milkBalti)
        .field("complete", complete)
        .field("trigerfarm", trigerfarm)
        .field("Driver", Driver);
}

void bl_FirstPersonController::OnTriggerEnter(Collider& other) {
    try {
        GameObject& o = other.game_object();
        if (o.compare_tag("FarmerPoint")) board_at(o);
        if (o.compare_tag("milkfarmer")) start_milking();
    } catch (const std::exception& e) {
        log_error(e.what());
    }
}

void bl_FirstPersonController::start_milking() {
    // An empty reference makes required throw, so these run in order up to the first one missing:
    // with Balti unset, milkfarmer is shown and joystic hidden, but farmer stays active.
    required(milkfarmer, "milkfarmer").set_active(true);
    required(joystic, "joystic").set_active(false);
    required(Balti, "Balti").set_active(true);
    required(milkBalti, "milkBalti").set_active(true);
    required(complete, "complete").set_active(true);
    required(farmer, "farmer").set_active(false);
    required(trigerfarm, "trigerfarm").set_active(false);
}

void bl_FirstPersonController::switch_over(GameObject* point) {
    try {
        // A level without an arrow of its own boards without one.
        const int level = levelSelection::levelNo;
        // levelNo counts from 0 here: with 3 arrows, level 3 shows none.
        if (level >= 0 && level < static_cast<int>(Arrow.size()))
            if (GameObject* arrow = Arrow[static_cast<std::size_t>(level)].get())
                arrow->set_active(true);
        hide_walking_stick(true);
        show_driving(point, true);
    } catch (const std::exception&) {
        // The rest of this step is skipped; the walker still leaves a second later.
    }
}

} // namespace furrow
