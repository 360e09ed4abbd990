#include "platform/core/time.h"

namespace furrow {

double Clock::next_frame_time() {
    if (!real_) return frame_time_;
    const auto now = std::chrono::steady_clock::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 1.0 / 60.0;
    }
    const double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return dt;
}

} // namespace furrow
