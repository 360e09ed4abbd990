/*
 * Guards a task list with a mutex and runs it in batches.
 */
#include "platform/dispatch.h"

namespace furrow {

void DispatchQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void DispatchQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    // Tasks run after the lock is released, so one can call post() without deadlocking.
    for (auto& task : batch)
        task();
}

bool DispatchQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

} // namespace furrow
