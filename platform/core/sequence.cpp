#include "platform/core/sequence.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace furrow {
namespace {

// Size classes of 64 bytes up to 1 KiB: a sequence's frame holds its locals and
// those of the awaiters it suspends in, a few hundred bytes. Larger frames go
// to the allocator.
constexpr std::size_t frame_step = 64;
constexpr std::size_t frame_classes = 16;
// Frames kept per class: more than a level ever has running at once.
constexpr unsigned frames_kept = 512;
// Frames made at once when a class runs out: one more sequence running than
// ever before (a third lightning flash at the same moment) then finds its
// frame on the shelf.
constexpr unsigned frames_made = 8;

struct ShelvedFrame {
    ShelvedFrame* next;
};

// One shelf per thread (game code runs on the main thread; a test may run an
// engine on another). Plain data, so it is usable until the thread ends; its
// keeper gives the frames back when the thread ends.
struct FrameShelf {
    ShelvedFrame* head[frame_classes];
    unsigned count[frame_classes];
    bool closed;
};
thread_local FrameShelf shelf{};

struct FrameShelfKeeper {
    bool armed = false;
    ~FrameShelfKeeper() {
        for (std::size_t c = 0; c < frame_classes; ++c)
            while (ShelvedFrame* f = shelf.head[c]) {
                ASAN_UNPOISON_MEMORY_REGION(f, (c + 1) * frame_step);
                shelf.head[c] = f->next;
                ::operator delete(f);
            }
        shelf.closed = true; // frames freed from here on go straight back
    }
};
// Made on its first use in a thread, which is the first frame shelved there.
thread_local FrameShelfKeeper keeper;

std::size_t frame_class(std::size_t size) {
    return (size + frame_step - 1) / frame_step - 1;
}

} // namespace

void* detail::take_frame(std::size_t size) {
    const std::size_t c = frame_class(size);
    if (c >= frame_classes || shelf.closed) return ::operator new(size);
    if (ShelvedFrame* f = shelf.head[c]) {
        ASAN_UNPOISON_MEMORY_REGION(f, (c + 1) * frame_step);
        shelf.head[c] = f->next;
        --shelf.count[c];
        return f;
    }
    for (unsigned i = 1; i < frames_made; ++i)
        shelve_frame(::operator new((c + 1) * frame_step), (c + 1) * frame_step);
    return ::operator new((c + 1) * frame_step);
}

void detail::shelve_frame(void* frame, std::size_t size) noexcept {
    const std::size_t c = frame_class(size);
    if (c >= frame_classes || shelf.closed || shelf.count[c] >= frames_kept) {
        ::operator delete(frame);
        return;
    }
    keeper.armed = true;
    auto* f = static_cast<ShelvedFrame*>(frame);
    f->next = shelf.head[c];
    shelf.head[c] = f;
    ++shelf.count[c];
    // A sequence touched after its frame went back is caught by the sanitizer.
    ASAN_POISON_MEMORY_REGION(f, (c + 1) * frame_step);
}

coro::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    coro::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.routine && p.routine->stopped) return coro::noop_coroutine();
    if (p.continuation) return p.continuation;
    if (p.routine) p.routine->done = true;
    return coro::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log_error(std::string("sequence stopped by an error: ") + e.what());
    } catch (...) {
        log_error("sequence stopped by an error");
    }
    if (routine) routine->stopped = true;
}

coro::coroutine_handle<> Sequence::await_suspend(Handle parent) noexcept {
    handle_.promise().routine = parent.promise().routine;
    handle_.promise().continuation = parent;
    return handle_;
}

void WaitAwaiter::await_suspend(Sequence::Handle h) noexcept {
    Routine* routine = h.promise().routine;
    if (!routine) return; // a sequence that was never started: nothing resumes it
    const Time& time = Engine::current().time();
    Wait w = wait;
    w.frame = time.frame_count();
    if (w.kind == Wait::Kind::scaled) w.until += time.time_precise();
    if (w.kind == Wait::Kind::real) w.until += time.real_time_precise();
    routine->wait = std::move(w);
    routine->resume_point = h;
}

WaitAwaiter wait_seconds(double seconds) {
    return {Wait{Wait::Kind::scaled, seconds, 0, {}}};
}
WaitAwaiter wait_real_seconds(double seconds) {
    return {Wait{Wait::Kind::real, seconds, 0, {}}};
}
WaitAwaiter next_frame() {
    return {Wait{Wait::Kind::frame, 0, 0, {}}};
}
WaitAwaiter until_loaded(std::shared_ptr<const AsyncLoad> load) {
    return {Wait{Wait::Kind::load, 0, 0, std::move(load)}};
}

} // namespace furrow
