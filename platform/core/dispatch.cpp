/*
 * A mutex-guarded task list plus a count of results still owed by other threads, which the main
 * thread can wait on.
 */
#include "platform/core/dispatch.h"

#include <chrono>

namespace furrow {

void DispatchQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void DispatchQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but run without it, so a task may itself post.
        batch.swap(tasks_);
    }
    for (auto& task : batch)
        task();
}

bool DispatchQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

void DispatchQueue::expect() {
    std::lock_guard lock(mutex_);
    ++expected_;
}

void DispatchQueue::post_expected(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        // Queued under the same lock as the count, so a waiter that sees zero will find the task
        // in the next drain.
        tasks_.push_back(std::move(task));
        if (expected_ > 0) --expected_;
    }
    arrived_.notify_all();
}

void DispatchQueue::abandon_expected() {
    {
        std::lock_guard lock(mutex_);
        if (expected_ > 0) --expected_;
    }
    // Giving up may bring the count to zero, so waiters must be woken here too.
    arrived_.notify_all();
}

bool DispatchQueue::wait_for_expected(double max_seconds) {
    std::unique_lock lock(mutex_);
    // Returns at once when nothing is expected.
    return arrived_.wait_for(lock, std::chrono::duration<double>(max_seconds),
                             [this] { return expected_ == 0; });
}

int DispatchQueue::expected() const {
    std::lock_guard lock(mutex_);
    return expected_;
}

} // namespace furrow
