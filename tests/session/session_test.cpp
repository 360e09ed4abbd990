// The session in process: what it says when it gets stuck, how it chooses its
// level, and that it leaves a level through the complete panel's buttons.
#include "app/session.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace furrow {
namespace {

using furrow::testing::EngineTest;

// Runs the session against a headless engine and checks its exit code, its two text streams and
// what it leaves in the store. Every test goes through play(), which turns one run into an
// Outcome. The fixtures differ in the scene folder the engine gets: a small stuck scene, the
// game's own scenes, or an edited copy of them. Tests that need earlier progress write it to the
// engine's store first, since the session picks its level from there. The edited copy has to be on
// disk before its engine is built, so that test builds the engine itself.
std::filesystem::path session_scene_dir() {
    return std::filesystem::path(FURROW_SOURCE_DIR) / "tests" / "session" / "data" / "scenes";
}

struct Outcome {
    // Starts at a value no test expects, so an unset code cannot pass for 0 or 1.
    int code = -1;
    std::string out;
    std::string err;
};

// The engine is borrowed, so a test can still read its store after the run. Left-out arguments
// mean the session's default limits and output.
Outcome play(Engine& engine, const SessionTimings& timings = {}, const SessionOutput& output = {}) {
    std::ostringstream out, err;
    Outcome o;
    o.code = run_session(engine, timings, out, err, output);
    o.out = out.str();
    o.err = err.str();
    return o;
}

class StuckSession : public EngineTest {
protected:
    StuckSession() : EngineTest(session_scene_dir()) {}
};

TEST_F(StuckSession, SaysWhatItWaitedForAndEnds) {
    SessionTimings timings;
    timings.step_limit = 5;
    const Outcome o = play(engine, timings);
    EXPECT_EQ(o.code, 1);
    // Compared whole, so a second message on the error stream would fail the test too. The 5.0 is
    // the step limit set above.
    EXPECT_EQ(o.err, "furrow: session: waited 5.0 s for scene ClaimReward (in scene Stuck)\n");
    EXPECT_NE(o.out.find("  levels completed: 0\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("  scenes: Stuck\n"), std::string::npos) << o.out;
}

class GameSession : public EngineTest {
protected:
    GameSession() : EngineTest(furrow::testing::game_scene_dir()) {}
    // The story levels in the story's table.
    static int story_levels() {
        // Counted from the table itself, so the tests follow when levels are added or removed. A
        // missing file or a table without "rows" makes the JSON library throw, which fails the
        // test.
        std::ifstream in(furrow::testing::game_scene_dir() / "levels" / "story.json");
        return static_cast<int>(nlohmann::json::parse(in).at("rows").size());
    }
};

TEST_F(GameSession, ALevelTheAutopilotCannotFinishEndsTheSession) {
    SessionTimings timings;
    timings.level_limit = 1; // not even the drive to the first checkpoint
    const Outcome o = play(engine, timings);
    EXPECT_EQ(o.code, 1);
    // rfind from position 0 can match only at the very start, so 0 means the message begins this
    // way; what follows it is left open.
    EXPECT_EQ(o.err.rfind("furrow: session: waited for story level 1 to be completed: the "
                          "autopilot timed out",
                          0),
              0u)
        << o.err;
    EXPECT_NE(o.out.find("  levels completed: 0\n"), std::string::npos);
    // The welcome reward was paid before the level.
    EXPECT_NE(o.out.find("  coins: totalBalance 500; earned this session 500 = 500 first-run "
                         "reward + 0 from levels\n"),
              std::string::npos)
        << o.out;
}

TEST_F(GameSession, TheSummaryNamesTheRewardAndTheLogWithTheExpectedOfflineLine) {
    SessionTimings timings;
    timings.level_limit = 1;
    SessionOutput output;
    output.verbose = true;
    output.log_file = "session.log";
    const Outcome o = play(engine, timings, output);
    // The first break is a literal backslash and n, as the log line shows it, while the second is
    // a real line end. The session's remark must therefore stand directly below the error it
    // explains.
    const std::string offline = "error: FetchComplete was unsuccessful\\nLastFetchStatus: Failure\n"
                                "session: (expected: with no --remote-config-url the fetch fails";
    EXPECT_NE(o.out.find(offline), std::string::npos) << o.out;
    const auto summary = o.out.find("session summary\n  first-run reward: 500 coins\n");
    ASSERT_NE(summary, std::string::npos) << o.out;
    // Searched from the summary onwards, so the same words earlier in the output do not count.
    EXPECT_NE(o.out.find(" lines in session.log\n    1 error line \"FetchComplete was "
                         "unsuccessful...\", expected",
                         summary),
              std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find("other error line"), std::string::npos);
}

TEST_F(GameSession, NextOnTheLastLevelEndsInTheLevelListAfterOneLevel) {
    engine.store().set("permission", 1);
    const int last = story_levels(); // as the session counts, from 1
    // The store counts levels from 0 and the session's output from 1: in a table of 10 rows the
    // last level is 10 and is stored as 9.
    engine.store().set("LevelNo", last - 1);
    const Outcome o = play(engine);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("session: chose story level " + std::to_string(last) + "\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("session: that was the last story level"), std::string::npos);
    EXPECT_NE(o.out.find("  levels completed: 1 (story " + std::to_string(last) + ")\n"),
              std::string::npos);
    EXPECT_NE(o.out.find("  scenes: Startup > Splash > Loading > ClaimReward > "
                         "MySelection > StoryMode > MySelection\n"),
              std::string::npos);
    // Still the seeded value: finishing the last level must not leave progress pointing past the
    // table.
    EXPECT_EQ(engine.store().get("LevelNo"), last - 1);
}

TEST_F(GameSession, WithEveryLevelPlayedTheFirstUnplayedOneIsChosen) {
    // Progress past the last button: the list marks no level as current.
    engine.store().set("permission", 1);
    engine.store().set("LevelNo", story_levels());
    // Index 3 is the gap, which the session calls level 4. Index 4 is marked as well, so a choice
    // of one past the highest played would give level 6 and fail.
    for (int n : {0, 1, 2, 4})
        engine.store().set("LevelPlayed" + std::to_string(n), 1);
    SessionTimings timings;
    timings.level_limit = 1; // the choice is what counts here
    const Outcome o = play(engine, timings);
    EXPECT_NE(o.out.find("session: chose story level 4\n"), std::string::npos) << o.out;
    // The choice is also written back as an index: level 4 is stored as 3.
    EXPECT_EQ(engine.store().get("LevelNo"), 3);
}

// The disk is full at the first payout: the session ends there and says why, instead of
// waiting out its limits for a Next that cannot come.
TEST_F(GameSession, AStoreThatCannotBeWrittenEndsTheSessionAtOnce) {
    // Everything written before the payout is there already, so only the payout needs room.
    for (const char* key : {"permission", "LevelNo", "Tutorial", "LevelPlayed0"})
        engine.store().set(key, std::string_view(key) == "permission" ? 1 : 0);
    // Only after the seeding above, which needs a store that still takes writes.
    engine.store().fill_up();
    const Outcome o = play(engine);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "furrow: session: the game could not save its progress: store :memory: "
                     "cannot be written: database or disk is full\n");
    EXPECT_NE(o.out.find("session: the autopilot plays story level 1\n"), std::string::npos)
        << o.out;
    // A level whose payout could not be saved does not count as completed.
    EXPECT_NE(o.out.find("  levels completed: 0\n"), std::string::npos) << o.out;
}

TEST_F(GameSession, PressesNextThenTheLevelListButtonOfTheCompletePanel) {
    const Outcome o = play(engine);
    EXPECT_EQ(o.code, 0) << o.err;
    const auto next = o.out.find("session: pressed /Canvas/Panel2/Next\n");
    const auto levels = o.out.find("session: pressed /Canvas/Panel2/Levels\n");
    EXPECT_NE(next, std::string::npos) << o.out;
    EXPECT_NE(levels, std::string::npos);
    EXPECT_LT(next, levels);
    EXPECT_NE(o.out.find("  levels completed: 2 (story 1, story 2)\n"), std::string::npos);
    // Each level's payout, as the level's own line said it.
    for (const char* level : {"1", "2"}) {
        // The amount is cut out of the level's own line, from after the first comma to the next
        // space, so ", 250 coins" would give "250". The summary must repeat it, and no payout is
        // fixed here.
        const auto line = o.out.find(std::string("session: story level ") + level + " completed");
        ASSERT_NE(line, std::string::npos);
        const auto paid = o.out.find(", ", line) + 2;
        const std::string coins = o.out.substr(paid, o.out.find(' ', paid) - paid);
        EXPECT_NE(o.out.find(std::string("  story level ") + level + ": " + coins + " coins, "),
                  std::string::npos)
            << o.out;
    }
}

// A copy of the game's scenes whose story complete panel has lost its buttons:
// the session cannot leave the level and says so.
class SessionWithoutPanelButtons : public ::testing::Test {
protected:
    // Not built on EngineTest, whose engine is made before a derived constructor's body could edit
    // the scenes. The process id keeps parallel runs apart, and a leftover folder of the same name
    // is cleared before copying.
    SessionWithoutPanelButtons() {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("furrow-session-scenes-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::copy(furrow::testing::game_scene_dir(), dir_, fs::copy_options::recursive);
        const fs::path story = dir_ / "StoryMode.json";
        nlohmann::json scene = nlohmann::json::parse(std::ifstream(story));
        for (auto& root : scene["objects"])
            if (root.value("name", "") == "Canvas")
                for (auto& panel : root["children"])
                    if (panel.value("name", "") == "Panel2") {
                        auto& kids = panel["children"];
                        auto button = [](const nlohmann::json& c) {
                            for (const auto& comp : c.value("components", nlohmann::json::array()))
                                if (comp.value("type", "") == "Button") return true;
                            return false;
                        };
                        // remove_if only moves the kept children forward; erase then cuts off the
                        // tail.
                        kids.erase(std::remove_if(kids.begin(), kids.end(), button), kids.end());
                    }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // an engine reads it.
        std::ofstream(story) << scene.dump(2);
    }
    ~SessionWithoutPanelButtons() override {
        // With an error code, remove_all reports a failure instead of throwing, which in a
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
};

TEST_F(SessionWithoutPanelButtons, StopsAtTheCompletePanel) {
    // EngineTest resets the shared state before its engine is built and again when the test ends;
    // without that base, both are done by hand here.
    reset_shared_state();
    EngineOptions options;
    options.scene_dir = dir_;
    Engine engine(options);
    const Outcome o = play(engine);
    reset_shared_state();
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("found no Next button on the complete panel /Canvas/Panel2"),
              std::string::npos)
        << o.err;
    // The level counts once it is completed, even though the session then fails to leave it.
    EXPECT_NE(o.out.find("  levels completed: 1 (story 1)\n"), std::string::npos) << o.out;
}

} // namespace
} // namespace furrow
