/*
 * Drives a pair of line graphs from two button actions: one redraws the first graph, with random
 * values if asked, and the other runs a profile and plots its two series. The second action works
 * as a sequence that polls the profiler once a frame and then hands its result lists to
 * plot_series with a shared range.
 */
#include "devtools/profiler_graph_panel.h"

#include "devtools/test_run_core.h"
#include "platform/core/random.h"

namespace furrow {

FURROW_COMPONENT(GraphBuilderUnitTest);

void GraphBuilderUnitTest::declare(Declaration& d) {
    d.field("_ugbGraphTarget1", _ugbGraphTarget1).field("_ugbGraphTarget2", _ugbGraphTarget2);
    d.field("_prpProfilierTarget", _prpProfilierTarget).field("_bRandomize", _bRandomize);
    d.field("_bSetupGraph", _bSetupGraph).field("_bRunProfiling", _bRunProfiling);
    d.operation("SetupGraph", &GraphBuilderUnitTest::SetupGraph)
        .operation("RunProfling", &GraphBuilderUnitTest::RunProfling);
}

void GraphBuilderUnitTest::SetupGraph() {
    LineGraph* graph = _ugbGraphTarget1.get();
    if (!graph) return;
    if (_bRandomize) {
        // Straight into the values: the range the values are drawn from stays.
        Random& random = Random::of(engine());
        for (float& y : graph->y_values)
            y = random.range(graph->min_y, graph->max_y);
    }
    graph->build_lines();
    graph->layout_lines();
}

void GraphBuilderUnitTest::RunProfling() {
    start_sequence(profile_and_plot());
}

Sequence GraphBuilderUnitTest::profile_and_plot() {
    Ref<PerformanceProfiler> profiler = _prpProfilierTarget;
    if (!profiler) co_return;
    profiler->StartProfiling();
    // The reference is tested on each pass because the profiler may go away between frames. If a
    // profile was already running, StartProfiling did nothing and this waits for that run and
    // plots it.
    while (profiler && profiler->is_profiling())
        co_await next_frame();
    if (!profiler) co_return;
    plot_series(_ugbGraphTarget1.get(), profiler->_lstTarget1FrameRate, _ugbGraphTarget2.get(),
                profiler->_lstTarget2FrameRate, true);
}

} // namespace furrow
