// Pairs each benchmark with its baseline from the same run and prints one table.
#pragma once

#include <string>

namespace furrow::bench {

// Declares a comparison: benchmarks named "NAME/ours" and "NAME/baseline" are
// paired, and the ratio ours / baseline is judged against `goal` (at most).
struct Goal {
    Goal(std::string name, double goal);
};

// A figure printed beside the table (allocations per frame), judged against
// its goal (at most); the last report of a name stands.
void report_figure(const std::string& name, double value, double goal);

// The same for a figure that must reach its goal (a speed, a frame rate).
void report_figure_at_least(const std::string& name, double value, double goal);

// The child run of the two-thread frame rate row: draws story level 3 and
// prints "frames/s N".
int frame_rate_child();

// Allocations made by this program so far (operator new is counted).
long allocations();

} // namespace furrow::bench

#define FURROW_BENCH_CAT2(a, b) a##b
#define FURROW_BENCH_CAT(a, b) FURROW_BENCH_CAT2(a, b)
#define FURROW_BENCH_GOAL(name, goal)                                                              \
    static const ::furrow::bench::Goal FURROW_BENCH_CAT(furrow_goal_, __LINE__) {                  \
        name, goal                                                                                 \
    }
