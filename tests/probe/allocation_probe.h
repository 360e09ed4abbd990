// Counts allocations in the programs that link allocation_probe.cpp (two test programs and the
// benchmarks): operator new is replaced there, and every call counts while counting is on.
#pragma once

#include <atomic>
#include <cstddef>

namespace furrow::probe {

inline std::atomic<bool> counting_allocations{false};
inline std::atomic<long> allocations_counted{0};

// Called with the size of every allocation counted, when set: the way to find where
// allocations come from (record a backtrace there). It must not allocate with operator new
// itself; it is read only while counting is on.
using AllocationHook = void (*)(std::size_t size);
inline std::atomic<AllocationHook> on_allocation{nullptr};

// Prints, on destruction, the call sites of the allocations counted while it lived, most
// frequent first (each a short backtrace, symbolised). A tool for a person hunting
// allocations, not for tests: it slows every counted allocation down.
class AllocationTrace {
public:
    AllocationTrace();
    ~AllocationTrace();
    AllocationTrace(const AllocationTrace&) = delete;
    AllocationTrace& operator=(const AllocationTrace&) = delete;
    // Recording stops and starts again (on from the start), so a stretch of interest alone
    // is traced.
    void pause();
    void resume();
};

} // namespace furrow::probe
