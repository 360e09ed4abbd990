// A recording replays: a run with uneven frame times (as on the real clock), input fed the
// way the devices feed it and a button clicked on the screen, written by the recorder, then
// replayed as a play script in a fresh engine to the same store and tractor position.
#include "app/input_recorder.h"
#include "app/script_runner.h"
#include "menu/level_selection.h"
#include "platform/core/shared_state.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace furrow::testing {
namespace {

// The recorded script's text; the file goes.
std::string take_recording(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream script;
    script << in.rdbuf();
    in.close();
    std::filesystem::remove(file);
    return script.str();
}

std::unique_ptr<Engine> game_engine() {
    reset_shared_state();
    EngineOptions o;
    o.scene_dir = game_scene_dir();
    auto engine = std::make_unique<Engine>(o);
    engine->set_store(std::make_unique<Store>(":memory:"));
    return engine;
}

TEST(InputRecorder, ARecordedDriveReplaysToTheSameState) {
    const ScratchDir dir;
    const auto file = dir / "furrow-recording.play";
    Vec3 ended_at;
    {
        auto engine = game_engine();
        engine->store().set("LevelNoNew", 0);
        engine->store().set("totalBalance", 40);
        // An engine-side package's own entry: not the game's, and not one word.
        engine->store().set("ads \"consent\" asked", 3);
        ASSERT_TRUE(engine->load_scene_now("TractorMode"));
        InputRecorder& recorder = engine->system<InputRecorder>();
        std::string error;
        ASSERT_TRUE(recorder.start(file, error)) << error;
        Input& in = Input::of(*engine);
        int n = 0;
        auto frames = [&](int count) {
            for (int i = 0; i < count; ++i, ++n) {
                engine->clock().set_next_frame_time(0.011 + 0.002 * (n * 7 % 5));
                engine->step();
            }
        };
        frames(3);
        in.set_axis("Horizontal", 1); // the boarding point is to the right
        GameObject* driving = engine->find("/Canvas/DrivingControls");
        for (int i = 0; i < 400 && !driving->active_in_hierarchy(); ++i)
            frames(1);
        ASSERT_TRUE(driving->active_in_hierarchy()) << "boarded";
        in.set_axis("Horizontal", 0.25f);
        in.set_axis("Vertical", 1);
        in.set_button("Horn", true);
        frames(90);
        in.set_button("Horn", false);
        in.set_axis("Vertical", 0);
        frames(20);
        in.set_key("Space", true); // a quick tap: down and up inside one frame
        in.set_key("Space", false);
        frames(2);
        // A click on the pause button, as the window's pointer presses it.
        GameObject* pause = engine->find("/Canvas/Ui/Pause");
        ASSERT_TRUE(pause->get_component<Button>()->press());
        recorder.note_press(*pause);
        frames(20);
        ended_at = engine->find("/Tractor")->position();
        recorder.finish();
    }
    const std::string text = take_recording(file);
    EXPECT_NE(text.find("store set totalBalance 40\n"), std::string::npos);
    EXPECT_NE(text.find("store set raw \"ads \\\"consent\\\" asked\" 3\n"), std::string::npos);
    EXPECT_NE(text.find("expect store raw \"ads \\\"consent\\\" asked\" 3\n"), std::string::npos);
    EXPECT_NE(text.find("load TractorMode\n"), std::string::npos);
    EXPECT_NE(text.find("frame 0.011 0.015 0.019\n"), std::string::npos);
    EXPECT_NE(text.find("axis Horizontal 0.25\n"), std::string::npos);
    EXPECT_NE(text.find("button Horn down\n"), std::string::npos);
    EXPECT_NE(text.find("press /Canvas/Ui/Pause\n"), std::string::npos);
    EXPECT_NE(text.find("\nkey Space down\nkey Space up\nframe"), std::string::npos);
    EXPECT_NE(text.find("expect position /Tractor ("), std::string::npos);
    EXPECT_GT(ended_at.length(), 3.0f) << "the tractor drove";

    auto replay = game_engine();
    std::ostringstream out, err;
    ScriptRun run(*replay, out, err);
    EXPECT_EQ(run.run(text + "expect timescale 0\n"), 0) << out.str() << err.str();
    EXPECT_EQ(run.failed(), 0);
    EXPECT_LT((replay->find("/Tractor")->position() - ended_at).length(), 1e-4f);
}

// The story walker picks its route arrow by the level list's number, which is no stored
// value: a recording started in a story level carries it, so the replay boards the same way.
TEST(InputRecorder, AStoryRecordingCarriesTheLevelListsNumber) {
    const ScratchDir dir;
    const auto file = dir / "furrow-recording-story.play";
    {
        auto engine = game_engine();
        engine->store().set("LevelNo", 3);
        levelSelection::levelNo = 3;
        ASSERT_TRUE(engine->load_scene_now("StoryMode"));
        InputRecorder& recorder = engine->system<InputRecorder>();
        std::string error;
        ASSERT_TRUE(recorder.start(file, error)) << error;
        engine->run_frames(3);
        recorder.finish();
    }
    const std::string text = take_recording(file);
    EXPECT_NE(text.find("set levelSelection.levelNo 3\nload StoryMode\n"), std::string::npos)
        << text;

    auto replay = game_engine();
    ASSERT_EQ(levelSelection::levelNo.get(), 0);
    std::ostringstream out, err;
    ScriptRun run(*replay, out, err);
    EXPECT_EQ(run.run(text), 0) << out.str() << err.str();
    EXPECT_EQ(levelSelection::levelNo.get(), 3);
}

} // namespace
} // namespace furrow::testing
