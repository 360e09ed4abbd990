/*
 * Walks through a list of profilers one button press at a time and plots what each one measured.
 * NextProfile picks the index and starts RunProfile, which raises _bProfileInProgress, waits for
 * the profiler to finish and passes its lists to plot_series. The flag turns further presses away
 * until the plot is drawn or the component is disabled.
 */
#include "devtools/test_run_core.h"

#include <string>

namespace furrow {

FURROW_COMPONENT(TestRunCore);

void TestRunCore::declare(Declaration& d) {
    d.field("_ugbGraphTarget1", _ugbGraphTarget1).field("_ugbGraphTarget2", _ugbGraphTarget2);
    d.field("_prpProfilierTarget", _prpProfilierTarget)
        .field("_strProfileDescription", _strProfileDescription);
    d.field("_uitDescriptionTextLabel", _uitDescriptionTextLabel)
        .field("_bNormalizeData", _bNormalizeData);
    d.field("_bProfileInProgress", _bProfileInProgress).field("_iProfileIndex", _iProfileIndex);
    d.operation("NextProfile", &TestRunCore::NextProfile);
}

void TestRunCore::OnDisable() {
    // The plotting sequence ends with the object; the button must not stay dead.
    _bProfileInProgress = false;
}

void TestRunCore::NextProfile() {
    if (_bProfileInProgress) return;
    const int count = static_cast<int>(_prpProfilierTarget.size());
    if (count == 0) return;
    // A profiler that is gone counts as skipped.
    auto skipped = [&](int i) {
        const PerformanceProfiler* p = _prpProfilierTarget[static_cast<std::size_t>(i)].get();
        return !p || p->_bSkip;
    };
    int index = _iProfileIndex;
    // The step count ends the search when every entry is skipped. The current profiler is also a
    // candidate, reached after a full round, so a list with one usable entry runs it again on each
    // press.
    int steps = 0;
    do {
        // Adding count before the second remainder keeps the index in range even when the stored
        // one is negative: with a count of 3, -1 gives 0, 2 wraps to 0 and -5 gives 2.
        index = ((index + 1) % count + count) % count;
        ++steps;
    } while (skipped(index) && steps <= count);
    if (skipped(index)) return; // every profiler is skipped
    // Stored only once a usable profiler is found, so a fruitless press leaves the position and
    // the label as they were.
    _iProfileIndex = index;

    if (Text* label = _uitDescriptionTextLabel.get()) {
        const auto i = static_cast<std::size_t>(index);
        label->text = i < _strProfileDescription.size() ? _strProfileDescription[i] : "";
    }
    start_sequence(RunProfile(index));
}

Sequence TestRunCore::RunProfile(int iProfile) {
    _bProfileInProgress = true;
    Ref<PerformanceProfiler> profiler;
    if (iProfile >= 0 && static_cast<std::size_t>(iProfile) < _prpProfilierTarget.size())
        profiler = _prpProfilierTarget[static_cast<std::size_t>(iProfile)];
    if (profiler) {
        // The profile runs on the profiler's own object, so it ends with that
        // object rather than with ours.
        profiler->StartProfiling();
        while (profiler && profiler->is_profiling())
            co_await next_frame();
    }
    if (profiler)
        plot_series(_ugbGraphTarget1.get(), profiler->_lstTarget1FrameRate, _ugbGraphTarget2.get(),
                    profiler->_lstTarget2FrameRate, _bNormalizeData);
    _bProfileInProgress = false;
}

void plot_series(LineGraph* graph1, const std::vector<float>& series1, LineGraph* graph2,
                 const std::vector<float>& series2, bool sync_ranges) {
    if (graph1) graph1->set_y_values(series1);
    if (graph2) graph2->set_y_values(series2);
    // The ranges are synced once both graphs hold their new values, and before any line is built
    // from them.
    if (sync_ranges && graph1 && graph2) graph1->sync_range(*graph2);
    for (LineGraph* g : {graph1, graph2}) {
        if (!g) continue;
        g->build_lines();
        g->layout_lines();
    }
}

} // namespace furrow
