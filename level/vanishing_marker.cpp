/*
 * Destroys its own object, rather than hiding it, when something tagged Player enters.
 */
#include "level/vanishing_marker.h"

#include "platform/physics/collider.h"

namespace furrow {

FURROW_COMPONENT(field);

void field::OnTriggerEnter(Collider& other) {
    if (other.game_object().compare_tag("Player")) engine().destroy(&game_object());
}

} // namespace furrow
