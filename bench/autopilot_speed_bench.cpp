// How fast the autopilot plays every level headless (`furrow --headless
// --autoplay all`): game seconds played per second of CPU, loading included.
// Beside the table, judged against a floor: a run of every level that takes
// minutes of game time must stay a matter of seconds.
#include "app/runner.h"
#include "bench/bench_table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double speed_goal = 1000; // game seconds per CPU second, at least

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The played seconds of every level in the run's table ("mode level result
// seconds ..." after its heading).
double played_seconds(const std::string& table) {
    std::istringstream in(table);
    std::string line;
    std::getline(in, line); // the heading
    double total = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string mode, level, result;
        double seconds = 0;
        if (row >> mode >> level >> result >> seconds) total += seconds;
    }
    return total;
}

void autopilot_speed(benchmark::State& state) {
    furrow::RunnerOptions options;
    options.headless = true;
    options.autoplay = {"all"};
    options.scene_dir = std::filesystem::path(FURROW_SCENE_DIR);
    // Every repetition's speed; the median so far stands (the last report wins).
    static std::vector<double> speeds;
    for (auto _ : state) {
        std::ostringstream out, err;
        const double start = process_cpu_seconds();
        const int code = furrow::run(options, out, err);
        const double cpu = process_cpu_seconds() - start;
        if (code != 0) {
            state.SkipWithError(("--autoplay all failed: " + err.str()).c_str());
            return;
        }
        const double played = played_seconds(out.str());
        if (cpu > 0) speeds.push_back(played / cpu);
        state.counters["game_seconds"] = played;
    }
    if (speeds.empty()) return;
    std::vector<double> sorted = speeds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    state.counters["speed"] = median;
    furrow::bench::report_figure_at_least("autopilot speed", median, speed_goal);
}
BENCHMARK(autopilot_speed)
    ->Name("autopilot speed")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->MeasureProcessCPUTime();

} // namespace
