// Stepping through profilers with the next-profile button, and plotting their results.
#include "devtools/profiler_graph_panel.h"
#include "devtools/test_run_core.h"
#include "platform/core/random.h"
#include "tests/devtools/profiling_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::Each;
using ::testing::FloatNear;

class TestRunCoreTest : public ProfilingTest {
protected:
    // The base fixture's profiler becomes the first of three, all cut to two levels of 0.25 so
    // that tests with several presses stay short.
    TestRunCoreTest() {
        profiler->_iNumberOfLevels = 2;
        profiler->_fTimePerLevel = 0.25f;
        profilers = {profiler, make_profiler("Second"), make_profiler("Third")};
        for (PerformanceProfiler* p : {profilers[1], profilers[2]}) {
            p->_iNumberOfLevels = 2;
            p->_fTimePerLevel = 0.25f;
        }
        for (PerformanceProfiler* p : profilers)
            core->_prpProfilierTarget.push_back(p);
        // In the same order as the profilers: the label shows the entry at the current profile
        // index.
        core->_strProfileDescription = {"first", "second", "third"};
        core->_uitDescriptionTextLabel = label;
        core->_ugbGraphTarget1 = graph1;
        core->_ugbGraphTarget2 = graph2;
    }

    // Presses the button and lets the profile run and be plotted.
    void press_and_finish() {
        // An accepted press sets _bProfileInProgress before NextProfile returns, so the loop below
        // can wait on it at once.
        core->NextProfile();
        for (int i = 0; i < 5000 && core->_bProfileInProgress; ++i)
            frames(1);
        ASSERT_FALSE(core->_bProfileInProgress);
    }

    std::vector<PerformanceProfiler*> profilers;
    TestRunCore* core = make_with<TestRunCore>("Core");
    Text* label = make_with<Text>("Description");
    LineGraph* graph1 = make_with<LineGraph>("Graph1");
    LineGraph* graph2 = make_with<LineGraph>("Graph2");
};

TEST_F(TestRunCoreTest, NextProfilePassesOverSkippedProfilers) {
    struct Case {
        std::vector<bool> skip;
        std::vector<int> indices; // after each press
    };
    // Each press looks onward from the current index and wraps at the end. With only the middle
    // one skipped, -1 goes to 0, then past 1 to 2, then round to 0. With the first two skipped,
    // the second press passes 0 and 1 and comes back to 2, running the same profiler again.
    const Case cases[] = {
        {{false, false, false}, {0, 1, 2, 0}},
        {{false, true, false}, {0, 2, 0}},
        {{true, true, false}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.skip));
        // -1 stands before the first entry. Without the reset a case would go on from where the
        // last one stopped.
        core->_iProfileIndex = -1;
        for (std::size_t i = 0; i < profilers.size(); ++i)
            profilers[i]->_bSkip = c.skip[i];
        for (int expected : c.indices) {
            press_and_finish();
            EXPECT_EQ(core->_iProfileIndex, expected);
            EXPECT_EQ(label->text,
                      core->_strProfileDescription[static_cast<std::size_t>(expected)]);
        }
    }
}

TEST_F(TestRunCoreTest, AllSkippedGivesUp) {
    for (PerformanceProfiler* p : profilers)
        p->_bSkip = true;
    label->text = "before";
    core->NextProfile();
    // The search must not leave the index on a skipped profiler: it stays as it was before the
    // press, and so does the label.
    EXPECT_EQ(core->_iProfileIndex, -1);
    EXPECT_FALSE(core->_bProfileInProgress);
    EXPECT_EQ(label->text, "before");
    EXPECT_FALSE(profilers[0]->is_profiling());

    core->_prpProfilierTarget.clear(); // an empty list as well
    core->NextProfile();
    EXPECT_FALSE(core->_bProfileInProgress);
}

TEST_F(TestRunCoreTest, PressingDuringARunChangesNothing) {
    core->NextProfile();
    frames(10);
    ASSERT_TRUE(core->_bProfileInProgress);
    // Either press, if accepted, would move the index off 0 and change the label.
    core->NextProfile();
    core->NextProfile();
    EXPECT_EQ(core->_iProfileIndex, 0);
    EXPECT_EQ(label->text, "first");
    EXPECT_FALSE(profilers[1]->is_profiling());
    for (int i = 0; i < 5000 && core->_bProfileInProgress; ++i)
        frames(1);
    EXPECT_EQ(spawn_batches().size(), 4u); // one profile of two levels, two targets
}

TEST_F(TestRunCoreTest, ResultsArePlottedWithOrWithoutSharedRange) {
    for (bool normalize : {false, true}) {
        SCOPED_TRACE(normalize ? "normalized" : "own ranges");
        core->_bNormalizeData = normalize;
        press_and_finish();
        // The index is not reset between the two rounds, so the second press runs the second
        // profiler. Its results are therefore looked up through the index.
        const PerformanceProfiler& p = *profilers[static_cast<std::size_t>(core->_iProfileIndex)];
        EXPECT_EQ(graph1->y_values, p._lstTarget1FrameRate);
        EXPECT_EQ(graph2->y_values, p._lstTarget2FrameRate);
        // Two levels give two points, and two points are joined by one line.
        EXPECT_EQ(graph1->laid_out_lines().size(), 1u);
        EXPECT_EQ(graph2->laid_out_lines().size(), 1u);
        // A shared range gives both graphs the same scale, so that equal heights mean equal frame
        // rates. With own ranges nothing is required of the limits.
        if (normalize) {
            EXPECT_EQ(graph1->min_y, graph2->min_y);
            EXPECT_EQ(graph1->max_y, graph2->max_y);
        }
    }
}

TEST_F(TestRunCoreTest, RemovedProfilerEndsTheRunWithoutAPlot) {
    core->NextProfile();
    frames(5);
    // The profiler disappears in mid-run, so it can never report a finish. The core has to notice
    // the loss itself, or _bProfileInProgress would stay set and block later presses.
    engine.destroy(&profilers[0]->game_object());
    frames(2);
    EXPECT_FALSE(core->_bProfileInProgress);
    EXPECT_TRUE(graph1->y_values.empty());
    press_and_finish(); // the list goes on with the next one
    EXPECT_EQ(core->_iProfileIndex, 1);
}

class GraphBuilderUnitTestTest : public ProfilingTest {
protected:
    GraphBuilderUnitTestTest() {
        profiler->_iNumberOfLevels = 3;
        profiler->_fTimePerLevel = 0.25f;
        unit->_ugbGraphTarget1 = graph1;
        unit->_ugbGraphTarget2 = graph2;
        unit->_prpProfilierTarget = profiler;
    }
    GraphBuilderUnitTest* unit = make_with<GraphBuilderUnitTest>("Unit");
    LineGraph* graph1 = make_with<LineGraph>("Graph1");
    LineGraph* graph2 = make_with<LineGraph>("Graph2");
};

TEST_F(GraphBuilderUnitTestTest, SetupGraphDrawsRandomValuesWithinTheRange) {
    graph1->y_values.assign(10, 0.0f);
    // The range leaves out 0, the value the points start with, so a point that was not randomized
    // later falls below min_y and is caught.
    graph1->min_y = 5;
    graph1->max_y = 9;
    unit->SetupGraph();
    EXPECT_THAT(graph1->y_values, Each(0.0f)); // not randomized: drawn as they are
    // Ten points are joined by nine lines.
    EXPECT_EQ(graph1->laid_out_lines().size(), 9u);

    unit->_bRandomize = true;
    unit->SetupGraph();
    for (float y : graph1->y_values) {
        EXPECT_GE(y, 5.0f);
        EXPECT_LE(y, 9.0f);
    }
    // Guards against one random value being drawn once and used for every point.
    EXPECT_NE(graph1->y_values.front(), graph1->y_values.back());
    // The limits are input to the randomizing and must come out unchanged, not refitted to the
    // drawn values.
    EXPECT_EQ(graph1->min_y, 5);
    EXPECT_EQ(graph1->max_y, 9);
}

TEST_F(GraphBuilderUnitTestTest, RunProflingPlotsBothSeriesOnOneRange) {
    unit->RunProfling();
    for (int i = 0; i < 5000 && profiler->is_profiling(); ++i)
        frames(1);
    // The loop ends as soon as the profiler stops. One more frame gives the unit time to plot the
    // results.
    frames(1);
    EXPECT_EQ(graph1->y_values, profiler->_lstTarget1FrameRate);
    EXPECT_THAT(graph2->y_values, Each(FloatNear(60, 1e-3)));
    EXPECT_EQ(graph1->min_y, graph2->min_y);
    EXPECT_EQ(graph1->max_y, graph2->max_y);
    // Three levels give three points, hence two lines.
    EXPECT_EQ(graph2->laid_out_lines().size(), 2u);
}

} // namespace
} // namespace furrow::testing
