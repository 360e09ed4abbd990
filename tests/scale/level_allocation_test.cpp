// Once a level has been played through, playing it again allocates nothing
// frame to frame: what a first time needs (a sound's samples, a sequence's
// frame, the room of a list) is kept and used again. The autopilot plays story
// level 2 (lightning flashes, thunder, checkpoints, the complete panel) twice;
// the second play's engine frames are counted, the pilot's own work is not.
#include "app/autopilot.h"
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/core/shared_state.h"
#include "platform/store/store.h"
#include "tests/probe/allocation_probe.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace furrow::testing {
namespace {

class LevelAllocationTest : public ::testing::Test {
protected:
    LevelAllocationTest() : engine(options()) {}
    ~LevelAllocationTest() override { reset_shared_state(); }

    // No log capture here: it keeps every line, which is an allocation each.
    static EngineOptions options() {
        reset_shared_state();
        EngineOptions o;
        o.scene_dir = game_scene_dir();
        return o;
    }
    bool start_level() {
        engine.store().set(keys::story_level, 1);
        if (!engine.load_scene_now("StoryMode")) return false;
        engine.run_frames(2);
        return true;
    }

    Engine engine;
};

TEST_F(LevelAllocationTest, ASecondPlayOfALevelAllocatesNothing) {
    ASSERT_TRUE(start_level()) << engine.last_load_error();
    int first_frames = 0;
    {
        AutoplayFrames pilot(engine);
        while (pilot.step())
            ++first_frames;
    }
    ASSERT_TRUE(start_level()) << engine.last_load_error();
    AutoplayFrames pilot(engine);
    for (int i = 0; i < 240 && pilot.step(); ++i) {
    } // the start of the level, as in the benchmark
    // Where they came from, printed when there were any.
    probe::AllocationTrace trace;
    trace.pause();
    long allocations = 0;
    int frames = 0;
    while (pilot.plan()) {
        const long before = probe::allocations_counted.load();
        probe::counting_allocations = true;
        trace.resume();
        engine.step();
        trace.pause();
        probe::counting_allocations = false;
        allocations += probe::allocations_counted.load() - before;
        ++frames;
    }
    EXPECT_EQ(allocations, 0) << "over " << frames << " frames";
    // The same level played the same way: the stretch counted ran to the end.
    EXPECT_GT(frames, first_frames / 2);
}

} // namespace
} // namespace furrow::testing
