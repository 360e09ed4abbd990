#include "platform/core/sequence.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace furrow {

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.routine && p.routine->stopped) return std::noop_coroutine();
    if (p.continuation) return p.continuation;
    if (p.routine) p.routine->done = true;
    return std::noop_coroutine();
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

std::coroutine_handle<> Sequence::await_suspend(Handle parent) noexcept {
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
