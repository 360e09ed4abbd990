/*
 * Start launches one sequence that waits out the delay, shows drvcanvas and hides Ctrl, and only
 * then reports completion to the level manager if one is set.
 */
#include "level/delayed_completion.h"

#include "level/level_rules.h"
#include "level/story_level_manager.h"

namespace furrow {

using level_rules::set_active;

FURROW_COMPONENT(complete222);

void complete222::declare(Declaration& d) {
    d.field("level", level).field("drvcanvas", drvcanvas).field("Ctrl", Ctrl);
}

void complete222::Start() {
    start_sequence(finish());
}

Sequence complete222::finish() {
    co_await wait_seconds(delay_seconds);
    set_active(drvcanvas, true);
    set_active(Ctrl, false);
    if (level) level->Completed();
}

} // namespace furrow
