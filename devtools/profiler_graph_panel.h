// A simple front end for one profiler and two graphs, and a self-check of the
// graphs with random values.
#pragma once

#include "devtools/performance_profiler.h"
#include "platform/core/engine.h"
#include "platform/graph/graph.h"

namespace furrow {

class GraphBuilderUnitTest : public Component {
public:
    Ref<LineGraph> _ugbGraphTarget1;
    Ref<LineGraph> _ugbGraphTarget2;
    Ref<PerformanceProfiler> _prpProfilierTarget;
    bool _bRandomize = false;
    // Editor toggles standing in for the two buttons; nothing reads them.
    bool _bSetupGraph = false;
    bool _bRunProfiling = false;

    void declare(Declaration& d) override;

    // Button handlers.
    void SetupGraph();
    void RunProfling();

private:
    Sequence profile_and_plot();
};

} // namespace furrow
