// Counts every allocation the benchmark program makes (operator new is replaced by
// tests/probe/allocation_probe.cpp, linked in), so a benchmark can report how many a
// steady-state frame costs.
#include "bench/bench_table.h"
#include "tests/probe/allocation_probe.h"

namespace {
// On from the start: the benchmarks only read differences.
const bool counting_from_the_start = [] {
    furrow::probe::counting_allocations = true;
    return true;
}();
} // namespace

long furrow::bench::allocations() {
    return furrow::probe::allocations_counted.load(std::memory_order_relaxed);
}
