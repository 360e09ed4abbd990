// Hands work from other threads (HTTP, simulated SDK latency) to the main thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace furrow {

class DispatchQueue {
public:
    // Any thread. The task runs on the main thread at the start of a frame.
    void post(std::function<void()> task);
    // Main thread: runs every task posted so far, in order. Tasks posted while
    // draining wait for the next frame.
    void drain();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

} // namespace furrow
