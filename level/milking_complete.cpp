/*
 * Activates the completion object when a collider tagged "milkcom" enters this object's trigger,
 * and ignores colliders with other tags.
 */
#include "level/milking_complete.h"

#include "level/level_rules.h"
#include "platform/physics/collider.h"

namespace furrow {

FURROW_COMPONENT(milkingcomplete);

void milkingcomplete::declare(Declaration& d) {
    d.field("complete", complete);
}

void milkingcomplete::OnTriggerEnter(Collider& other) {
    if (other.game_object().compare_tag("milkcom")) level_rules::set_active(complete, true);
}

} // namespace furrow
