// Play-script command that lets the autopilot play the level of the current scene.
#include "app/autopilot.h"
#include "app/script_runner.h"

#include <cstdio>

namespace furrow {
namespace {

constexpr double default_level_limit = 300; // game seconds

// autoplay [fail] [SECONDS]: plays to completion (or into the Fail object) and
// reports like a check.
void autoplay(ScriptRun& run, Args args) {
    AutoplayGoal goal = AutoplayGoal::complete;
    double limit = default_level_limit;
    std::size_t at = 0;
    if (at < args.size() && !args[at].quoted && args[at].text == "fail") {
        goal = AutoplayGoal::fail;
        ++at;
    }
    if (at < args.size()) {
        limit = run.number(args[at]);
        if (limit <= 0) throw ScriptError("autoplay takes a time limit of more than 0 seconds");
        ++at;
    }
    if (at < args.size()) throw ScriptError("usage: autoplay [fail] [SECONDS]");
    if (!is_level_scene(run.engine()))
        throw ScriptError("autoplay wants a level scene (load one first)");
    const AutoplayResult result = autoplay_level(run.engine(), goal, limit);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", result.game_seconds);
    std::string found = std::string(outcome_word(result.outcome)) + " after " + seconds + " s";
    const bool ok = reached(result, goal);
    if (!ok) found += ", trying to reach " + result.detail;
    run.check(ok, goal == AutoplayGoal::fail ? "the level failed" : "the level completed", found);
}

const CommandRegistration autoplay_commands{{
    {"autoplay", "autoplay [fail] [SECONDS]", 0, 2, autoplay},
}};

} // namespace
} // namespace furrow
