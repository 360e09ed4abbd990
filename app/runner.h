// The `furrow` executable: its command line, and a headless run of the game or a play script.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace furrow {

struct RunnerOptions {
    bool headless = false;
    std::filesystem::path script; // empty: play the game
    std::optional<std::filesystem::path>
        store; // none: the user's store, or a fresh one for a script, autoplay or session
    std::optional<int> device_memory_mb;
    double fps = 60; // virtual frames per second
    // `--screen WxH`; none: the engine's 1280x720.
    std::optional<std::pair<int, int>> screen;
    std::filesystem::path log_file;  // empty: stdout only
    std::optional<double> seconds;   // a game run stops after this much time
    std::filesystem::path temp_dir;  // for a script's fresh store; empty: the system's
    std::filesystem::path scene_dir; // empty: the game's scenes
    std::string remote_config_url;   // empty: no remote configuration service
    std::filesystem::path audio_out; // empty: the mixed sound goes to no file
    // `--autoplay MODE LEVEL` or `--autoplay all`: the autopilot plays levels.
    std::vector<std::string> autoplay;
    bool into_fail = false; // the autopilot drives into the level's "Fail" object instead
    // `--session`: a whole session from start-up, played by the autopilot.
    bool session = false;
    // `--verbose`: a session also prints the game's log as it goes.
    bool verbose = false;
    // `furrow profile`: run the profiling scene's profilers on the real clock.
    bool profile = false;
    std::string profile_scene = "Profiling";
    std::filesystem::path profile_out; // empty: default_profile_out()
    // `furrow inspect [SCENE]`: the scenes, or one scene's objects, fields and operations.
    bool inspect = false;
    std::string inspect_scene;
};

// Exit codes.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1; // a check failed, or the game did not start
inline constexpr int exit_usage = 2;  // a bad command line or script

// Reads the command line into `options`. Returns an exit code when the process
// ends here (--help, --version, a bad command line), nothing when it runs on.
std::optional<int> parse_command_line(int argc, const char* const* argv, RunnerOptions& options,
                                      std::ostream& out, std::ostream& err);

// Where a session keeps the game's log when no --log is given.
std::filesystem::path default_session_log();

// Runs the game, or the script, headless; returns the exit code.
int run(const RunnerOptions& options, std::ostream& out, std::ostream& err);

} // namespace furrow
