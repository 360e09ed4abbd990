// `furrow --headless --session`: a whole game session played by the autopilot.
//
// The session is a player going through the game: start-up, splash and
// loading screens, the first-run screen (accepting the policy when it shows),
// the main menu's Play, story mode and current-level buttons, then two story
// levels played by the autopilot (Next on the complete panel between them)
// and back to the menu through the level-list button. Full-screen ads are
// closed a moment after they open. Every wait has a limit on the virtual
// clock, so a session that gets stuck says what it waited for and ends.
#pragma once

#include "app/runner.h"
#include "platform/core/engine.h"

#include <filesystem>
#include <iosfwd>

namespace furrow {

// How long the session waits for one thing to happen (virtual seconds of
// frames), and how long a player looks at a screen or an ad before acting.
struct SessionTimings {
    double step_limit = 120;
    double glance = 0.5;
    double ad_glance = 1.0;
    double level_limit = 600; // game time the autopilot gets for one level
};

// What the session prints besides its own lines and the summary.
struct SessionOutput {
    bool verbose = false;             // the game's log lines as they come
    std::filesystem::path log_file;   // where the log is kept, named in the summary
    bool remote_config_given = false; // else the failed fetch at start-up is expected
};

// Plays a session on `engine` (its store already set) and returns the exit
// code: 0 when it got back to the menu, 1 when something did not happen in
// time or the autopilot did not complete a level.
int run_session(Engine& engine, const RunnerOptions& options, std::ostream& out, std::ostream& err);
int run_session(Engine& engine, const SessionTimings& timings, std::ostream& out, std::ostream& err,
                const SessionOutput& output = {});

} // namespace furrow
