/*
 * Chooses a drop-off by the tag of the object that enters. Both kinds swap the props and remove
 * the arriving object and this one, so a drop-off is used up. The plough also gets extra drag and
 * completes the level.
 */
#include "level/plough_trigger.h"

#include "level/level_rules.h"
#include "level/story_level_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace furrow {

using level_rules::set_active;

FURROW_COMPONENT(ActiveProps);

void ActiveProps::declare(Declaration& d) {
    d.field("disableProp", disableProp).field("enableProp", enableProp).field("Level", Level);
}

// Removals land at the end of the frame, so every step after them still runs.
void ActiveProps::OnTriggerEnter(Collider& other) {
    GameObject& object = other.game_object();
    if (object.compare_tag("PlowTrigger")) {
        set_active(disableProp, false);
        set_active(enableProp, true);
        // The body is looked for through the parents, so the tagged object can be a mere part of
        // the implement.
        if (auto* body = object.get_component_in_parent<Rigidbody>()) body->drag = dropped_drag;
        engine().destroy(&object);
        if (Level) Level->Completed();
        engine().destroy(&game_object());
    }
    if (object.compare_tag("TrolleyTrigger")) {
        set_active(disableProp, false);
        set_active(enableProp, true);
        engine().destroy(&object);
        engine().destroy(&game_object());
    }
}

} // namespace furrow
