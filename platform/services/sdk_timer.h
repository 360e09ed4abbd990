// Latency of the simulated outside services (ads, consent): work falls due
// after real seconds and reaches the game through the dispatch queue.
#pragma once

#include "platform/core/engine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace furrow {

// Counts real time, not game time: a network answers while the game is paused.
// Each owner calls tick() from its end_of_frame; due work is posted then and runs
// at the start of the next frame, so a callback never runs inside the call that
// asked for it. Work due at once goes to the queue directly. Nothing is done per
// frame while nothing is pending.
class SdkTimer {
public:
    explicit SdkTimer(Engine& engine) : engine_(engine) {}

    // Runs `task` on the main thread once `seconds` of real time have passed
    // (at the earliest in the next frame). Equal due times keep their order.
    void after(double seconds, std::function<void()> task);
    void tick();
    bool idle() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        double due;
        std::uint64_t order;
        std::function<void()> task;
    };
    Engine& engine_;
    std::vector<Entry> entries_; // by due time, then order
    std::uint64_t next_order_ = 0;
};

} // namespace furrow
