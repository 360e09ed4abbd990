// The executable's command line and its headless runs, in process.
#include "app/output_files.h"
#include "app/runner.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/shared_state.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace furrow {
namespace {

using ::testing::HasSubstr;

// Counts its frames in the log and asks the game to quit after `frames` of them.
class RunnerQuitter : public Component {
public:
    // The count is lowered before it is compared: 10 reaches 0 on the tenth frame and quits, while
    // 0 goes to -1 and moves away from the test.
    int frames = 0; // 0: never quits
    void declare(Declaration& d) override { d.field("frames", frames); }
    void Update() override {
        // Logged before the quit check, so the frame that quits is counted too: 10 frames give 10
        // lines.
        log_info("frame");
        if (--frames == 0) Device::of(engine()).quit();
    }
};
// Registers the class under its name, which is how the scene file below can ask for it as a
// component type.
FURROW_COMPONENT(RunnerQuitter);

// Gives each test a folder with a one-scene game and options for a headless run in it. Tests
// adjust the options or rewrite the files, then call run_with.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        dir = std::filesystem::temp_directory_path() /
              ("furrow-runner-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "tmp");
        // Boot is the only scene in the build order, so it is the one a game run starts in.
        write("scenes/build.json", R"(["Boot"])");
        scene_with_quitter(0);
        options.headless = true;
        options.scene_dir = dir / "scenes";
        // Temporary files go into a folder of the test's own, so that a test can check that
        // nothing stays behind.
        options.temp_dir = dir / "tmp";
    }
    ~RunnerTest() override {
        std::filesystem::remove_all(dir);
        reset_shared_state();
    }

    // Replaces the whole file, which is closed when the statement ends. The folder must exist
    // already: a failed open is not reported.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    // Rewrites the start-up scene, so it takes effect from the next run on.
    void scene_with_quitter(int frames) {
        write("scenes/Boot.json", R"({"objects": [{"name": "Quitter", "components": [)"
                                  R"({"type": "RunnerQuitter", "fields": {"frames": )" +
                                      std::to_string(frames) + "}}]}]}");
    }
    // Every script goes into the same file, so a second call replaces the first one's text. The
    // name also appears in expected error messages.
    std::filesystem::path script(const std::string& text) {
        write("test.play", text);
        return dir / "test.play";
    }
    // Empties both outputs first, so the checks see this run alone. The captured log is not
    // emptied: a test that counts frames over several runs clears it itself.
    int run_with(const RunnerOptions& o) {
        out.str({});
        err.str({});
        return run(o, out, err);
    }

    std::filesystem::path dir;
    RunnerOptions options;
    std::ostringstream out, err;
    LogCapture log;
};

TEST_F(RunnerTest, CommandLine) {
    // These strings must outlive the table, which holds only pointers into them. The script has to
    // exist on disk, since a path to no file is refused with 2.
    const std::string existing = script("boot\n").string();
    const std::string missing = (dir / "missing.play").string();
    const struct {
        std::vector<const char*> args;
        // No value means that the line is accepted and the run may go on; a value is the exit code
        // to end with at once, 0 after help or version and 2 for a bad line.
        std::optional<int> code;
    } cases[] = {
        {{"--headless"}, std::nullopt},
        {{"--headless", "--script", existing.c_str(), "--fps", "30"}, std::nullopt},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{}, std::nullopt}, // a window run
        {{"--window", "--fps", "30"}, std::nullopt},
        {{"--window", "--headless"}, 2},
        {{"--level", "story", "2"}, std::nullopt},
        {{"--headless", "--level", "story", "2", "--autoplay"}, std::nullopt},
        {{"--headless", "--level", "story", "0"}, 2}, // buttons count from 1
        {{"--headless", "--level", "garden", "1"}, 2},
        {{"--headless", "--level", "story", "2", "--autoplay", "story", "1"}, 2},
        {{"--headless", "--autoplay"}, 2},
        {{"--headless", "--fast"}, 2},
        {{"--headless", "--fps", "0"}, 2},
        {{"--headless", "--fps", "nan"}, 2},
        {{"--headless", "--seconds", "nan"}, 2},
        {{"--headless", "--seconds", "inf"}, 2},
        {{"--headless", "--seconds", "1e308"}, 2},
        {{"--headless", "--seconds", "86401"}, 2},
        {{"--headless", "--seconds", "86400"}, std::nullopt},
        {{"--headless", "--device-memory", "-5"}, 2},
        {{"--headless", "--screen", "800x600"}, std::nullopt},
        {{"--headless", "--screen", "800"}, 2},
        {{"--headless", "--screen", "0x600"}, 2},
        {{"--headless", "--screen", "800x600x2"}, 2},
        {{"--headless", "--script", missing.c_str()}, 2},
        {{"--headless", "--script", existing.c_str(), "--seconds", "3"}, 2},
        {{"--headless", "--autoplay", "story", "3"}, std::nullopt},
        {{"--headless", "--autoplay", "all"}, std::nullopt},
        {{"--headless", "--autoplay", "story", "3", "--into-fail"}, std::nullopt},
        {{"--headless", "--into-fail"}, 2},
        {{"--headless", "--autoplay", "story", "3", "--seconds", "3"}, 2},
        {{"--headless", "--session"}, std::nullopt},
        {{"--headless", "--session", "--seconds", "3"}, 2},
        {{"--headless", "--session", "--autoplay", "all"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"furrow"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Fresh options for each case, so that no flag of an earlier line carries over into the
        // next.
        RunnerOptions parsed;
        std::ostringstream o, e;
        EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), parsed, o, e),
                  c.code)
            << ::testing::PrintToString(c.args) << e.str();
    }

    const char* argv[] = {"furrow",    "--headless", "--store",  "/x/p.db", "--device-memory",
                          "256",       "--fps",      "30",       "--log",   "/x/run.log",
                          "--seconds", "2.5",        "--screen", "1024x768"};
    RunnerOptions parsed;
    std::ostringstream o, e;
    ASSERT_EQ(parse_command_line(std::size(argv), argv, parsed, o, e), std::nullopt) << e.str();
    EXPECT_EQ(parsed.store, std::filesystem::path("/x/p.db"));
    EXPECT_EQ(parsed.device_memory_mb, 256);
    EXPECT_EQ(parsed.fps, 30);
    EXPECT_EQ(parsed.log_file, "/x/run.log");
    EXPECT_EQ(parsed.seconds, 2.5);
    EXPECT_EQ(parsed.screen, std::make_pair(1024, 768));
    EXPECT_FALSE(parsed.window);

    // --level counts as the buttons do; a bare --autoplay plays that level.
    const char* level_argv[] = {"furrow", "--level", "story", "2", "--autoplay"};
    RunnerOptions level;
    ASSERT_EQ(parse_command_line(std::size(level_argv), level_argv, level, o, e), std::nullopt);
    // A level without --headless means a window, though --window was not given.
    EXPECT_TRUE(level.window);
    // The rate counts as given only when the line names it, so a default can be told from a
    // choice.
    EXPECT_FALSE(level.fps_given);
    // Button 2 is stored as index 1, while the autoplay words below keep the number as it was
    // typed.
    EXPECT_EQ(level.level_index, 1);
    EXPECT_EQ(level.autoplay, (std::vector<std::string>{"story", "2"}));
}

// A plain run or a chosen level opens links. A fixed frame rate, a script, screenshots or a
// headless run turns that off, even where there is a window.
TEST_F(RunnerTest, OnlyAPlayersOwnWindowRunOpensLinks) {
    const std::string existing = script("boot\n").string();
    const struct {
        std::vector<const char*> args;
        bool opens;
    } cases[] = {
        {{}, true},
        {{"--level", "story", "2"}, true},
        {{"--window", "--fps", "30"}, false},
        {{"--headless"}, false},
        {{"--window", "--script", existing.c_str()}, false},
        {{"--screenshots", "shots"}, false},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"furrow"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunnerOptions parsed;
        std::ostringstream o, e;
        ASSERT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), parsed, o, e),
                  std::nullopt)
            << e.str();
        EXPECT_EQ(opens_links(parsed), c.opens) << ::testing::PrintToString(c.args);
    }
}

// Calls run() directly with a window asked for. The message has to name --headless, the way to run
// without one.
TEST_F(RunnerTest, AWindowRunWithoutAWindowSaysSoAndExits2) {
    options.headless = false;
    options.window = true;
    EXPECT_EQ(run(options, out, err), 2);
    EXPECT_NE(err.str().find("--headless"), std::string::npos) << err.str();
}

// The second run must find 0 again: had the first run's store been kept and reused, it would find
// 5. The empty temporary folder then shows that both stores were removed.
TEST_F(RunnerTest, AScriptWithoutAStoreGetsAFreshOneRemovedAfterwards) {
    options.script = script("store set totalBalance 5\nexpect store totalBalance 5\n");
    EXPECT_EQ(run_with(options), 0) << out.str() << err.str();
    options.script = script("expect store totalBalance 0\n");
    EXPECT_EQ(run_with(options), 0) << out.str() << err.str();
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

TEST_F(RunnerTest, AScriptWritesIntoTheStoreItIsGiven) {
    options.store = dir / "progress.db";
    options.script = script("store set totalBalance 5\n");
    ASSERT_EQ(run_with(options), 0) << err.str();
    // Opens the store anew after the run has ended, so the value comes from the file and not from
    // the run's memory.
    EXPECT_EQ(Store(dir / "progress.db").get("totalBalance"), 5);
}

TEST_F(RunnerTest, AGameRunStopsWhenTheGameQuitsOrAfterItsSeconds) {
    options.store = dir / "progress.db";
    options.log_file = dir / "run.log";
    scene_with_quitter(10);
    EXPECT_EQ(run_with(options), 0) << err.str();
    EXPECT_EQ(log.count("frame"), 10u);
    // Log lines go to the output as well as to the log file, each with its level in front.
    EXPECT_THAT(out.str(), HasSubstr("info: frame\n"));
    std::ifstream file(dir / "run.log");
    std::string first;
    std::getline(file, first);
    EXPECT_EQ(first, "info: frame");

    // The capture spans both runs; without this the 10 frames of the first would be added to the
    // second's.
    log.clear();
    scene_with_quitter(0);
    options.seconds = 0.5;
    options.fps = 30;
    EXPECT_EQ(run_with(options), 0) << err.str();
    // Half a second at 30 frames a second is 15 frames. The quitter is set to 0, so only the time
    // limit can end this run.
    EXPECT_EQ(log.count("frame"), 15u);
}

TEST_F(RunnerTest, AGameRunWithNoEndSaysWhatItWaitsForAndHowToEndIt) {
    options.store = dir / "progress.db";
    // At 60 frames a second, 31 * 60 frames last 31 s, just past the 30 s after which the hint is
    // printed.
    scene_with_quitter(31 * 60); // stands in the one scene past the hint, then quits
    EXPECT_EQ(run_with(options), 0);
    EXPECT_THAT(err.str(), HasSubstr("waited 30 s in scene Boot for a player"));
    EXPECT_THAT(err.str(), HasSubstr("End it with Ctrl+C, or run with --seconds S"));

    scene_with_quitter(0);
    // 40 s is also past the 30 s mark, so the empty error output shows that a known end is what
    // silences the hint, not a short run.
    options.seconds = 40; // ends by itself: nothing to say
    EXPECT_EQ(run_with(options), 0);
    EXPECT_EQ(err.str(), "");
}

TEST_F(RunnerTest, AGameRunWhoseStartUpSceneFailsExitsWithOne) {
    options.store = dir / "progress.db";
    // The options are fine but the scene does not parse, so the exit code is 1 and not the 2 of a
    // bad command line.
    write("scenes/Boot.json", "{ not json");
    EXPECT_EQ(run_with(options), 1);
    EXPECT_THAT(err.str(), HasSubstr("the start-up scene did not load"));
}

// The file exists and can be read but is no database. That counts as a wrong option, so the code
// is 2 and not 1.
TEST_F(RunnerTest, AStoreThatCannotOpenIsABadCommandLine) {
    write("not-a-db", "this is not a database file, it is text that goes on long enough");
    options.store = dir / "not-a-db";
    EXPECT_EQ(run_with(options), 2);
}

// Every file a run writes: a full disk ends the run with one line naming the file and the
// reason, and exit 1, whatever kind of run it was; never an abort, never a silent exit 0.
TEST_F(RunnerTest, AFailedWriteOfAnyFileEndsTheRunWithOneLineAndExitOne) {
    scene_with_quitter(0); // the game would run its whole 100 s
    struct Case {
        const char* what;
        // A pointer to member lets each row say which path option receives the failing file, so
        // one loop covers them all.
        std::filesystem::path RunnerOptions::*file;
        bool script;
        const char* line;
    };
    const Case cases[] = {
        {"sound of a game run", &RunnerOptions::audio_out, false,
         "furrow: /dev/full: cannot be written (No space left on device)\n"},
        {"recording", &RunnerOptions::record, false,
         "furrow: cannot write /dev/full (No space left on device)\n"},
        {"log of a game run", &RunnerOptions::log_file, false,
         "furrow: cannot write /dev/full (No space left on device)\n"},
        {"sound of a script run", &RunnerOptions::audio_out, true,
         "furrow: /dev/full: cannot be written (No space left on device)\n"},
        {"log of a script run", &RunnerOptions::log_file, true,
         "furrow: cannot write /dev/full (No space left on device)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerOptions o = options;
        o.store = dir / "progress.db";
        if (c.script)
            o.script = script("boot\nframes 200\n");
        else
            o.seconds = 100;
        // On Linux this device can be opened, but every write to it fails with "No space left on
        // device", which stands in for a full disk.
        o.*c.file = "/dev/full";
        log.clear();
        EXPECT_EQ(run_with(o), 1);
        // Compared whole, so a second line, or the same failure reported twice, fails the test.
        EXPECT_EQ(err.str(), c.line);
        if (!c.script) {
            // The full 100 s would be thousands of frames; fewer than 100 shows that the run
            // stopped early and did not just report the failure at its end.
            EXPECT_LT(log.count("frame"), 100u); // ended at the failed write
        }
    }
}

// The store is recognised by the file a path leads to, not by its spelling: a detour through a
// subfolder counts, and so does the "-wal" file a database keeps beside it. The refusal comes
// before anything is written, so the 700 coins survive.
TEST_F(RunnerTest, NoFileARunWritesMayBeTheStore) {
    const std::filesystem::path db = dir / "progress.db";
    Store(db).set("coins", 700);
    // The folder must exist for the path through "sub/.." to lead back to the store.
    std::filesystem::create_directories(dir / "sub");
    struct Case {
        std::filesystem::path RunnerOptions::*file;
        std::filesystem::path path;
    };
    const Case cases[] = {
        {&RunnerOptions::log_file, db},
        {&RunnerOptions::audio_out, dir / "sub" / ".." / "progress.db"},
        {&RunnerOptions::record, db.string() + "-wal"},
        {&RunnerOptions::screenshots_dir, db},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        RunnerOptions o = options;
        o.store = db;
        o.seconds = 0.1;
        o.*c.file = c.path;
        EXPECT_EQ(run_with(o), 2);
        EXPECT_THAT(err.str(), HasSubstr("is the store's file"));
        EXPECT_EQ(Store(db).get("coins"), 700);
    }
}

// A recording cut short (a full disk, a killed run) lacks its closing line: replaying it
// would pass on part of the run, so it is refused; checks added after the line are fine.
TEST_F(RunnerTest, ARecordingWithoutItsClosingLineDoesNotReplay) {
    // The first line is what marks a script as a recording, and only then is the closing line
    // demanded.
    const std::string head = "# Recorded by furrow --record: replay with furrow --headless "
                             "--script test.play\nboot\nframe 0.016 0.016\n";
    options.script = script(head);
    EXPECT_EQ(run_with(options), 2);
    EXPECT_THAT(err.str(), HasSubstr("test.play: the recording was cut short"));
    options.script = script(head + "# End of the recording.\nframes 1\n");
    EXPECT_EQ(run_with(options), 0) << err.str();
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // of "boot" is one. The three bytes are a UTF-8 byte order mark, which a script may begin
    // with.
    options.script = script("\xEF\xBB\xBF"
                            "boot\nframes 1\n"); // no recording at all
    EXPECT_EQ(run_with(options), 0) << err.str();
}

// A recording the game writes ends with the line, so it replays.
TEST_F(RunnerTest, AGameRunsRecordingEndsWithItsClosingLine) {
    options.store = dir / "progress.db";
    options.record = dir / "run.play";
    options.seconds = 0.5;
    ASSERT_EQ(run_with(options), 0) << err.str();
    std::ifstream in(options.record);
    std::string line, last;
    // Keeps the last line read, so anything written after the closing line would fail the
    // comparison.
    while (std::getline(in, line))
        last = line;
    EXPECT_EQ(last, "# End of the recording.");
}

// The level is checked before it is stored: a number past the last level leaves the store
// as it was.
TEST_F(RunnerTest, ALevelPastTheModesLastIsRefusedBeforeAnythingIsStored) {
    options.scene_dir.clear(); // the game's own level scenes
    options.store = dir / "progress.db";
    options.level_mode = "story";
    // An index from 0, so the message speaks of level 999. It is set directly, without
    // parse_command_line, which shows that run() checks the range itself.
    options.level_index = 998;
    options.seconds = 0.1;
    EXPECT_EQ(run_with(options), 2);
    EXPECT_THAT(err.str(), HasSubstr("--level story takes 1 to "));
    EXPECT_THAT(err.str(), HasSubstr(", not 999"));
    EXPECT_TRUE(Store(dir / "progress.db").entries().empty());
}

// The default session log: a folder of this user's own, never a link in its place.
TEST_F(RunnerTest, TheSessionLogIsKeptInAFolderOfTheUsersOwnAndNotThroughALink) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied at once, since setenv may invalidate the pointer from getenv. Afterwards the pointer
    // only tells whether the variable was set at all.
    const std::string saved_value = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    std::string error;
    const std::filesystem::path folder = user_log_dir(error);
    EXPECT_EQ(folder, dir / "state" / "furrow") << error;
    EXPECT_EQ(default_session_log(), dir / "state" / "furrow" / "session.log");
    // The mask leaves just the read, write and execute bits; only the owner may hold any, which is
    // mode 0700.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    write("secret", "mine");
    // A link where the log belongs, leading to a file with content. Opening must fail, and the
    // text read back shows that the target was neither emptied nor written to.
    std::filesystem::create_symlink(dir / "secret", folder / "session.log");
    OutputFile file;
    EXPECT_FALSE(file.open(folder / "session.log", true));
    EXPECT_THAT(file.error(), HasSubstr("session.log"));
    std::ifstream secret(dir / "secret");
    std::string kept;
    std::getline(secret, kept);
    EXPECT_EQ(kept, "mine");

    // A shared folder another user could write into is not this user's own.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    // The same folder was accepted above; only its permissions have changed, so they are checked
    // on each call and not just when it is created.
    EXPECT_TRUE(user_log_dir(error).empty());
    EXPECT_THAT(error, HasSubstr("is not a folder of this user's own"));
    // Later tests in this process see the same environment, so the variable gets its old value
    // back, or is removed if there was none.
    if (saved)
        ::setenv("XDG_STATE_HOME", saved_value.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

} // namespace
} // namespace furrow
