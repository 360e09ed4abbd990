/*
 * Runs the autopilot from the command line and turns its results into printed text and an exit
 * code. run_autoplay sorts the option's words into one level or the whole set and refuses bad
 * wording with exit_usage before a scene is loaded. Both paths load the level through load_level,
 * hand the engine to autoplay_level and judge the outcome with reached. A single level prints one
 * sentence, the whole set a table with a row per level. Results go to out and errors to err, so a
 * caller can keep the two apart.
 */
#include "app/autoplay_command.h"

#include "app/autopilot.h"
#include "platform/store/store.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace furrow {
namespace {

// Game seconds one level may take before the autopilot gives up on it.
constexpr double level_time_limit = 300;

// Rounds to one decimal, so 12.34 reads 12.3. snprintf stops at the buffer's size and ends the
// text with a null.
std::string seconds_text(double s) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", s);
    return buffer;
}

// Loads the mode's level scene on `level`; false (with the reason on `err`) when it does not load.
bool load_level(Engine& engine, AutoplayMode mode, int level, std::ostream& err) {
    // The choice comes before the load, so that the scene comes up with this level already stored
    // as the chosen one.
    choose_level(engine, mode, level);
    if (engine.load_scene_now(mode_scene(mode))) return true;
    err << "furrow: the " << mode_word(mode)
        << " level scene did not load: " << engine.last_load_error() << '\n';
    return false;
}

// `number` counts from 1, as the level buttons show it; the store keeps `number - 1`.
int play_one(Engine& engine, AutoplayMode mode, const std::string& level_word, bool into_fail,
             std::ostream& out, std::ostream& err) {
    // 0 stands for "not a level number" from here on, since level numbers start at 1.
    int number = 0;
    try {
        std::size_t used = 0;
        number = std::stoi(level_word, &used);
        // stoi stops at the first character it can't use, so "3x" gives 3 with used at 1 of 2
        // characters. Comparing the lengths turns that down.
        if (used != level_word.size()) number = 0;
    } catch (const std::exception&) {
        // stoi throws both for a word without a number and for one too large for an int; both end
        // in the same usage message as "0" or "-2".
        number = 0;
    }
    if (number < 1) {
        err << "furrow: --autoplay wants a level number from 1, not " << level_word << '\n';
        return exit_usage;
    }
    const int level = number - 1;
    // Checked before the level is stored, so a wrong number leaves the store as it was.
    std::string error;
    // A negative count means the scene did not load, with the reason in error. That is a failure
    // of the run, while a number out of range is a usage error.
    const int count = level_count_in_scene(engine, mode, error);
    if (count < 0) {
        err << "furrow: the " << mode_word(mode) << " level scene did not load: " << error << '\n';
        return exit_failed;
    }
    // With 5 levels, the word "5" gives level 4 and passes, while "6" gives level 5 and is
    // refused.
    if (level >= count) {
        err << "furrow: " << mode_word(mode) << " mode has levels 1 to " << count << '\n';
        return exit_usage;
    }
    if (!load_level(engine, mode, level, err)) return exit_failed;
    const AutoplayGoal goal = into_fail ? AutoplayGoal::fail : AutoplayGoal::complete;
    const AutoplayResult result = autoplay_level(engine, goal, level_time_limit);
    out << mode_word(mode) << ' ' << number << ": " << outcome_word(result.outcome) << " after "
        << seconds_text(result.game_seconds) << " s, " << result.coins_paid << " coins";
    if (!reached(result, goal)) out << "; was trying to reach " << result.detail;
    out << '\n';
    return reached(result, goal) ? exit_ok : exit_failed;
}

int play_all(Engine& engine, std::ostream& out, std::ostream& err) {
    char line[160];
    std::snprintf(line, sizeof line, "%-8s %5s  %-10s %8s %6s  %s\n", "mode", "level", "result",
                  "seconds", "coins", "trying to reach");
    out << line;
    bool all_completed = true;
    for (AutoplayMode mode : {AutoplayMode::story, AutoplayMode::tractor, AutoplayMode::cargo}) {
        // Level 0 is loaded ahead of the loop because level_count reads the loaded scene. The loop
        // therefore skips the load for level 0 and starts playing it directly.
        if (!load_level(engine, mode, 0, err)) return exit_failed;
        const int count = level_count(engine, mode);
        for (int level = 0; level < count; ++level) {
            if (level > 0 && !load_level(engine, mode, level, err)) return exit_failed;
            const AutoplayResult result =
                autoplay_level(engine, AutoplayGoal::complete, level_time_limit);
            const bool done = reached(result, AutoplayGoal::complete);
            // A level that isn't completed lowers the exit code but the run goes on to the next
            // one. A scene that does not load ends the whole run.
            all_completed = all_completed && done;
            std::snprintf(line, sizeof line, "%-8s %5d  %-10s %8s %6d  %s\n",
                          std::string(mode_word(mode)).c_str(), level + 1,
                          std::string(outcome_word(result.outcome)).c_str(),
                          seconds_text(result.game_seconds).c_str(), result.coins_paid,
                          done ? "" : result.detail.c_str());
            out << line;
            // Flushed per row, so progress shows while the later levels are still being played.
            out.flush();
        }
    }
    return all_completed ? exit_ok : exit_failed;
}

} // namespace

int run_autoplay(Engine& engine, const RunnerOptions& options, std::ostream& out,
                 std::ostream& err) {
    const auto& words = options.autoplay;
    if (words.size() == 1 && words[0] == "all") {
        if (options.into_fail) {
            err << "furrow: --into-fail plays one level: --autoplay MODE LEVEL --into-fail\n";
            return exit_usage;
        }
        return play_all(engine, out, err);
    }
    // The empty test must come first, as words[0] does not exist without it. An unknown mode and a
    // wrong number of words then share one message.
    const auto mode = words.empty() ? std::nullopt : autoplay_mode(words[0]);
    if (words.size() != 2 || !mode) {
        err << "furrow: --autoplay takes MODE LEVEL (MODE story, tractor or cargo) or all\n";
        return exit_usage;
    }
    return play_one(engine, *mode, words[1], options.into_fail, out, err);
}

} // namespace furrow
