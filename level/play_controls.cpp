/*
 * Switches the Canvas beside it to match whether time runs, and writes only when the two differ.
 */
#include "level/play_controls.h"

#include "platform/ui/layout.h"

namespace furrow {

FURROW_COMPONENT(PlayControls);

void PlayControls::apply() {
    const bool running = engine().time().time_scale() > 0;
    if (auto* canvas = game_object().get_component<Canvas>();
        canvas && canvas->enabled() != running)
        canvas->set_enabled(running);
}

} // namespace furrow
