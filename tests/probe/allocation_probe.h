// Counts allocations in the programs that link allocation_probe.cpp (two test programs and the
// benchmarks): operator new is replaced there, and every call counts while counting is on.
#pragma once

#include <atomic>

namespace furrow::probe {

inline std::atomic<bool> counting_allocations{false};
inline std::atomic<long> allocations_counted{0};

} // namespace furrow::probe
