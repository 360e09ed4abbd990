#include "app/runner.h"

#include "app/autopilot.h"
#include "app/autoplay_command.h"
#include "app/edit_commands.h"
#include "app/input_recorder.h"
#include "app/inspect_command.h"
#include "app/log_echo.h"
#include "app/output_files.h"
#include "app/profile_command.h"
#include "app/screenshots_command.h"
#include "app/script_runner.h"
#include "app/session.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/shared_state.h"
#include "platform/device/device.h"
#include "platform/render/render.h"
#include "platform/services/ad_face.h"
#include "platform/services/ad_network.h"
#include "platform/services/remote_config.h"
#include "platform/store/store.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace furrow {
namespace {

// A store file of its own for one script run, removed with its SQLite side files.
class TemporaryStore {
public:
    // An empty directory means the system's temporary one. mkstemp replaces the six X characters
    // in place and creates the file, so the name is already taken when the store opens it; the
    // descriptor is not needed for that and is closed at once.
    explicit TemporaryStore(std::filesystem::path dir) {
        if (dir.empty()) dir = std::filesystem::temp_directory_path();
        std::string name = (dir / "furrow-store-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        // Reported as a StoreError so that run handles it together with a store that does not
        // open.
        if (fd < 0) throw StoreError("cannot create a store file in " + dir.string());
        ::close(fd);
        path_ = name;
    }
    ~TemporaryStore() {
        // The error code is ignored on purpose: side files often do not exist, and a destructor
        // must not throw.
        std::error_code ec;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(path_.string() + suffix, ec);
    }
    // A copy would remove the file while the other object still stands for it.
    TemporaryStore(const TemporaryStore&) = delete;
    TemporaryStore& operator=(const TemporaryStore&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Ctrl+C (or a polite kill) ends a game run at the end of its frame, as Quit does, so a
// recording gets its closing checks and the window closes cleanly.
volatile std::sig_atomic_t stop_requested = 0;
// Sets a flag and nothing else, because little more is allowed inside a signal handler. The loop
// in play looks at it between frames.
extern "C" void request_stop(int) {
    stop_requested = 1;
}

// Seconds between interstitials in a game run.
constexpr double game_interstitial_cap = 60;

// A number on the command line is a number: "nan" and "inf" read as doubles, and every
// comparison with a NaN is false, so a range check alone lets it through.
const CLI::Validator finite_number(
    [](const std::string& text) {
        double d = 0;
        try {
            std::size_t used = 0;
            d = std::stod(text, &used);
            if (used != text.size()) return std::string("expected a number, got " + text);
        } catch (const std::exception&) {
            return std::string("expected a number, got " + text);
        }
        return std::isfinite(d) ? std::string() : "expected a finite number, got " + text;
    },
    "NUMBER");

// The longest game run --seconds asks for: a day of frames.
constexpr double max_run_seconds = 86400;

// Runs that play on a store file of their own unless --store names one.
bool temporary_store_run(const RunnerOptions& options) {
    return !options.script.empty() || !options.autoplay.empty() || options.session ||
           !options.screenshots_dir.empty() || options.edit;
}

// Seconds of frames in one scene after which an endless run says what it waits for.
constexpr double idle_hint_seconds = 30;

int play(Engine& engine, const RunnerOptions& options, std::ostream& err,
         const std::function<bool()>& output_failed) {
    PlayLoop loop(engine, options, err);
    if (auto code = loop.start()) return *code;
    // A file of the run that can no longer be written ends the run: it is reported after.
    while (!output_failed() && loop.frame()) {
    }
    return exit_ok;
}

} // namespace

PlayLoop::PlayLoop(Engine& engine, const RunnerOptions& options, std::ostream& err)
    : engine_(engine), options_(options), err_(err) {}

std::optional<int> PlayLoop::start() {
    const auto& scenes = engine_.build_list();
    if (scenes.empty()) {
        err_ << "furrow: the build list names no start-up scene\n";
        return exit_failed;
    }
    if (!options_.level_mode.empty()) {
        // Straight into the level, the way its level button leaves it.
        const AutoplayMode mode = *autoplay_mode(options_.level_mode);
        // The level is checked before it is stored: a number past the last level would
        // play level 1 and leave the stored level out of range.
        std::string error;
        const int count = level_count_in_scene(engine_, mode, error);
        if (count < 0) {
            err_ << "furrow: the " << options_.level_mode << " level scene did not load: " << error
                 << '\n';
            return exit_failed;
        }
        if (options_.level_index >= count) {
            err_ << "furrow: --level " << options_.level_mode << " takes 1 to " << count << ", not "
                 << options_.level_index + 1 << '\n';
            return exit_usage;
        }
        choose_level(engine_, mode, options_.level_index);
        if (!engine_.load_scene_now(mode_scene(mode))) {
            err_ << "furrow: the " << options_.level_mode
                 << " level scene did not load: " << engine_.last_load_error() << '\n';
            return exit_failed;
        }
    } else if (!engine_.load_scene_now(scenes.front())) {
        err_ << "furrow: the start-up scene did not load: " << engine_.last_load_error() << '\n';
        return exit_failed;
    }
    end_ = options_.seconds ? *options_.seconds - 1e-6 : std::numeric_limits<double>::infinity();
    // Headless, no player answers a screen that waits for one: a run with no end of its own
    // says so once, when its scene has stood still for a while.
    hinted_ = options_.seconds.has_value() || options_.window;
    scene_ = engine_.active_scene().name();
    since_ = engine_.time().real_time_precise();
    return std::nullopt;
}

bool PlayLoop::frame() {
    const Device& device = Device::of(engine_);
    if (device.quit_requested() || stop_requested || engine_.time().real_time_precise() >= end_)
        return false;
    engine_.step();
    const double now = engine_.time().real_time_precise();
    if (engine_.active_scene().name() != scene_) {
        scene_ = engine_.active_scene().name();
        since_ = now;
    } else if (!hinted_ && now - since_ >= idle_hint_seconds) {
        err_ << "furrow: the game has waited " << idle_hint_seconds << " s in scene " << scene_
             << " for a player, and a headless run has none: it runs until the game quits. "
                "End it with Ctrl+C, or run with --seconds S, --script FILE, --session or "
                "--autoplay MODE LEVEL\n"
             << std::flush;
        hinted_ = true;
    }
    return true;
}

std::filesystem::path default_session_log() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::filesystem::path(state) / "furrow" / "session.log";
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    return dir / ("furrow-" + std::to_string(::getuid())) / "session.log";
}

std::optional<int> parse_command_line(int argc, const char* const* argv, RunnerOptions& options,
                                      std::ostream& out, std::ostream& err) {
    CLI::App app{"Furrow, the tractor and farming game."};
    app.set_version_flag("--version", "furrow " FURROW_VERSION);
    auto* headless = app.add_flag("--headless", options.headless,
                                  "Run without a window on the virtual clock, with fixed frame "
                                  "times");
    app.add_flag("--window", options.window,
                 "Play in a window (the default without --headless; exit 2 when there is no "
                 "display). With --fps N on the virtual clock, so a run repeats exactly")
        ->excludes(headless);
    auto* script = app.add_option("--script", options.script, "Run a play script and exit")
                       ->check(CLI::ExistingFile);
    app.add_option("--store", options.store,
                   "The saved-progress file (default: " + Store::default_path().string() +
                       "; a script run without it gets a fresh store, removed afterwards)");
    app.add_option("--device-memory", options.device_memory_mb,
                   "The device memory the game sees, in MB")
        ->check(finite_number & CLI::NonNegativeNumber);
    auto* fps = app.add_option("--fps", options.fps,
                               "Virtual frames per second (default 60; a window run without it "
                               "is on the real clock)")
                    ->check(finite_number & CLI::Range(1.0, 1000.0));
    app.add_option_function<std::string>(
           "--screen",
           [&options](const std::string& text) {
               int w = 0, h = 0;
               char x = 0, extra = 0;
               std::istringstream in(text);
               if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || in >> extra || w < 1 ||
                   h < 1 || w > 16384 || h > 16384)
                   throw CLI::ValidationError("--screen", "expected WIDTHxHEIGHT in pixels, "
                                                          "e.g. 1280x720, got " +
                                                              text);
               options.screen = std::make_pair(w, h);
           },
           "The screen size the UI is laid out for, WIDTHxHEIGHT in pixels (default 1280x720)")
        ->type_name("WxH");
    app.add_option("--log", options.log_file, "Also write the log lines to this file");
    auto* seconds =
        app.add_option("--seconds", options.seconds,
                       "Stop a game run after this many seconds of frames (default: until the game "
                       "quits)")
            ->check(finite_number & CLI::Range(0.0, max_run_seconds))
            ->excludes(script);
    app.add_option("--audio-out", options.audio_out,
                   "Write the game's mixed sound to this WAV file (48 kHz stereo, on the "
                   "game's clock)");
    app.add_option("--remote-config-url", options.remote_config_url,
                   "Where the start-up scene fetches its remote settings (http or https); "
                   "without it the game starts on the built-in values");
    auto* autoplay =
        app.add_option("--autoplay", options.autoplay,
                       "The autopilot plays level LEVEL of MODE (story, tractor, cargo), or with "
                       "`all` every level of every mode, and exits")
            ->expected(0, 2)
            ->excludes(script)
            ->excludes(seconds);
    app.add_option("--record", options.record,
                   "Write what the player does in this game run (input, presses, frame times) "
                   "as a play script that replays it headless")
        ->excludes(script)
        ->excludes(autoplay);
    std::vector<std::string> level_words;
    auto* level = app.add_option("--level", level_words,
                                 "Start straight in level N of MODE (story, tractor, cargo), N "
                                 "counting from 1 as the level buttons show it; with --autoplay "
                                 "(and nothing after it) the autopilot plays that level")
                      ->expected(2)
                      ->excludes(script);
    app.add_flag("--into-fail", options.into_fail,
                 "With --autoplay: drive into the level's Fail object; exit 0 when the level "
                 "fails")
        ->needs(autoplay);
    app.add_flag("--session", options.session,
                 "Play a whole session from start-up: first-run screen, main menu, story "
                 "levels by the autopilot, back to the menu; ends with a summary")
        ->excludes(script)
        ->excludes(autoplay)
        ->excludes(seconds)
        ->excludes(level);
    app.add_flag("--verbose", options.verbose,
                 "With --session: also print the game's log as it goes (it is always kept in "
                 "the log file: --log, default " +
                     default_session_log().string() + ")");
    app.add_option("--screenshots", options.screenshots_dir,
                   "Write a PNG of every scene and of the start of every level of every mode "
                   "into DIR, and exit (a window run: script/screenshots)")
        ->excludes(script)
        ->excludes(autoplay)
        ->excludes(level)
        ->excludes(headless);
    CLI::App* profile =
        app.add_subcommand("profile", "Run the profiling scene's profilers on the real clock and "
                                      "write each profile as CSV and an SVG plot");
    profile->add_option("--scene", options.profile_scene,
                        "The profiling scene (default Profiling)");
    profile->add_option("--out", options.profile_out,
                        "Where the CSV and SVG files go (default " +
                            default_profile_out().string() + ")");
    CLI::App* inspect = app.add_subcommand(
        "inspect", "List the scenes, or show one scene's objects with their components' fields "
                   "(and values) and operations: the names a play script can use");
    inspect->add_option("SCENE", options.inspect_scene, "The scene to show");
    inspect->add_option("PATH", options.inspect_path,
                        "Only the object at PATH and those under it (e.g. /Canvas/Panel1)");
    inspect->add_option("--component", options.inspect_component,
                        "Only objects with a component of class CLASS, and only that component");
    app.add_option("--scenes", options.scene_dir,
                   "Read the scenes and prefabs from DIR instead of the game's own (an editor's "
                   "copy)")
        ->check(CLI::ExistingDirectory);
    CLI::App* edit = app.add_subcommand(
        "edit", "Open the level editor in the window on a level (MODE N, default story 1) or on "
                "a scene (--scene NAME); its keys are in docs/editor.md");
    edit->add_option("LEVEL", options.edit_level, "MODE N: story, tractor or cargo, N from 1")
        ->expected(2);
    edit->fallthrough(); // --scenes and the other run options after it too
    edit->add_option("--scene", options.edit_scene, "A scene by name (Garage, MySelection, ...)");
    app.footer("Levels count from 1, as the level buttons show them, wherever a level number "
               "is typed or printed.\n"
               "Exit codes: 0 fine, 1 a check failed, 2 a bad command line or script.\n"
               "Play scripts are described in docs/play-scripts.md.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? exit_ok : exit_usage;
    }
    options.profile = profile->parsed();
    options.inspect = inspect->parsed();
    options.edit = edit->parsed();
    if (options.edit && options.headless) {
        err << "furrow: the editor opens a window; edit scenes headless with a play script's "
               "edit commands\n";
        return exit_usage;
    }
    if (options.inspect) return std::nullopt;
    if (options.profile) return std::nullopt; // always headless, on the real clock
    options.fps_given = fps->count() > 0;
    if (!options.headless) options.window = true;
    if (!level_words.empty()) {
        int n = 0;
        try {
            std::size_t used = 0;
            n = std::stoi(level_words[1], &used);
            if (used != level_words[1].size()) n = 0;
        } catch (const std::exception&) {
            n = 0;
        }
        if (!autoplay_mode(level_words[0]) || n < 1) {
            err << "furrow: --level takes MODE N: MODE story, tractor or cargo, N from 1 as "
                   "the level buttons show it\n";
            return exit_usage;
        }
        options.level_mode = level_words[0];
        options.level_index = n - 1;
    }
    // A bare --autoplay reads as one empty word.
    std::erase(options.autoplay, std::string());
    if (autoplay->count() > 0 && options.autoplay.empty()) {
        if (options.level_mode.empty()) {
            err << "furrow: --autoplay takes MODE LEVEL or all, or goes with --level MODE N\n";
            return exit_usage;
        }
        options.autoplay = {options.level_mode, std::to_string(options.level_index + 1)};
    } else if (!options.autoplay.empty() && !options.level_mode.empty()) {
        err << "furrow: --level goes with a bare --autoplay, not --autoplay MODE LEVEL\n";
        return exit_usage;
    }
    return std::nullopt;
}

int run(const RunnerOptions& given, std::ostream& out, std::ostream& err, WindowFrontend* window) {
    RunnerOptions options = given;
    // A session keeps the game's log in a file whatever it prints, so its summary can name it.
    const bool default_log = options.session && options.log_file.empty();
    if (default_log) options.log_file = default_session_log();
    if (options.inspect) {
        InspectOptions inspect;
        inspect.scene = options.inspect_scene;
        inspect.scene_dir = options.scene_dir;
        inspect.path_prefix = options.inspect_path;
        inspect.component = options.inspect_component;
        return run_inspect_command(inspect, out, err);
    }
    if (options.profile) {
        ProfileCommandOptions profile;
        profile.scene = options.profile_scene;
        if (!options.profile_out.empty()) profile.out_dir = options.profile_out;
        profile.scene_dir = options.scene_dir;
        return run_profile_command(profile, out, err);
    }
    std::string script;
    if (!options.script.empty()) {
        // Read no more than a script may hold; the parser refuses the rest by its line.
        std::ifstream in(options.script, std::ios::binary);
        script.resize(ScriptLimits::max_script_bytes + 1);
        in.read(script.data(), static_cast<std::streamsize>(script.size()));
        if (in.bad() || (!in && !in.eof())) {
            err << "furrow: cannot read " << options.script.string() << '\n';
            return exit_usage;
        }
        script.resize(static_cast<std::size_t>(in.gcount()));
    }
    // No file the run writes may be the progress it plays on.
    if (options.store || !temporary_store_run(options)) {
        const std::filesystem::path store = options.store ? *options.store : Store::default_path();
        if (auto named = names_store_file(store, {options.log_file, options.audio_out,
                                                  options.record, options.screenshots_dir})) {
            err << "furrow: " << named->string() << " is the store's file (" << store.string()
                << "); name another file for the run to write\n";
            return exit_usage;
        }
    }
    OutputFile log_file;
    if (!options.log_file.empty()) {
        std::string dir_error;
        // The default log lives in a folder of this user's own and is never opened through a
        // link, so no other user can point it at a file of ours.
        const bool opened =
            default_log ? !user_log_dir(dir_error).empty() && log_file.open(options.log_file, true)
                        : log_file.open(options.log_file);
        if (!opened && default_log) {
            // The session goes on, and its summary says the log was not kept.
            options.log_file.clear();
        } else if (!opened) {
            err << "furrow: " << log_file.error() << '\n';
            return exit_usage;
        }
    }
    std::optional<LogEcho> file_echo;
    if (log_file.is_open()) file_echo.emplace(log_file.stream());

    // Every run starts from the class-wide values the process started with.
    reset_shared_state();
    std::optional<TemporaryStore> temporary;
    EngineOptions engine_options;
    engine_options.frame_time = 1.0 / options.fps;
    engine_options.real_clock = on_real_clock(options);
    engine_options.scene_dir = options.scene_dir;
    Engine engine(engine_options);
    if (options.window) {
        if (!window) {
            err << "furrow: this program was built without a window; run with --headless\n";
            return exit_usage;
        }
        if (auto code = window->open(engine, options, err)) return *code;
    }
    // The window lets go of the engine before the engine goes.
    struct Unhook {
        WindowFrontend* window;
        Engine& engine;
        ~Unhook() {
            if (window) window->close(engine);
        }
    } unhook{options.window ? window : nullptr, engine};
    try {
        std::filesystem::path store_path = Store::default_path();
        if (options.store) {
            store_path = *options.store;
        } else if (temporary_store_run(options)) {
            temporary.emplace(options.temp_dir);
            store_path = temporary->path();
        }
        engine.set_store(std::make_unique<Store>(store_path));
    } catch (const StoreError& e) {
        err << "furrow: " << e.what() << '\n';
        return exit_usage;
    }
    if (options.device_memory_mb) Device::of(engine).set_memory_mb(*options.device_memory_mb);
    Device::of(engine).set_launch_urls(opens_links(options));
    // Nothing reads a headless run's draw lists (screenshots and pixel checks
    // need a window), so its passes gather no items.
    if (!options.window) RenderSystem::of(engine).null_backend().set_recording(false);
    if (options.screen)
        RenderSystem::of(engine).screen_size = {static_cast<float>(options.screen->first),
                                                static_cast<float>(options.screen->second)};
    RemoteConfigClient::set_default_url(options.remote_config_url);
    // The ads and the consent form show as the player would see them.
    AdFace::of(engine);
    std::optional<WavFileSink> audio_out;
    InputRecorder* recorder = nullptr;
    // The first file of the run that could not be written, for its one line.
    const auto output_error = [&]() -> std::string {
        if (audio_out && !audio_out->error().empty()) return audio_out->error();
        if (recorder && !recorder->error().empty()) return recorder->error();
        if (!log_file.error().empty()) return log_file.error();
        return {};
    };
    if (!options.audio_out.empty()) {
        try {
            audio_out.emplace(options.audio_out);
        } catch (const WavError& e) {
            err << "furrow: " << e.what() << '\n';
            return exit_usage;
        }
        AudioSystem::of(engine).add_sink(&*audio_out);
    }

    int code = exit_ok;
    if (!options.script.empty()) {
        if (std::string problem = recording_problem(script); !problem.empty()) {
            err << "furrow: " << options.script.string() << ": " << problem << '\n';
            return exit_usage;
        }
        ScriptRun script_run(engine, out, err);
        code = script_run.run(script);
    } else if (!options.screenshots_dir.empty()) {
        code = run_screenshots(engine, options, out, err);
    } else if (!options.autoplay.empty()) {
        code = run_autoplay(engine, options, out, err);
    } else if (options.session) {
        code = run_session(engine, options, out, err);
    } else if (options.edit) {
        stop_requested = 0;
        std::signal(SIGINT, request_stop);
        std::signal(SIGTERM, request_stop);
        code = run_editor(engine, options, err, [] { return stop_requested != 0; });
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    } else {
        LogEcho echo(out);
        // A player meets ads as a live unit serves them, not on every request.
        AdNetwork::of(engine).set_frequency_cap(AdKind::interstitial, game_interstitial_cap);
        if (!options.record.empty()) {
            recorder = &engine.system<InputRecorder>();
            std::string error;
            if (!recorder->start(options.record, error)) {
                err << "furrow: " << error << '\n';
                return exit_usage;
            }
        }
        stop_requested = 0;
        std::signal(SIGINT, request_stop);
        std::signal(SIGTERM, request_stop);
        try {
            code = play(engine, options, err, [&] { return !output_error().empty(); });
        } catch (const StoreError& e) {
            // Playing on would lose every step from here: stop and say why.
            err << "furrow: " << e.what() << '\n';
            code = exit_failed;
        }
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        if (recorder) recorder->finish();
    }
    if (audio_out) {
        AudioSystem::of(engine).remove_sink(&*audio_out);
        audio_out->close();
    }
    file_echo.reset();
    log_file.close();
    // A file cut short is a failed run, whatever the game did.
    if (std::string error = output_error(); !error.empty()) {
        err << "furrow: " << error << '\n';
        if (code == exit_ok) code = exit_failed;
    }
    // The engine, and the store with it, closes before the temporary file goes.
    return code;
}

} // namespace furrow
