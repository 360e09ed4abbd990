// One profile: how many copies each level spawns, in which order the two
// targets are measured, the frame rates and the clean-up.
#include "tests/devtools/profiling_fixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace furrow::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using Batches = std::vector<std::pair<std::string, int>>;

TEST_F(ProfilingTest, LevelsSpawnGrowingCountsInParallelOrSerialOrder) {
    struct Case {
        bool parallel;
        Batches batches;
    };
    // The fixture starts at 10 and adds 5 per level, and the increase already counts for the first
    // level: 10 + 5 = 15, then 20 and 25.
    const Case cases[] = {
        {true,
         {{"plain", 15},
          {"animated", 15},
          {"plain", 20},
          {"animated", 20},
          {"plain", 25},
          {"animated", 25}}},
        // Serial: series 2 is measured only after every level of series 1.
        {false,
         {{"plain", 15},
          {"plain", 20},
          {"plain", 25},
          {"animated", 15},
          {"animated", 20},
          {"animated", 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parallel ? "parallel" : "serial");
        // The probes' record is static and outlives a run, so without this the second case would
        // also see the first one's batches.
        SpawnProbe::woke->clear();
        profiler->_bRunInParrelel = c.parallel;
        profiler->StartProfiling();
        ASSERT_TRUE(finish(*profiler));
        EXPECT_EQ(spawn_batches(), c.batches);
    }
}

TEST_F(ProfilingTest, SerialRunFillsSeriesOneBeforeSeriesTwoStarts) {
    profiler->_bRunInParrelel = false;
    profiler->StartProfiling();
    // StartProfiling fills the series with one 0 per level, so back() is valid here and stays 0
    // until the last level of series 1 is measured. The is_profiling check ends the loop if the
    // run stops first.
    while (profiler->is_profiling() && profiler->_lstTarget1FrameRate.back() == 0)
        frames(1);
    EXPECT_THAT(profiler->_lstTarget1FrameRate, Each(FloatNear(60, 1e-3)));
    EXPECT_THAT(profiler->_lstTarget2FrameRate, ElementsAre(0, 0, 0));
    ASSERT_TRUE(finish(*profiler));
    EXPECT_THAT(profiler->_lstTarget2FrameRate, Each(FloatNear(60, 1e-3)));
}

TEST_F(ProfilingTest, EachLevelGetsOneFrameRateAndTheCopiesGoAtTheEnd) {
    int finished = 0;
    profiler->_evtOnProfileFinish.add_listener([&] {
        ++finished;
        // The profiler must already count as idle when it raises the event, so a listener sees the
        // run as over.
        EXPECT_FALSE(profiler->is_profiling());
    });
    // Five old values against three levels: overwriting them in place would leave two behind.
    profiler->_lstTarget1FrameRate = {1, 2, 3, 4, 5}; // a previous run's results go
    profiler->StartProfiling();
    EXPECT_THAT(profiler->_lstTarget1FrameRate, ElementsAre(0, 0, 0));
    ASSERT_TRUE(finish(*profiler));
    // The virtual clock runs 60 frames in every real second.
    EXPECT_THAT(profiler->_lstTarget1FrameRate,
                ElementsAre(FloatNear(60, 1e-3), FloatNear(60, 1e-3), FloatNear(60, 1e-3)));
    EXPECT_THAT(profiler->_lstTarget2FrameRate, Each(FloatNear(60, 1e-3)));
    EXPECT_EQ(profiler->_lstTarget2FrameRate.size(), 3u);
    EXPECT_EQ(finished, 1);
    frames(1); // removals take effect at the end of the frame
    EXPECT_EQ(area->child_count(), 0u);
    // The original is what the copies are made from, so clean-up must leave it active and alive
    // for the next run.
    EXPECT_TRUE(target1->active_self());
    EXPECT_FALSE(target1->is_destroying());
}

TEST_F(ProfilingTest, NoLevelsFinishesAtOnceWithEmptySeries) {
    int finished = 0;
    profiler->_evtOnProfileFinish.add_listener([&] { ++finished; });
    profiler->_iNumberOfLevels = 0;
    // No frame is run in this test: StartProfiling itself has to finish and raise the event before
    // it returns.
    profiler->StartProfiling();
    EXPECT_FALSE(profiler->is_profiling());
    EXPECT_TRUE(profiler->_lstTarget1FrameRate.empty());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(SpawnProbe::woke->empty());
}

TEST_F(ProfilingTest, SettlingWaitsGameTimeAndMeasuringRealTime) {
    engine.time().set_time_scale(0);
    profiler->StartProfiling();
    // With game time stopped, the first 15 copies appear but their settle wait of 0.1 never ends,
    // so no rate is recorded however many frames pass.
    seconds(5); // frozen in the settle wait
    EXPECT_THAT(spawn_batches(), ElementsAre(std::pair{std::string("plain"), 15}));
    EXPECT_THAT(profiler->_lstTarget1FrameRate, ElementsAre(0, 0, 0));

    // Dividing by game time would give 120 here, since 60 frames would span only half a game
    // second.
    engine.time().set_time_scale(0.5f);
    ASSERT_TRUE(finish(*profiler));
    // Half-speed game time changes the settling, not the frames per real second.
    EXPECT_THAT(profiler->_lstTarget1FrameRate, Each(FloatNear(60, 1e-3)));
}

TEST_F(ProfilingTest, StartingAgainWhileRunningIsIgnored) {
    profiler->StartProfiling();
    frames(10);
    profiler->StartProfiling();
    ASSERT_TRUE(finish(*profiler));
    // Three levels times two targets make six batches. A restart would have spawned the first
    // level again and added to them.
    EXPECT_EQ(spawn_batches().size(), 6u);
}

TEST_F(ProfilingTest, CopiesLandAroundTheSpawnAreaUnrotated) {
    // The area is turned so that a copy inheriting its rotation would show: a 45° yaw has w = cos
    // 22.5°, about 0.92, not 1.
    area->set_euler_angles({0, 45, 0});
    profiler->SpawnObjects(target2, 20);
    ASSERT_EQ(area->child_count(), 20u);
    bool spread = false;
    for (const auto& copy : area->children()) {
        const Vec3 offset = copy->position() - area->position();
        for (float axis : {offset.x, offset.y, offset.z})
            EXPECT_LE(std::abs(axis), 2.0f + 1e-4f);
        // One copy off the centre is enough to show that the variance is applied. The bound above
        // would also hold if all 20 sat on the same spot.
        spread = spread || std::abs(offset.x) > 0.01f;
        const Quat q = copy->rotation();
        // q and -q are the same rotation, so the sign of w is dropped before comparing with the
        // identity's 1.
        EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-5f);
        ASSERT_NE(copy->get_component<SpawnProbe>(), nullptr);
        EXPECT_EQ(copy->get_component<SpawnProbe>()->label, "animated");
    }
    EXPECT_TRUE(spread);

    // Clean-up removes copies but not an original kept under the spawn area.
    target1->set_parent(area);
    profiler->CleanUpSpawnedObjects();
    frames(1);
    EXPECT_EQ(area->child_count(), 1u);
    EXPECT_EQ(area->child(0), target1);
}

TEST_F(ProfilingTest, MissingTargetSpawnsNothingAndSaysSo) {
    profiler->SpawnObjects(Ref<GameObject>(), 5);
    EXPECT_EQ(area->child_count(), 0u);
    EXPECT_EQ(log.count(LogLevel::error, "PerformanceProfiler on /Profiler: nothing to spawn (no "
                                         "spawn area or no target)"),
              1u);
}

TEST_F(ProfilingTest, DeactivatedProfilerIsNoLongerProfiling) {
    profiler->StartProfiling();
    frames(3);
    // Three frames in, the run is still going, so it is the deactivation that ends it. If the
    // profiler still counted as running, the StartProfiling below would be ignored like any second
    // start.
    profiler->game_object().set_active(false);
    EXPECT_FALSE(profiler->is_profiling());
    profiler->game_object().set_active(true);
    profiler->StartProfiling(); // a fresh run is accepted
    EXPECT_TRUE(profiler->is_profiling());
}

} // namespace
} // namespace furrow::testing
