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
    // A window run (the default without --headless). On the real clock,
    // unless --fps asks for the virtual one.
    bool window = false;
    bool fps_given = false;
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
    // `--record FILE`: a game run writes what the player did as a replayable play script.
    std::filesystem::path record;
    // `--autoplay MODE LEVEL` or `--autoplay all`: the autopilot plays levels.
    std::vector<std::string> autoplay;
    bool into_fail = false; // the autopilot drives into the level's "Fail" object instead
    // `--level MODE N`: start in that level; `level_index` is zero-based, N
    // counts from 1 as the level buttons show it.
    std::string level_mode;
    int level_index = -1;
    // `--screenshots DIR`: a picture of every scene and level start (a window run).
    std::filesystem::path screenshots_dir;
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
    std::string inspect_path;      // `inspect SCENE PATH`: that object and those under it
    std::string inspect_component; // `inspect SCENE --component CLASS`
    // `furrow edit [MODE N] [--scene NAME]`: the level editor in the window.
    bool edit = false;
    std::vector<std::string> edit_level; // MODE N, N from 1
    std::string edit_scene;
};

// A window run without --fps plays on the real clock (screenshots excepted,
// which need no watching).
inline bool on_real_clock(const RunnerOptions& o) {
    return o.window && !o.fps_given && o.screenshots_dir.empty();
}

// Only a player's own window run hands pressed links to the desktop's browser;
// scripted, fixed-clock and test runs log them and open nothing.
inline bool opens_links(const RunnerOptions& o) {
    return on_real_clock(o) && o.script.empty();
}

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

class Engine;

// The window side of a run, which only the executable has (the app tests run
// without one).
class WindowFrontend {
public:
    virtual ~WindowFrontend() = default;
    // Opens the window and hooks it into the engine's frame; when it cannot,
    // writes one line to `err` and returns the exit code.
    virtual std::optional<int> open(Engine& engine, const RunnerOptions& options,
                                    std::ostream& err) = 0;
    // Unhooks it before the engine goes.
    virtual void close(Engine& engine) = 0;
};

// A game run one frame at a time: the desktop's loop calls frame() until it says the run is
// over, a web page calls it once an animation frame.
class PlayLoop {
public:
    PlayLoop(Engine& engine, const RunnerOptions& options, std::ostream& err);
    // Loads the start-up scene (or --level's); an exit code when it does not load.
    std::optional<int> start();
    // One frame; false, without a frame, once the game quit or its --seconds ran out.
    bool frame();

private:
    Engine& engine_;
    const RunnerOptions& options_;
    std::ostream& err_;
    double end_ = 0;
    bool hinted_ = false;
    std::string scene_;
    double since_ = 0;
};

// Runs the game, or the script; headless, or in `window` when the options ask
// for one. Returns the exit code.
int run(const RunnerOptions& options, std::ostream& out, std::ostream& err,
        WindowFrontend* window = nullptr);

} // namespace furrow
