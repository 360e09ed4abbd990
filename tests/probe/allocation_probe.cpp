/*
 * Replaces the global operator new and delete with malloc and free, so that allocations can be
 * counted while counting is on and, through a hook, recorded by call site. Each new form goes
 * through allocate, which calls the hook; record then files the backtrace in a fixed table that
 * AllocationTrace creates, prints and frees. The table is shared by the whole program, so only one
 * trace may live at a time.
 */
#include "tests/probe/allocation_probe.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void* allocate(std::size_t size) {
    if (furrow::probe::counting_allocations.load(std::memory_order_relaxed)) {
        furrow::probe::allocations_counted.fetch_add(1, std::memory_order_relaxed);
        // The hook is loaded once into a local, so a pause between the test and the call cannot
        // turn it into null.
        if (auto hook = furrow::probe::on_allocation.load(std::memory_order_relaxed)) hook(size);
    }
    // malloc(0) may return null, which would look like a failure, so a request for nothing gets
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// The trace's store: fixed arrays of plain memory, so recording allocates nothing through
// operator new (backtrace itself uses malloc at most).
constexpr int kDepth = 14;
constexpr int kSites = 256;
struct Site {
    void* frames[kDepth];
    int depth;
    long count;
    std::size_t bytes;
};
Site* sites = nullptr;
int site_count = 0;
long dropped = 0;
thread_local bool inside_hook = false;

void record(std::size_t size) {
    // An allocation made while recording comes back here on the same thread and is let go, which
    // prevents endless recursion.
    if (inside_hook || !sites) return;
    inside_hook = true;
    void* frames[kDepth + 2];
    const int depth = backtrace(frames, kDepth + 2) - 2; // without the hook and allocate()
    void** own = frames + 2;
    int i = 0;
    // Depth is compared first, as a short stack could otherwise match the start of a longer one.
    for (; i < site_count; ++i)
        if (sites[i].depth == depth &&
            std::memcmp(sites[i].frames, own, sizeof(void*) * static_cast<std::size_t>(depth)) == 0)
            break;
    if (i == site_count) {
        // A full table still counts the sites it knows; dropped counts allocations from new ones,
        // not the sites.
        if (site_count == kSites) {
            ++dropped;
            inside_hook = false;
            return;
        }
        Site& s = sites[site_count++];
        std::memcpy(s.frames, own, sizeof(void*) * static_cast<std::size_t>(std::max(depth, 0)));
        s.depth = std::max(depth, 0);
        s.count = 0;
        s.bytes = 0;
    }
    ++sites[i].count;
    sites[i].bytes += size;
    inside_hook = false;
}

} // namespace

furrow::probe::AllocationTrace::AllocationTrace() {
    // calloc bypasses operator new, so the table never shows up in its own trace.
    sites = static_cast<Site*>(std::calloc(kSites, sizeof(Site)));
    site_count = 0;
    dropped = 0;
    void* warm[2];
    backtrace(warm, 2); // loads the unwinder now, not inside the first recorded allocation
    // Set last, when the table is ready to be written to.
    on_allocation.store(record);
}

void furrow::probe::AllocationTrace::pause() {
    on_allocation.store(nullptr);
}
void furrow::probe::AllocationTrace::resume() {
    on_allocation.store(record);
}

furrow::probe::AllocationTrace::~AllocationTrace() {
    on_allocation.store(nullptr);
    inside_hook = true; // what follows is not recorded
    // With nothing recorded it prints nothing, so a passing test stays quiet.
    if (site_count == 0) {
        std::free(sites);
        sites = nullptr;
        inside_hook = false;
        return;
    }
    std::sort(sites, sites + site_count,
              [](const Site& a, const Site& b) { return a.count > b.count; });
    std::fprintf(stderr, "allocation trace: %d call sites%s\n", site_count,
                 dropped ? " (and more, not kept)" : "");
    for (int i = 0; i < site_count; ++i) {
        const Site& s = sites[i];
        std::fprintf(stderr, "-- %ld allocations, %zu bytes\n", s.count, s.bytes);
        char** names = backtrace_symbols(s.frames, s.depth);
        for (int f = 0; f < s.depth; ++f)
            std::fprintf(stderr, "   %s\n", names ? names[f] : "?");
        // backtrace_symbols returns one malloc block holding the pointers and the text, so a
        // single free releases it all.
        std::free(names);
    }
    std::free(sites);
    sites = nullptr;
    inside_hook = false;
}

// Every form the program may call, so none of them pairs with another allocator's delete
// (the sanitizer builds bring their own).
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // allocate reports failure by throwing, which this noexcept form has to turn into null.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
