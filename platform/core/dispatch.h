// Hands work from other threads (HTTP, simulated SDK latency) to the main thread.
#pragma once

#include <condition_variable>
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

    // Work on another thread that will post one result. On the virtual clock
    // the engine waits for expected results at the start of the next frame, so
    // a headless run sees them in the same frame every time, however long the
    // other thread takes.
    void expect();
    void post_expected(std::function<void()> task); // the result; counts the expectation off
    void abandon_expected();                        // no result will come
    // Blocks until every expected result is in, or the time is up; false then.
    bool wait_for_expected(double max_seconds);
    int expected() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::function<void()>> tasks_;
    int expected_ = 0;
};

} // namespace furrow
