// The autopilot's steering and field planning, and its play-script command on the real levels.
#include "app/autopilot.h"
#include "tests/app/script_fixture.h"

#include <gmock/gmock.h>

#include <sstream>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(AutopilotSteering, SignedHeadingIsPositiveToTheRight) {
    struct Case {
        Vec3 forward, to;
        float degrees;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 5}, 0},       // straight ahead
        {{0, 0, 1}, {5, 0, 0}, 90},      // +x is on the right of +z
        {{0, 0, 1}, {-5, 0, 0}, -90},    // and -x on the left
        {{0, 0, 1}, {3, 0, 3}, 45},      // half right
        {{1, 0, 0}, {0, 0, -4}, 90},     // facing +x, -z is on the right
        {{1, 0, 0}, {0, 0, 4}, -90},     // and +z on the left
        {{0, 0, -1}, {2, 0, 0}, -90},    // facing -z, +x is on the left
        {{0, 0, 1}, {4, 7, 4}, 45},      // height plays no part
        {{0, 0.5f, 1}, {-1, 0, 1}, -45}, // nor a nose-up forward
    };
    for (const Case& c : cases)
        EXPECT_NEAR(signed_heading_deg(c.forward, c.to), c.degrees, 1e-3)
            << c.to.x << "," << c.to.z << " from " << c.forward.x << "," << c.forward.z;
    EXPECT_NEAR(std::abs(signed_heading_deg({0, 0, 1}, {0, 0, -3})), 180, 1e-3);
    EXPECT_EQ(signed_heading_deg({0, 0, 1}, {0, 0, 0}), 0);
}

TEST(AutopilotSteering, TurningCircleHoldsPointsBesideButNotAheadOrFarOut) {
    struct Case {
        Vec3 local;
        bool inside;
    };
    const Case cases[] = {
        {{3, 0, 0}, true},     {{-3, 0, 0}, true},     {{5, 0, 4.9f}, true},
        {{5, 0, 5.1f}, false}, {{0, 0, 8}, false},     {{12, 0, 0}, false},
        {{-9.9f, 0, 0}, true}, {{0.5f, 0, -4}, false}, {{4, 0, -2}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inside_turning_circle(c.local, 5), c.inside) << c.local.x << "," << c.local.z;
}

// A 3 x 3 field with rows 8 apart along x, listed out of order, one patch a
// little off its row's line.
const std::vector<Vec3> field = {
    {-8, 0, 18}, {0, 0, 10}, {-16, 0, 26}, {-16, 0, 10}, {0, 0, 26.5f},
    {-8, 0, 10}, {0, 0, 18}, {-16, 0, 18}, {-8, 0, 26},
};

TEST(AutopilotField, SerpentineStartsAtTheNearCornerAndTurnsBackEachRow) {
    EXPECT_THAT(serpentine_order(field, {2, 0, 0}, 8), ElementsAre(1, 5, 3, 7, 0, 6, 4, 8, 2));
    // From the far side: the far row first, from its nearer end.
    EXPECT_THAT(serpentine_order(field, {-20, 0, 40}, 8), ElementsAre(2, 8, 4, 6, 0, 7, 3, 5, 1));
}

TEST(AutopilotField, SerpentineCopesWithAShortRowAndNoPatches) {
    std::vector<Vec3> ragged = field;
    ragged.erase(ragged.begin() + 2); // the far row loses its -16 patch
    EXPECT_THAT(serpentine_order(ragged, {-20, 0, 0}, 8), ElementsAre(2, 4, 1, 5, 0, 6, 7, 3));
    EXPECT_TRUE(serpentine_order({}, {}, 8).empty());
}

// The `autoplay` command plays the game's own levels in process.
class AutoplayCommandTest : public ScriptTest {
protected:
    AutoplayCommandTest() : ScriptTest(game_scene_dir()) {}
};

// Level 0 has two checkpoints on its way to the finish: 150 + 2 x 10.
TEST_F(AutoplayCommandTest, PlaysAStoryLevelToItsPayout) {
    EXPECT_EQ(run(R"(
store set LevelNo 0
load StoryMode
autoplay
expect store totalBalance 170
expect store LevelPlayed0 1
expect active /Canvas/Panel2 true
expect log "completed_trolly_Mode_levelNo: 0"
)"),
              0)
        << out.str() << err.str();
}

TEST_F(AutoplayCommandTest, DrivesIntoTheFailObjectWithoutPayout) {
    EXPECT_EQ(run(R"(
store set LevelNocargos 1
load CargoMode
autoplay fail
expect active /Canvas/Panel0 true
expect store totalBalance 0
)"),
              0)
        << out.str() << err.str();
}

TEST_F(AutoplayCommandTest, ReportsWhatItWasReachingForWhenTimeRunsOut) {
    EXPECT_EQ(run("store set LevelNo 2\nload StoryMode\nautoplay 0.1"), 1) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("FAILED line 3: expected the level completed found timed "
                                     "out after 0.1 s, trying to reach boarding point "
                                     "/Levels/Level2/FarmerPoint"));
}

TEST_F(AutoplayCommandTest, BadUseIsAScriptError) {
    EXPECT_EQ(run("autoplay"), 2);
    EXPECT_THAT(err.str(), HasSubstr("autoplay wants a level scene"));
    EXPECT_EQ(run("load StoryMode\nautoplay fail 0"), 2);
    EXPECT_THAT(err.str(), HasSubstr("more than 0 seconds"));
    EXPECT_EQ(run("load StoryMode\nautoplay 5 fail"), 2);
}

} // namespace
} // namespace furrow::testing
