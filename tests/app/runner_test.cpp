// The executable's command line and its headless runs, in process.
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
    int frames = 0; // 0: never quits
    void declare(Declaration& d) override { d.field("frames", frames); }
    void Update() override {
        log_info("frame");
        if (--frames == 0) Device::of(engine()).quit();
    }
};
FURROW_COMPONENT(RunnerQuitter);

class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        dir = std::filesystem::temp_directory_path() /
              ("furrow-runner-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "tmp");
        write("scenes/build.json", R"(["Boot"])");
        scene_with_quitter(0);
        options.headless = true;
        options.scene_dir = dir / "scenes";
        options.temp_dir = dir / "tmp";
    }
    ~RunnerTest() override {
        std::filesystem::remove_all(dir);
        reset_shared_state();
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    void scene_with_quitter(int frames) {
        write("scenes/Boot.json", R"({"objects": [{"name": "Quitter", "components": [)"
                                  R"({"type": "RunnerQuitter", "fields": {"frames": )" +
                                      std::to_string(frames) + "}}]}]}");
    }
    std::filesystem::path script(const std::string& text) {
        write("test.play", text);
        return dir / "test.play";
    }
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
    const std::string existing = script("boot\n").string();
    const std::string missing = (dir / "missing.play").string();
    const struct {
        std::vector<const char*> args;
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
    EXPECT_TRUE(level.window);
    EXPECT_FALSE(level.fps_given);
    EXPECT_EQ(level.level_index, 1);
    EXPECT_EQ(level.autoplay, (std::vector<std::string>{"story", "2"}));
}

TEST_F(RunnerTest, AWindowRunWithoutAWindowSaysSoAndExits2) {
    options.headless = false;
    options.window = true;
    EXPECT_EQ(run(options, out, err), 2);
    EXPECT_NE(err.str().find("--headless"), std::string::npos) << err.str();
}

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
    EXPECT_EQ(Store(dir / "progress.db").get("totalBalance"), 5);
}

TEST_F(RunnerTest, AGameRunStopsWhenTheGameQuitsOrAfterItsSeconds) {
    options.store = dir / "progress.db";
    options.log_file = dir / "run.log";
    scene_with_quitter(10);
    EXPECT_EQ(run_with(options), 0) << err.str();
    EXPECT_EQ(log.count("frame"), 10u);
    EXPECT_THAT(out.str(), HasSubstr("info: frame\n"));
    std::ifstream file(dir / "run.log");
    std::string first;
    std::getline(file, first);
    EXPECT_EQ(first, "info: frame");

    log.clear();
    scene_with_quitter(0);
    options.seconds = 0.5;
    options.fps = 30;
    EXPECT_EQ(run_with(options), 0) << err.str();
    EXPECT_EQ(log.count("frame"), 15u);
}

TEST_F(RunnerTest, AGameRunWithNoEndSaysWhatItWaitsForAndHowToEndIt) {
    options.store = dir / "progress.db";
    scene_with_quitter(31 * 60); // stands in the one scene past the hint, then quits
    EXPECT_EQ(run_with(options), 0);
    EXPECT_THAT(err.str(), HasSubstr("waited 30 s in scene Boot for a player"));
    EXPECT_THAT(err.str(), HasSubstr("End it with Ctrl+C, or run with --seconds S"));

    scene_with_quitter(0);
    options.seconds = 40; // ends by itself: nothing to say
    EXPECT_EQ(run_with(options), 0);
    EXPECT_EQ(err.str(), "");
}

TEST_F(RunnerTest, AGameRunWhoseStartUpSceneFailsExitsWithOne) {
    options.store = dir / "progress.db";
    write("scenes/Boot.json", "{ not json");
    EXPECT_EQ(run_with(options), 1);
    EXPECT_THAT(err.str(), HasSubstr("the start-up scene did not load"));
}

TEST_F(RunnerTest, AStoreThatCannotOpenIsABadCommandLine) {
    write("not-a-db", "this is not a database file, it is text that goes on long enough");
    options.store = dir / "not-a-db";
    EXPECT_EQ(run_with(options), 2);
}

} // namespace
} // namespace furrow
