// Runs every benchmark and prints one table of ratios against the baselines
// measured in the same run. The library's own rows (every repetition, the
// machine's description) go to a file, so the terminal shows the table alone.
#include "bench/bench_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace furrow::bench {
namespace {

std::vector<std::pair<std::string, double>>& goals() {
    static std::vector<std::pair<std::string, double>> list;
    return list;
}

struct Figure {
    double value, goal;
    bool at_least = false;
};
std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> list;
    return list;
}

// Writes Google Benchmark's rows, without colour codes, to the raw-rows file and
// remembers each figure.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the benchmark: one slow
        // spell on a shared machine then moves nothing.
        for (const Run& run : runs) {
            if (run.error_occurred) {
                errors[run.run_name.function_name] = run.error_message;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && medians.contains(name)) continue;
            if (median) medians.insert(name);
            // A benchmark that counts "cpu" is timed by the CPU of every
            // thread (a software GPU's among them), not by the wall clock.
            figures[name] =
                run.counters.contains("cpu") ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            units[name] = benchmark::GetTimeUnitString(run.time_unit);
            // A frame rate, where a benchmark counts one, is shown beside its row.
            if (auto fps = run.counters.find("fps"); fps != run.counters.end())
                rates[name] = fps->second.value;
        }
        // A row is printed as soon as both its sides are in, so a long run shows
        // its progress instead of sitting silent until the end.
        for (const auto& [row, goal] : goals())
            if (!printed.contains(row) && has(row + "/ours") && has(row + "/baseline"))
                print_row(row, goal);
    }

    bool has(const std::string& name) const {
        return errors.contains(name) || (figures.contains(name) && done(name));
    }
    // With repetitions a side is done once its median is in.
    bool done(const std::string& name) const { return medians.contains(name) || !repeated; }

    // Prints one row of the table; returns whether it is within its goal.
    bool print_row(const std::string& name, double goal) {
        printed.insert(name);
        // A side that failed fails the row: it must not drop out of the table unseen.
        std::string failed;
        for (const char* side : {"/ours", "/baseline"})
            if (auto e = errors.find(name + side); e != errors.end())
                failed = name + side + ": " + e->second;
        if (!failed.empty()) {
            ++outside;
            std::printf("%-28s FAILED (%s)\n", name.c_str(), failed.c_str());
            std::fflush(stdout);
            return false;
        }
        auto ours = figures.find(name + "/ours");
        auto base = figures.find(name + "/baseline");
        if (ours == figures.end() || base == figures.end()) return true;
        const double ratio = ours->second / base->second;
        const bool within = ratio <= goal;
        if (!within) ++outside;
        const std::string unit = units[name + "/ours"];
        std::printf("%-28s %11.1f %-2s %11.1f %-2s %8.2f %6.2f  %s", name.c_str(), ours->second,
                    unit.c_str(), base->second, unit.c_str(), ratio, goal,
                    within ? "within goal" : "OUTSIDE GOAL");
        if (auto fps = rates.find(name + "/ours"); fps != rates.end())
            std::printf("  (%.1f frames/s)", fps->second);
        std::printf("\n");
        std::fflush(stdout);
        return within;
    }

    bool repeated = true;
    int outside = 0;
    std::set<std::string> printed;
    std::map<std::string, double> figures;
    std::map<std::string, std::string> units;
    std::map<std::string, double> rates;
    std::set<std::string> medians;
    // Benchmarks that stopped with an error (a baseline that found it did less than ours).
    std::map<std::string, std::string> errors;
};

} // namespace

Goal::Goal(std::string name, double goal) {
    goals().emplace_back(std::move(name), goal);
}

void report_figure(const std::string& name, double value, double goal) {
    figures()[name] = {value, goal, false};
}

void report_figure_at_least(const std::string& name, double value, double goal) {
    figures()[name] = {value, goal, true};
}

} // namespace furrow::bench

int main(int argc, char** argv) {
    using namespace furrow::bench;
    if (argc == 2 && std::string(argv[1]) == "--frame-rate-child") return frame_rate_child();
    // Five repetitions each unless told otherwise, interleaved in a random
    // order so a slow spell on a shared machine falls on both sides of a
    // comparison; the table uses the medians.
    // --rows=FILE is ours: where the raw rows go.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5";
    std::filesystem::path rows_path =
        std::filesystem::temp_directory_path() / "furrow-bench-rows.txt";
    bool told = false, interleaving_told = false;
    std::string repetitions_asked = "5";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--rows=")) {
            rows_path = arg.substr(7);
            continue;
        }
        if (arg.starts_with("--benchmark_repetitions")) {
            told = true;
            if (auto eq = arg.find('='); eq != std::string::npos)
                repetitions_asked = arg.substr(eq + 1);
        }
        if (arg.starts_with("--benchmark_enable_random_interleaving")) interleaving_told = true;
        args.push_back(argv[i]);
    }
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    if (!told) args.push_back(repetitions.data());
    if (!interleaving_told) args.push_back(interleaving.data());
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    std::ofstream rows(rows_path);
    if (!rows) {
        std::fprintf(stderr, "bench: cannot write %s\n", rows_path.c_str());
        return 2;
    }
    // Debian's library is built without NDEBUG, so its context line warns "Library was built
    // as DEBUG". That touches only the library's bookkeeping around each timed loop, which
    // ours and the baseline pay alike, so the ratios stand; the warning stays in the file.
    rows << "# Raw rows of furrow_bench. \"Library was built as DEBUG\" below is Debian's build "
            "of Google Benchmark; it costs ours and the baseline alike, so the ratios stand.\n";
    TableReporter reporter;
    reporter.SetOutputStream(&rows);
    reporter.SetErrorStream(&rows);
    std::fprintf(stderr, "bench: running the benchmarks; raw rows go to %s\n", rows_path.c_str());
    reporter.repeated = repetitions_asked != "1";
    std::printf("%-28s %14s %14s %8s %6s  %s\n", "benchmark", "ours", "baseline", "ratio", "goal",
                "verdict");
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The header first, then each row as its pair finishes; rows whose pair never
    // finished (a benchmark filtered out, or stopped) come last.
    int outside = 0;
    for (const auto& [name, goal] : goals())
        if (!reporter.printed.contains(name)) reporter.print_row(name, goal);
    outside += reporter.outside;
    for (const auto& [name, figure] : figures()) {
        const bool within =
            figure.at_least ? figure.value >= figure.goal : figure.value <= figure.goal;
        if (!within) ++outside;
        std::printf("%-28s %14.4g %14s %8s %6.0f  %s%s\n", name.c_str(), figure.value, "", "",
                    figure.goal, within ? "within goal" : "OUTSIDE GOAL",
                    figure.at_least ? " (at least)" : "");
    }
    std::printf("raw rows: %s\n", rows_path.c_str());
    return outside == 0 ? 0 : 1;
}
