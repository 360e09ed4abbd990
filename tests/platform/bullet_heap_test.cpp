// Bullet's memory: blocks of every size it asks for come back aligned and
// apart, go back when freed, and a world's broadphase lives in the slabs.
#include "platform/physics/bullet_heap.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace furrow::testing {
namespace {

using detail::bullet_heap_alloc;
using detail::bullet_heap_counts;
using detail::bullet_heap_free;

// Takes blocks from Bullet's allocator directly, through a real broadphase and from three threads
// at once, and checks that all of them go back. The live counts cover more than one test's blocks,
// so each test reads them first and compares against that reading instead of zero. Everything a
// test took must be freed, and its threads joined, before the second reading.
bool aligned(const void* p, std::size_t to) {
    return reinterpret_cast<std::uintptr_t>(p) % to == 0;
}

TEST(BulletHeapTest, BlocksOfEverySizeAreAlignedApartAndGoBack) {
    struct Case {
        std::size_t size;
        int alignment;
    };
    // Both sides of each edge: empty, the first class, the largest small
    // block, the first large one, and alignments past the slabs' 16.
    const Case cases[] = {{0, 16},   {1, 16},    {16, 16}, {17, 16},   {255, 16}, {256, 16},
                          {257, 16}, {4096, 16}, {64, 64}, {100, 128}, {24, 4}};
    const auto before = bullet_heap_counts();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes, aligned " << c.alignment);
        // Two blocks of the same size are held together, so handing out one address twice would
        // show. Even a request for 0 bytes must give a real address of its own.
        void* a = bullet_heap_alloc(c.size, c.alignment);
        void* b = bullet_heap_alloc(c.size, c.alignment);
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, b);
        // 16 is the least alignment whatever was asked: the {24, 4} case must still land on a
        // multiple of 16, while {100, 128} must land on a multiple of 128.
        EXPECT_TRUE(aligned(a, static_cast<std::size_t>(std::max(c.alignment, 16))));
        EXPECT_TRUE(aligned(b, static_cast<std::size_t>(std::max(c.alignment, 16))));
        // Filling one leaves the other as it was.
        std::memset(b, 0x5a, c.size);
        // The second block is filled first, so if the two overlapped, this write would leave 0xa5
        // where the loop below expects 0x5a.
        std::memset(a, 0xa5, c.size);
        for (std::size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(static_cast<unsigned char*>(b)[i], 0x5a);
        bullet_heap_free(a);
        bullet_heap_free(b);
    }
    // Freeing null must do nothing; the counts read next would show it if it were taken for a
    // block.
    bullet_heap_free(nullptr);
    const auto after = bullet_heap_counts();
    EXPECT_EQ(after.small_live, before.small_live);
    EXPECT_EQ(after.large_live, before.large_live);
}

TEST(BulletHeapTest, BulletTakesItsSmallBlocksFromTheSlabs) {
    const auto before = bullet_heap_counts();
    ASSERT_EQ(before.installed, detail::bullet_heap_in_use);
    if (!before.installed) GTEST_SKIP() << "AddressSanitizer keeps Bullet on its own heap";
    {
        btDbvtBroadphase broadphase;
        std::vector<btBroadphaseProxy*> proxies;
        for (int i = 0; i < 100; ++i) {
            // Boxes one unit wide start every three units, at 0, 3, 6 and so on, so none overlaps
            // its neighbour.
            const btVector3 low(3.0f * static_cast<float>(i), 0, 0);
            proxies.push_back(
                broadphase.createProxy(low, low + btVector3(1, 1, 1), 0, nullptr, 1, 1, nullptr));
        }
        // An entry and its tree nodes each.
        EXPECT_GE(bullet_heap_counts().small_live, before.small_live + 200);
        // Proxies go back while the broadphase still exists. Its own memory follows at the closing
        // brace, ahead of the final counts.
        for (btBroadphaseProxy* p : proxies)
            broadphase.destroyProxy(p, nullptr);
    }
    EXPECT_EQ(bullet_heap_counts().small_live, before.small_live);
    EXPECT_EQ(bullet_heap_counts().large_live, before.large_live);
}

TEST(BulletHeapTest, ThreadsMakeAndFreeSideBySide) {
    const auto before = bullet_heap_counts();
    auto churn = [](unsigned seed) {
        std::vector<void*> held;
        for (int i = 0; i < 20000; ++i) {
            // Unsigned arithmetic wraps around, so each seed gives the same run of sizes and frees
            // every time.
            seed = seed * 1664525u + 1013904223u;
            if (!held.empty() && seed % 3 == 0) {
                bullet_heap_free(held.back());
                held.pop_back();
            } else {
                // Sizes run from 0 to 299, which crosses the edge at 256 and mixes small and large
                // blocks. About a third of the rounds free instead, so the held list keeps
                // growing.
                held.push_back(bullet_heap_alloc(seed % 300, 16));
            }
        }
        for (void* p : held)
            bullet_heap_free(p);
    };
    std::thread a(churn, 1u), b(churn, 2u);
    // The test's own thread is the third to churn, alongside the two just started.
    churn(3u);
    a.join();
    b.join();
    EXPECT_EQ(bullet_heap_counts().small_live, before.small_live);
    EXPECT_EQ(bullet_heap_counts().large_live, before.large_live);
}

} // namespace
} // namespace furrow::testing
