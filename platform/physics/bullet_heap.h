// Inside the engine only: where Bullet's own memory comes from.
//
// Bullet makes its small objects one by one (a broadphase entry, two tree
// nodes and a few more for every collider). From the general heap they lie
// scattered among the scene's objects, and a farm torn down frees tens of
// thousands at once, each free coalescing with whatever lies beside it. Here
// blocks of up to `bullet_small_block` bytes are taken from slabs by size
// class instead, side by side in the order they were made; larger ones
// (Bullet's arrays) come from the general heap.
//
// Installed for the whole process before anything runs, as Bullet allows
// only one allocator, and left out under AddressSanitizer, whose own heap
// catches a use after free in Bullet's memory too. Safe from any thread.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FURROW_BULLET_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FURROW_BULLET_HEAP 0
#endif
#endif
#ifndef FURROW_BULLET_HEAP
#define FURROW_BULLET_HEAP 1
#endif

namespace furrow::detail {

inline constexpr std::size_t bullet_small_block = 256;
// Whether this build gives Bullet the slabs.
inline constexpr bool bullet_heap_in_use = FURROW_BULLET_HEAP != 0;

struct BulletHeapCounts {
    bool installed = false;
    std::size_t small_live = 0; // small blocks made and not freed
    std::size_t slabs = 0;      // slabs holding them
    std::size_t large_live = 0; // blocks from the general heap
};
BulletHeapCounts bullet_heap_counts();

// The allocator Bullet is given, for tests.
void* bullet_heap_alloc(std::size_t size, int alignment);
void bullet_heap_free(void* block);

} // namespace furrow::detail
