// A spawn area, two test objects that note when their copies appear, and a
// profiler wired to them with short levels.
#pragma once

#include "devtools/performance_profiler.h"
#include "tests/support/engine_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace furrow::testing {

// Notes "label@frame" when it wakes; copies carry the label of their original.
class SpawnProbe : public Component {
public:
    static inline Shared<std::vector<std::pair<std::string, std::int64_t>>> woke{};
    std::string label;

    void declare(Declaration& d) override { d.field("label", label); }
    void Awake() override { woke->emplace_back(label, engine().time().frame_count()); }
};

// The copies spawned, as (label, how many) per frame they appeared in.
inline std::vector<std::pair<std::string, int>> spawn_batches() {
    std::vector<std::pair<std::string, int>> out;
    std::int64_t frame = -1;
    for (const auto& [label, at] : SpawnProbe::woke.get()) {
        if (out.empty() || at != frame || out.back().first != label) out.emplace_back(label, 0);
        frame = at;
        ++out.back().second;
    }
    return out;
}

class ProfilingTest : public EngineTest {
protected:
    ProfilingTest() {
        area->set_position({10, 0, 10});
        for (auto [target, label] : {std::pair{target1, "plain"}, std::pair{target2, "animated"}})
            target->add_component<SpawnProbe>()->label = label;
        SpawnProbe::woke->clear();
        profiler = make_profiler("Profiler");
    }

    PerformanceProfiler* make_profiler(std::string name) {
        auto* p = make_with<PerformanceProfiler>(std::move(name));
        p->_trnSpawnArea = area;
        p->_fSpawnVariance = 2;
        p->_trnProfileTarget1 = target1;
        p->_trnProfileTarget2 = target2;
        p->_iNumberOfLevels = 3;
        p->_iStartNumber = 10;
        p->_iIncreasePerLevel = 5;
        p->_fTimePerLevel = 0.5f;
        p->_fSettleTime = 0.1f;
        p->_fSettleFrames = 2;
        return p;
    }

    // Runs frames until the profiler is done; false if it never finishes.
    bool finish(const PerformanceProfiler& p, int max_frames = 5000) {
        for (int i = 0; i < max_frames && p.is_profiling(); ++i)
            frames(1);
        return !p.is_profiling();
    }

    GameObject* area = make("SpawnArea");
    GameObject* target1 = make("Plain");
    GameObject* target2 = make("Animated");
    PerformanceProfiler* profiler = nullptr;
};

} // namespace furrow::testing
