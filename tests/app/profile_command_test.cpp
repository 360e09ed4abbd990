// `furrow profile` in process, on the virtual clock so the figures repeat.
#include "app/profile_command.h"
#include "app/runner.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace furrow::testing {
namespace {

using ::testing::HasSubstr;

// A file that cannot be opened reads as an empty string, so an output that was not written shows
// up as a failed comparison.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds one profiler object as JSON. Three levels from 10 in steps of 5 give 15, 20 and 25
// copies, the figures the CSV and the table are checked for. The name goes in unescaped, so it
// must hold no quotes or backslashes.
std::string profiler(const std::string& name, bool skip) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "PerformanceProfiler", "fields": {
        "_bSkip": )" +
           (skip ? "true" : "false") + R"(, "_trnSpawnArea": "/Area",
        "_trnProfileTarget1": "/Plain", "_trnProfileTarget2": "/Fancy",
        "_iNumberOfLevels": 3, "_iStartNumber": 10, "_iIncreasePerLevel": 5,
        "_fTimePerLevel": 0.25, "_fSettleTime": 0.05}}]})";
}

// Writes two small scenes and points the options at them. run() reads the options as they stand,
// so a test changes them before calling it.
class ProfileCommandTest : public ::testing::Test {
protected:
    ProfileCommandTest() {
        // A process id can come round again, so a folder left by an earlier process is cleared
        // first.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "scenes");
        // The space and the slash in the name are there to test how it becomes a file name.
        scene("Bench", {profiler("Plain vs/Fancy", false), profiler("Skipped", true)});
        scene("AllSkipped", {profiler("Skipped", true)});
        options.scene_dir = root / "scenes";
        options.out_dir = root / "out";
        options.real_clock = false;
        options.scene = "Bench";
    }
    ~ProfileCommandTest() override {
        std::filesystem::remove_all(root);
        reset_shared_state();
    }

    // Every scene gets the three objects that the profilers' paths refer to; without them those
    // references would point at nothing.
    void scene(const std::string& name, const std::vector<std::string>& profilers) {
        std::string objects = R"({"name": "Area"}, {"name": "Plain"}, {"name": "Fancy"})";
        for (const std::string& p : profilers)
            objects += ", " + p;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a run reads it.
        std::ofstream(root / "scenes" / (name + ".json")) << R"({"objects": [)" << objects << "]}";
    }

    int run() { return run_profile_command(options, out, err); }

    // One folder per test process: ctest runs the cases side by side.
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("furrow-profile-test-" + std::to_string(::getpid()));
    ProfileCommandOptions options;
    std::ostringstream out, err;
    LogCapture log;
};

TEST_F(ProfileCommandTest, WritesCsvAndPlotPerProfileAndPrintsTheTable) {
    ASSERT_EQ(run(), exit_ok) << err.str();
    // The name is made safe for a file name; the skipped profiler writes nothing.
    // Columns, legend and table name each series after its target.
    EXPECT_EQ(read(root / "out" / "Plain_vs_Fancy.csv"),
              "level,copies,fps_Plain,fps_Fancy\n1,15,60.0,60.0\n2,20,60.0,60.0\n3,25,60.0,60.0\n");
    const std::string svg = read(root / "out" / "Plain_vs_Fancy.svg");
    EXPECT_THAT(svg, HasSubstr("data-label=\"Plain\""));
    EXPECT_THAT(svg, HasSubstr("data-label=\"Fancy\""));
    // One flat drawing: a group per series, the second below the first; copies along the
    // x axis.
    EXPECT_EQ(svg.find("<svg", 1), std::string::npos) << svg;
    EXPECT_THAT(svg, HasSubstr("<g class=\"panel\" transform=\"translate(0 0.0)\">"));
    EXPECT_THAT(svg, HasSubstr("<g class=\"panel\" transform=\"translate(0 394.0)\">"));
    EXPECT_THAT(svg, HasSubstr(">copies spawned</text>"));
    EXPECT_THAT(svg, HasSubstr(">25</text>"));
    EXPECT_FALSE(std::filesystem::exists(root / "out" / "Skipped.csv"));
    EXPECT_THAT(out.str(), HasSubstr("skipped Skipped: its _bSkip is set in scene Bench\n"));
    // The table prints the name as the scene has it, slash included; only the file names are
    // altered.
    EXPECT_THAT(out.str(),
                HasSubstr("\nPlain vs/Fancy\n level   copies    fps Plain    fps Fancy\n"));
    EXPECT_THAT(out.str(), HasSubstr("     3       25         60.0         60.0\n"));
}

TEST_F(ProfileCommandTest, FailsWhenThereIsNothingToProfile) {
    struct Case {
        std::string scene;
        std::string message;
    };
    const Case cases[] = {
        {"NoSuchScene", "profile: cannot load scene \"NoSuchScene\""},
        {"AllSkipped", "profile: every profiler in \"AllSkipped\" is skipped"},
    };
    for (const Case& c : cases) {
        // run() appends to err, so without this the first case's message would still be there for
        // the second.
        err.str("");
        options.scene = c.scene;
        EXPECT_EQ(run(), exit_failed);
        EXPECT_THAT(err.str(), HasSubstr(c.message));
    }
}

} // namespace
} // namespace furrow::testing
