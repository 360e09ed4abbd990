// `furrow --headless --session`: a whole game session played by the autopilot.
#pragma once

#include "app/runner.h"
#include "platform/engine.h"

#include <iosfwd>

namespace furrow {

// Plays a session on `engine` (its store already set) and returns the exit code.
int run_session(Engine& engine, const RunnerOptions& options, std::ostream& out,
                std::ostream& err);

} // namespace furrow
