// Inside the engine only: fixed-size records for the physics world's own
// per-collider objects (and for Bullet's small blocks), made in slabs.
//
// A farm's colliders each need a few small objects (our state, Bullet's shape
// and collision object). Made one by one on the heap they are scattered
// through it, and a level torn down frees them all at once: each free then
// coalesces with whatever lies beside it, and the cost of that grows with
// the heap. Records of one pool sit side by side in slabs instead, are given
// back to their slab's own free list, and a slab left empty goes back to the
// heap in one piece.
//
// A pool is used from one thread at a time: a world's pools from the thread
// that runs it, the slabs Bullet's memory comes from under their own locks.
// Under AddressSanitizer a record given back is poisoned until taken again,
// so a use after its removal is still caught.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace furrow::detail {

class RecordPool {
public:
    // Records of `size` bytes, aligned to `align` (at most 16).
    RecordPool(std::size_t size, std::size_t align);
    ~RecordPool();
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    void* take();
    void give(void* record);

    std::size_t record_size() const { return size_; }
    // The pool a record was taken from, read from the record's header.
    static RecordPool& owner_of(void* record);
    // Records taken and not given back, for tests.
    std::size_t live() const { return live_; }
    std::size_t slabs() const { return slab_count_; }

private:
    struct Slab;
    struct Header;
    Slab* make_slab();
    void drop_slab(Slab* slab);

    std::size_t size_;   // what a record holds
    std::size_t stride_; // header and record
    std::size_t per_slab_;
    std::size_t live_ = 0;
    std::size_t slab_count_ = 0;
    // Slabs with a free record, most recently given to first.
    std::vector<Slab*> open_;
    Slab* slabs_ = nullptr; // all of them
    Slab* spare_ = nullptr; // one empty slab kept, so a world that adds and
                            // removes one collider does not make a slab each time
};

// Deletes a record of a pool, or (without one) as `delete` would.
template <class T> struct PoolDelete {
    RecordPool* pool = nullptr;
    PoolDelete() = default;
    explicit PoolDelete(RecordPool* p) : pool(p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> PoolDelete(const PoolDelete<U>& other)
        : pool(other.pool) {}
    void operator()(T* object) const {
        if (!pool) {
            delete object;
            return;
        }
        // The most derived object's start: the record's start.
        void* record = dynamic_cast_to_start(object);
        object->~T();
        pool->give(record);
    }

private:
    static void* dynamic_cast_to_start(T* object) {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<void*>(object);
        else
            return object;
    }
};

template <class T> using Pooled = std::unique_ptr<T, PoolDelete<T>>;

// Makes a T in a record of `pool`, which must be large enough for it.
template <class T, class... Args> Pooled<T> make_pooled(RecordPool& pool, Args&&... args) {
    static_assert(alignof(T) <= 16);
    void* record = pool.take();
    try {
        return Pooled<T>(::new (record) T(std::forward<Args>(args)...), PoolDelete<T>(&pool));
    } catch (...) {
        pool.give(record);
        throw;
    }
}

} // namespace furrow::detail
