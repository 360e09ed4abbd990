#include "platform/physics/bullet_heap.h"

#include "platform/physics/record_pool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace furrow::detail {
namespace {

constexpr std::size_t step = 16;
constexpr std::size_t class_count = bullet_small_block / step;

// A small block is a record of its class's pool, whose header names the
// pool. A large block has a header of its own just before it, the same size,
// whose first word (where a record's names its slab) is null.
// Sixteen bytes on 32-bit targets too, so the block after it keeps its alignment.
struct alignas(16) LargeHeader {
    void* slab_word = nullptr; // always null
    void* raw = nullptr;       // what the general heap gave
};
static_assert(sizeof(LargeHeader) == 16);

struct SizeClass {
    std::mutex lock;
    RecordPool pool;
    explicit SizeClass(std::size_t size) : pool(size, 16) {}
};

class Heap {
public:
    Heap() {
        for (std::size_t i = 0; i < class_count; ++i)
            classes_[i] = new SizeClass((i + 1) * step);
    }

    void* alloc(std::size_t size, std::size_t alignment) {
        if (alignment <= 16 && size <= bullet_small_block) {
            SizeClass& c = *classes_[size == 0 ? 0 : (size - 1) / step];
            std::lock_guard hold(c.lock);
            return c.pool.take();
        }
        // From a 16-aligned block, with room for the header before one aligned as asked.
        const std::size_t align = alignment < 16 ? 16 : alignment;
        auto* raw = static_cast<unsigned char*>(
            ::operator new (size + align + sizeof(LargeHeader), std::align_val_t{16}));
        const auto at = reinterpret_cast<std::uintptr_t>(raw) + sizeof(LargeHeader);
        unsigned char* block = raw + ((at + align - 1) / align * align - at) + sizeof(LargeHeader);
        auto* header = ::new (block - sizeof(LargeHeader)) LargeHeader;
        header->raw = raw;
        large_live_.fetch_add(1, std::memory_order_relaxed);
        return block;
    }

    void free(void* block) {
        if (!block) return;
        auto* header = reinterpret_cast<LargeHeader*>(static_cast<unsigned char*>(block) -
                                                      sizeof(LargeHeader));
        if (header->slab_word == nullptr) {
            large_live_.fetch_sub(1, std::memory_order_relaxed);
            ::operator delete (header->raw, std::align_val_t{16});
            return;
        }
        RecordPool& pool = RecordPool::owner_of(block);
        SizeClass& c = *classes_[pool.record_size() / step - 1];
        std::lock_guard hold(c.lock);
        pool.give(block);
    }

    BulletHeapCounts counts() {
        BulletHeapCounts out;
        for (SizeClass* c : classes_) {
            std::lock_guard hold(c->lock);
            out.small_live += c->pool.live();
            out.slabs += c->pool.slabs();
        }
        out.large_live = large_live_.load(std::memory_order_relaxed);
        return out;
    }

private:
    std::array<SizeClass*, class_count> classes_{};
    std::atomic<std::size_t> large_live_{0};
};

// Never destroyed: Bullet objects of static lifetime may be freed after
// every destructor of this file has run.
Heap& heap() {
    static Heap* const instance = new Heap;
    return *instance;
}

void* alloc_for_bullet(std::size_t size, int alignment) {
    return heap().alloc(size, alignment > 0 ? static_cast<std::size_t>(alignment) : 16);
}

void free_for_bullet(void* block) {
    heap().free(block);
}

// Bullet must be given its allocator before it makes anything, and every
// block it made before would be freed here: so first among this program's
// static initialisers, which run before Bullet is used.
struct Install {
    bool done = false;
    Install() {
        if (!bullet_heap_in_use) return;
        heap();
        btAlignedAllocSetCustomAligned(&alloc_for_bullet, &free_for_bullet);
        done = true;
    }
};
[[gnu::init_priority(101)]] Install install;

} // namespace

BulletHeapCounts bullet_heap_counts() {
    BulletHeapCounts out = heap().counts();
    out.installed = install.done;
    return out;
}

void* bullet_heap_alloc(std::size_t size, int alignment) {
    return alloc_for_bullet(size, alignment);
}

void bullet_heap_free(void* block) {
    free_for_bullet(block);
}

} // namespace furrow::detail
