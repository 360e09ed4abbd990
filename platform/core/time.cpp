/*
 * Picks each frame's length from a fixed step, the capped wall clock or a one-shot override.
 */
#include "platform/core/time.h"

namespace furrow {

double Clock::next_frame_time() {
    double dt = frame_time_;
    if (real_) {
        const auto now = std::chrono::steady_clock::now();
        dt = started_ ? std::chrono::duration<double>(now - last_).count() : 1.0 / 60.0;
        if (dt > max_real_frame_time) dt = max_real_frame_time;
        started_ = true;
        last_ = now;
    }
    // Applied last, so it escapes the cap; last_ has still advanced. Zero counts as set.
    if (next_override_ >= 0) {
        dt = next_override_;
        next_override_ = -1;
    }
    last_frame_time_ = dt;
    return dt;
}

} // namespace furrow
