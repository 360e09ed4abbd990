// Steps through a list of profilers with a button: shows each one's description,
// runs its profile and plots the two frame-rate series.
#pragma once

#include "devtools/performance_profiler.h"
#include "platform/core/engine.h"
#include "platform/graph/graph.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace furrow {

class TestRunCore : public Component {
public:
    Ref<LineGraph> _ugbGraphTarget1;
    Ref<LineGraph> _ugbGraphTarget2;
    std::vector<Ref<PerformanceProfiler>> _prpProfilierTarget;
    std::vector<std::string> _strProfileDescription;
    Ref<Text> _uitDescriptionTextLabel;
    bool _bNormalizeData = false;
    bool _bProfileInProgress = false;
    // Before the first press there is no current profiler, so the first press
    // runs the first one that is not skipped.
    int _iProfileIndex = -1;

    void declare(Declaration& d) override;
    void OnDisable() override;

    // Button handler: the next profiler that is not skipped, unless a profile
    // is still running or every profiler is skipped.
    void NextProfile();
    Sequence RunProfile(int iProfile);
};

// Gives both graphs their series (copies), shares the range when asked, and
// builds and lays out their lines. Either graph may be missing.
void plot_series(LineGraph* graph1, const std::vector<float>& series1, LineGraph* graph2,
                 const std::vector<float>& series2, bool sync_ranges);

} // namespace furrow
