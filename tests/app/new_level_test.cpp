// A new story level made with the editor's commands in a copy of the scene folder, saved,
// then found in the menu's level list and played there by the autopilot.
#include "app/edit_commands.h"
#include "tests/app/script_fixture.h"
#include "tests/support/scratch_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace furrow::testing {
namespace {

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the game's scenes/, there before the engine starts; the repository's own are never
// written.
struct ScratchScenes {
    ScratchScenes() {
        std::filesystem::copy(game_scene_dir(), dir / "scenes",
                              std::filesystem::copy_options::recursive);
    }
    ScratchDir dir;
};

class NewLevelTest : protected ScratchScenes, public ScriptTest {
protected:
    NewLevelTest() : ScriptTest(dir / "scenes") {}
    ~NewLevelTest() override { end_edit_session(); }
};

// Fills in "{N}" (the new level's row, from 0), "{N+1}" (as a player counts) and "{LAST}".
std::string with_level(std::string text, int row) {
    const std::pair<std::string, int> words[] = {
        {"{N+1}", row + 1}, {"{N}", row}, {"{LAST}", row - 1}};
    for (const auto& [word, value] : words)
        for (std::size_t at; (at = text.find(word)) != std::string::npos;)
            text.replace(at, word.size(), std::to_string(value));
    return text;
}

TEST_F(NewLevelTest, ANewStoryLevelIsSavedAndPlayedFromTheMenu) {
    const std::string repository_table = file_text(game_scene_dir() / "levels/story.json");
    const std::filesystem::path scenes = dir / "scenes";
    // The level after the last, however many the tree holds: a copy of the last one.
    ASSERT_EQ(run("load StoryMode\nframes 2\nedit new-level\n"), 0) << out.str() << err.str();
    EditSession& session = edit_session(engine);
    const int row = session.level_index();
    ASSERT_EQ(static_cast<std::size_t>(row + 1), session.scene().row_count());
    EXPECT_THAT(out.str() + err.str(),
                ::testing::HasSubstr(with_level("edit: new level {N+1} at /Levels/Level{N}", row)));
    // Made over: the copied marks and props go, the boarding point and the Fail object stay.
    std::string clear;
    bool fail = false;
    for (const std::string& path : session.scene().children(session.level_path())) {
        const std::string name = path.substr(path.rfind('/') + 1);
        fail = fail || name == "Fail";
        if (name != "Scenery" && name != "BoardingArrows" && name != "FarmerPoint" &&
            name != "Fail")
            clear += "edit delete " + path + "\n";
    }
    if (!fail) clear += "edit place fail (-25,0,60)\n";
    // Its start points, three checkpoints and a finish of its own, the Fail object off the
    // new route, and two props beside it.
    EXPECT_EQ(run(clear + with_level(R"(
edit place vehicle_start (0,0,0)
edit place farmer_start (-6,0,0)
edit move /Levels/Level{N}/Fail (-25,1,60)
edit place checkpoint (8,0,30)
edit place checkpoint (25,0,55)
edit place checkpoint (25,0,80)
expect log "edit: placed /Levels/Level{N}/Checkpoint3"
edit place finish (5,0,105)
edit place model_hay_bale (20,0,15)
edit place model_fence (-15,0,95)
edit save
edit check
)",
                                     row)),
              0)
        << out.str() << err.str();
    end_edit_session();

    // The tree as a save leaves it: the row, and the prefabs the scene places for it.
    EXPECT_THAT(file_text(scenes / "levels/story.json"),
                ::testing::HasSubstr(R"("name": "Checkpoint3", "position": [25, 1, 80])"));
    for (const char* prefab : {"scenery_story_{N}", "props_story_{N}", "boarding_arrows_story_{N}"})
        EXPECT_TRUE(std::filesystem::exists(scenes / "prefabs" /
                                            with_level(std::string(prefab) + ".json", row)))
            << prefab;

    // The menu's story list has a button for it; the list glides to the level the player
    // is at, so a tap in the middle of the screen meets the new level.
    EXPECT_EQ(run(with_level(R"(
store set LevelNo {N}
load MySelection
frames 2
press /Canvas/Panels/Home/Play
press /Canvas/Panels/Modes/StoryMode
wait 3
tap 640 370
expect log "storyMode_LevelNo: {N}"
until scene StoryMode 10
frames 5
expect active /Levels/Level{N} true
expect active /Points/Vehicle{N} true
autoplay
expect active /Canvas/Panel2 true
)",
                             row)),
              0)
        << out.str() << err.str();
    EXPECT_THAT(out.str(),
                ::testing::HasSubstr(with_level(
                    "tapped /Canvas/Panels/StoryLevels/Content/Level{N+1} at (640, 370)", row)));
    EXPECT_EQ(file_text(game_scene_dir() / "levels/story.json"), repository_table);
}

// A new level goes into a mode's table; a dressing that cannot run says so.
TEST_F(NewLevelTest, ANewLevelOutsideAModeAndAFailedDressingAreReported) {
    EXPECT_EQ(run("load Garage\nframes 2\nedit new-level\n"), 2);
    EXPECT_THAT(err.str() + out.str(),
                ::testing::HasSubstr("Garage: new levels are added to a mode's scene"));
    const std::filesystem::path empty = dir / "empty";
    std::filesystem::create_directories(empty);
    try {
        dress_scene_folder(empty);
        ADD_FAILURE() << "dressed a folder without levels";
    } catch (const EditError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("tools/dress_levels.py failed"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("the scene files are saved"));
    }
    // No python3 on the PATH: said so, not a crash or a silent save.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", empty.c_str(), 1);
    try {
        dress_scene_folder(dir / "scenes");
        ADD_FAILURE() << "dressed without python3";
    } catch (const EditError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("python3 was not found"));
    }
    ::setenv("PATH", path.c_str(), 1);
}

} // namespace
} // namespace furrow::testing
