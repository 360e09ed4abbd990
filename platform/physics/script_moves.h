// Play-script support: put an object into a trigger volume, or take it out again.
#pragma once

#include "platform/core/engine.h"

#include <string>

namespace furrow {

// Moves `mover` (with its children) so that its first collider sits at the
// centre of `target`'s trigger, then runs frames until the engine has reported
// the contact. Returns an error text, empty on success.
std::string enter_trigger(Engine& engine, GameObject& mover, GameObject& target,
                          int frame_limit = 60);

// Moves `mover` clear of every trigger it is in (back to where it stood before
// its first enter_trigger, or else well above them) and runs frames until the
// exits have been reported. Returns an error text, empty on success.
std::string leave_triggers(Engine& engine, GameObject& mover, int frame_limit = 60);

} // namespace furrow
