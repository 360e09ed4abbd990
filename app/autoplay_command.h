// `furrow --headless --autoplay MODE LEVEL` and `--autoplay all`.
#pragma once

#include "app/runner.h"
#include "platform/core/engine.h"

#include <iosfwd>

namespace furrow {

// Plays what options.autoplay names on `engine` (its store already set) and
// returns the exit code.
int run_autoplay(Engine& engine, const RunnerOptions& options, std::ostream& out,
                 std::ostream& err);

} // namespace furrow
