#include "platform/physics/record_pool.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define FURROW_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FURROW_POOL_ASAN 1
#endif
#endif

#if FURROW_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define FURROW_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define FURROW_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define FURROW_POISON(p, n) ((void)(p), (void)(n))
#define FURROW_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace furrow::detail {
namespace {

constexpr std::size_t header_bytes = 16;
// About this much to a slab: few enough slabs that a teardown frees a handful
// of large blocks, small enough that a small world does not hold much.
constexpr std::size_t slab_bytes = 64 * 1024;

std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

// Each record is preceded by its header, which stays readable while the
// record is poisoned.
struct RecordPool::Header {
    Slab* slab;
    Header* next_free;
};
static_assert(sizeof(void*) * 2 <= header_bytes);

struct RecordPool::Slab {
    RecordPool* pool = nullptr;
    Header* free = nullptr;
    std::size_t used = 0;
    std::size_t open_slot = SIZE_MAX; // in RecordPool::open_, or SIZE_MAX
    unsigned char* records = nullptr; // the first header
    Slab* prev = nullptr;             // every slab of the pool, linked
    Slab* next = nullptr;
};

RecordPool::RecordPool(std::size_t size, std::size_t align)
    : size_(round_up(std::max<std::size_t>(size, 1), 16)), stride_(header_bytes + size_),
      per_slab_(std::max<std::size_t>(16, slab_bytes / stride_)) {
    assert(align <= 16);
    (void)align;
}

RecordPool::~RecordPool() {
    // Whatever is still taken was the world's to destroy before this.
    assert(live_ == 0);
    while (slabs_)
        drop_slab(slabs_);
}

RecordPool::Slab* RecordPool::make_slab() {
    // The slab's own bookkeeping first, 16-aligned records after it.
    const std::size_t head = round_up(sizeof(Slab), 16);
    auto* raw = static_cast<unsigned char*>(
        ::operator new (head + per_slab_ * stride_, std::align_val_t{16}));
    auto* slab = ::new (raw) Slab;
    slab->pool = this;
    slab->records = raw + head;
    // Linked so the first record is taken first: a farm's records follow the
    // order it was placed in.
    Header* next = nullptr;
    for (std::size_t i = per_slab_; i-- > 0;) {
        auto* h = reinterpret_cast<Header*>(slab->records + i * stride_);
        h->slab = slab;
        h->next_free = next;
        next = h;
        FURROW_POISON(reinterpret_cast<unsigned char*>(h) + header_bytes, size_);
    }
    slab->free = next;
    slab->next = slabs_;
    if (slabs_) slabs_->prev = slab;
    slabs_ = slab;
    ++slab_count_;
    return slab;
}

void RecordPool::drop_slab(Slab* slab) {
    FURROW_UNPOISON(slab->records, per_slab_ * stride_);
    --slab_count_;
    if (slab->prev)
        slab->prev->next = slab->next;
    else
        slabs_ = slab->next;
    if (slab->next) slab->next->prev = slab->prev;
    slab->~Slab();
    ::operator delete (static_cast<void*>(slab), std::align_val_t{16});
}

void* RecordPool::take() {
    Slab* slab = nullptr;
    if (!open_.empty()) {
        slab = open_.back();
    } else {
        slab = spare_ ? spare_ : make_slab();
        spare_ = nullptr;
        slab->open_slot = open_.size();
        open_.push_back(slab);
    }
    Header* h = slab->free;
    slab->free = h->next_free;
    h->next_free = nullptr;
    ++slab->used;
    ++live_;
    if (!slab->free) { // full: no longer open
        open_.pop_back();
        slab->open_slot = SIZE_MAX;
    }
    void* record = reinterpret_cast<unsigned char*>(h) + header_bytes;
    FURROW_UNPOISON(record, size_);
    return record;
}

RecordPool& RecordPool::owner_of(void* record) {
    return *reinterpret_cast<Header*>(static_cast<unsigned char*>(record) - header_bytes)
                ->slab->pool;
}

void RecordPool::give(void* record) {
    if (!record) return;
    auto* h = reinterpret_cast<Header*>(static_cast<unsigned char*>(record) - header_bytes);
    Slab* slab = h->slab;
    FURROW_POISON(record, size_);
    h->next_free = slab->free;
    slab->free = h;
    --slab->used;
    --live_;
    if (slab->open_slot == SIZE_MAX) {
        slab->open_slot = open_.size();
        open_.push_back(slab);
    }
    if (slab->used != 0) return;
    // Empty: off the open list, kept as the spare or given back.
    const std::size_t at = slab->open_slot;
    open_[at] = open_.back();
    open_[at]->open_slot = at;
    open_.pop_back();
    slab->open_slot = SIZE_MAX;
    if (!spare_) {
        spare_ = slab;
        return;
    }
    drop_slab(slab);
}

} // namespace furrow::detail
