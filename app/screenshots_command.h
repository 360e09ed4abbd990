// `furrow --window --screenshots DIR`: a picture of every scene and of the
// start of every level of every mode.
#pragma once

#include "app/runner.h"
#include "platform/core/engine.h"

#include <iosfwd>

namespace furrow {

int run_screenshots(Engine& engine, const RunnerOptions& options, std::ostream& out,
                    std::ostream& err);

} // namespace furrow
