// Runs every benchmark and prints one table of ratios against the baselines
// measured in the same run.
#include "bench/bench_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace furrow::bench {
namespace {

std::vector<std::pair<std::string, double>>& goals() {
    static std::vector<std::pair<std::string, double>> list;
    return list;
}

// Keeps the console output of Google Benchmark and remembers each figure.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            figures[run.benchmark_name()] = run.GetAdjustedRealTime();
            units[run.benchmark_name()] = benchmark::GetTimeUnitString(run.time_unit);
        }
    }
    std::map<std::string, double> figures;
    std::map<std::string, std::string> units;
};

} // namespace

Goal::Goal(std::string name, double goal) {
    goals().emplace_back(std::move(name), goal);
}

} // namespace furrow::bench

int main(int argc, char** argv) {
    using namespace furrow::bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-28s %14s %14s %8s %6s  %s\n", "benchmark", "ours", "baseline", "ratio", "goal",
                "verdict");
    int outside = 0;
    for (const auto& [name, goal] : goals()) {
        auto ours = reporter.figures.find(name + "/ours");
        auto base = reporter.figures.find(name + "/baseline");
        if (ours == reporter.figures.end() || base == reporter.figures.end()) continue;
        const double ratio = ours->second / base->second;
        const bool within = ratio <= goal;
        if (!within) ++outside;
        const std::string unit = reporter.units[name + "/ours"];
        std::printf("%-28s %11.1f %-2s %11.1f %-2s %8.2f %6.2f  %s\n", name.c_str(), ours->second,
                    unit.c_str(), base->second, unit.c_str(), ratio, goal,
                    within ? "within goal" : "OUTSIDE GOAL");
    }
    return outside == 0 ? 0 : 1;
}
