// Runs play scripts in process against the fixture's engine, keeping what
// the run printed for the checks.
#pragma once

#include "app/script_runner.h"
#include "tests/support/engine_fixture.h"

#include <sstream>
#include <string_view>

namespace furrow::testing {

class ScriptTest : public EngineTest {
protected:
    using EngineTest::EngineTest;

    // The script's exit code; `out` and `err` hold what this run printed.
    int run(std::string_view script) {
        out.str({});
        err.str({});
        ScriptRun r(engine, out, err);
        return r.run(script);
    }

    std::ostringstream out, err;
};

} // namespace furrow::testing
