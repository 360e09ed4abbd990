// Timed sequences: C++20 coroutines that run over several frames with waits
// between their steps, bound to the object whose component started them.
#pragma once

#include "platform/core/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace furrow {

class AsyncLoad;
struct Routine;

namespace detail {
// Coroutine frames come from a shelf of freed frames of their size class, so a
// sequence started every few seconds (a lightning flash) costs no allocation
// once the first of its size has come and gone.
void* take_frame(std::size_t size);
void shelve_frame(void* frame, std::size_t size) noexcept;
} // namespace detail

// A sequence: write a member function returning Sequence and co_await waits in it.
//   Sequence load() { co_await wait_seconds(5); scenes().load("Loading"); }
// Start it with Component::start_sequence, or co_await it from another sequence
// to run it to its end before going on.
class Sequence {
public:
    struct promise_type {
        static void* operator new(std::size_t size) { return detail::take_frame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            detail::shelve_frame(frame, size);
        }

        Routine* routine = nullptr;
        coro::coroutine_handle<> continuation; // the awaiting sequence, if nested

        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            coro::coroutine_handle<> await_suspend(coro::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    // Awaiting a sequence runs it nested, on the awaiting sequence's object.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    coro::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// What a suspended sequence waits for.
struct Wait {
    enum class Kind { none, frame, scaled, real, load };
    Kind kind = Kind::none;
    double until = 0;                      // scaled or real time
    std::int64_t frame = 0;                // frame to resume in
    std::shared_ptr<const AsyncLoad> load; // for Kind::load
};

// Awaitables. Scaled waits stand still while the time scale is 0; real-time
// waits do not. Every wait lasts at least until the next frame.
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) noexcept;
    void await_resume() const noexcept {}
};
WaitAwaiter wait_seconds(double seconds);
WaitAwaiter wait_real_seconds(double seconds);
WaitAwaiter next_frame();
WaitAwaiter until_loaded(std::shared_ptr<const AsyncLoad> load);

// Names a started sequence so it can be stopped on its own.
struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

} // namespace furrow
