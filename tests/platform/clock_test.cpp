// The frame clocks: the wall clock's frames are capped after a stall.
#include "platform/core/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace furrow::testing {
namespace {

TEST(ClockTest, AWallClockFrameAfterAStallCountsAsTheCapOnly) {
    Clock clock = Clock::real_clock();
    clock.next_frame_time(); // the first frame starts the clock
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_DOUBLE_EQ(clock.next_frame_time(), Clock::max_real_frame_time);
    EXPECT_DOUBLE_EQ(clock.last_frame_time(), Clock::max_real_frame_time);
    // A replayed frame is taken as it was recorded, on either clock.
    clock.set_next_frame_time(0.5);
    EXPECT_DOUBLE_EQ(clock.next_frame_time(), 0.5);
}

} // namespace
} // namespace furrow::testing
