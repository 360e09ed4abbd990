/*
 * Three kinds of route marker that react to the player by hiding an arrow object, showing the
 * checkpoint object and removing themselves, so a marker is used up once reached. They share the
 * tag test and keep no state; one of them also leaves an effect and hides a further object.
 */
#include "level/route_arrows.h"

#include "level/level_rules.h"
#include "platform/physics/collider.h"

namespace furrow {
namespace {

using level_rules::set_active;

bool is_player(Collider& other) {
    return other.game_object().compare_tag("Player");
}

} // namespace

FURROW_COMPONENT(arrow);
FURROW_COMPONENT(arrowchange);
FURROW_COMPONENT(ArrowP);

void arrow::declare(Declaration& d) {
    d.field("arrows", arrows).field("chackpoints", chackpoints);
}

// The removal lands at the end of the frame, so the swap below still runs.
void arrow::OnTriggerEnter(Collider& other) {
    if (!is_player(other)) return;
    engine().destroy(&game_object());
    set_active(arrows, false);
    set_active(chackpoints, true);
}

void arrowchange::declare(Declaration& d) {
    d.field("arrow", arrow)
        .field("chackpoints", chackpoints)
        .field("partcals", partcals)
        .field("reverse", reverse);
}

void arrowchange::OnTriggerEnter(Collider& other) {
    if (!is_player(other)) return;
    if (partcals) {
        const GameObject& self = game_object();
        // Without children the marker's own place is used for the effect.
        const GameObject& place = self.child_count() > 0 ? *self.child(0) : self;
        engine().instantiate(*partcals, place.position(), place.rotation());
    }
    engine().destroy(&game_object());
    // Inside this class the name means the member reference, which hides the component class of
    // the same name.
    set_active(arrow, false);
    set_active(chackpoints, true);
    set_active(reverse, false);
}

void ArrowP::declare(Declaration& d) {
    d.field("Arrow", Arrow).field("chackpoitnt", chackpoitnt);
}

void ArrowP::OnTriggerEnter(Collider& other) {
    if (!is_player(other)) return;
    set_active(Arrow, false);
    set_active(chackpoitnt, true);
    engine().destroy(&game_object());
}

} // namespace furrow
