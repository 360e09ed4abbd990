// The game's profiling scene: its harness is wired to its profilers and graphs,
// and the next-profile button runs and plots a profile.
#include "devtools/profiler_graph_panel.h"
#include "devtools/test_run_core.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

class ProfilingSceneTest : public EngineTest {
protected:
    ProfilingSceneTest() : EngineTest(game_scene_dir()) {}
};

TEST_F(ProfilingSceneTest, NextButtonRunsAndPlotsTheFirstProfile) {
    ASSERT_TRUE(engine.load_scene_now("Profiling")) << engine.last_load_error();
    auto* core = engine.find_component<TestRunCore>();
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->_prpProfilierTarget.size(), 3u);
    EXPECT_EQ(core->_strProfileDescription.size(), 3u);
    for (const auto& p : core->_prpProfilierTarget)
        ASSERT_TRUE(p);
    ASSERT_TRUE(core->_ugbGraphTarget1 && core->_ugbGraphTarget2 && core->_uitDescriptionTextLabel);
    ASSERT_NE(engine.find_component<GraphBuilderUnitTest>(), nullptr);

    // Fewer copies keep the test quick; the wiring is what is checked here.
    PerformanceProfiler& first = *core->_prpProfilierTarget[0];
    first._iIncreasePerLevel = 3;
    GameObject* button = engine.find("/Canvas/NextButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->get_component<Button>()->press());
    EXPECT_EQ(core->_uitDescriptionTextLabel->text, core->_strProfileDescription[0]);
    for (int i = 0; i < 5000 && core->_bProfileInProgress; ++i)
        frames(1);
    ASSERT_FALSE(core->_bProfileInProgress);
    EXPECT_EQ(core->_ugbGraphTarget1->y_values.size(),
              static_cast<std::size_t>(first._iNumberOfLevels));
    EXPECT_EQ(core->_ugbGraphTarget2->laid_out_lines().size(),
              static_cast<std::size_t>(first._iNumberOfLevels - 1));
    for (const LogLine& line : log.lines())
        EXPECT_NE(line.level, LogLevel::error) << line.message;
}

} // namespace
} // namespace furrow::testing
