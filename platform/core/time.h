// Game time: frame time, time scale, scaled and real time since start.
#pragma once

#include <chrono>
#include <cstdint>

namespace furrow {

class Time {
public:
    static constexpr float fixed_step = 0.02f;

    // Scaled frame time (inside FixedUpdate: the fixed step).
    float delta_time() const { return in_fixed_step_ ? fixed_step : scaled_delta_; }
    float unscaled_delta_time() const { return real_delta_; }
    float fixed_delta_time() const { return fixed_step; }
    // Scaled time since start: stands still while the time scale is 0.
    float time() const { return static_cast<float>(scaled_time_); }
    double time_precise() const { return scaled_time_; }
    // Real time since start, whatever the time scale.
    float real_time() const { return static_cast<float>(real_time_); }
    double real_time_precise() const { return real_time_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }
    std::int64_t frame_count() const { return frame_count_; }

private:
    friend class Engine;
    float time_scale_ = 1;
    float scaled_delta_ = 0;
    float real_delta_ = 0;
    double scaled_time_ = 0;
    double real_time_ = 0;
    std::int64_t frame_count_ = 0;
    bool in_fixed_step_ = false;
};

// Where frame times come from: a fixed step (headless runs and tests, so every
// run repeats exactly) or the wall clock (interactive runs).
class Clock {
public:
    static Clock virtual_clock(double frame_time = 1.0 / 60.0) { return Clock(false, frame_time); }
    static Clock real_clock() { return Clock(true, 0); }
    // A wall-clock frame counts as at most this long: after a stall (a slow load, a dragged
    // window) the game goes on from where it was instead of leaping, and its fixed steps do
    // not pile up.
    static constexpr double max_real_frame_time = 1.0 / 3.0;
    double next_frame_time();
    bool is_virtual() const { return !real_; }
    double frame_time() const { return frame_time_; }
    // The length of the frame that began last, exactly as the frame used it (a recording
    // keeps it, so a replay runs the same frames).
    double last_frame_time() const { return last_frame_time_; }
    // The next frame lasts this long, once, on either clock (a replay of a recorded run).
    void set_next_frame_time(double seconds) { next_override_ = seconds; }

private:
    Clock(bool real, double frame_time) : real_(real), frame_time_(frame_time) {}
    bool real_;
    double frame_time_;
    bool started_ = false;
    double last_frame_time_ = 0;
    double next_override_ = -1;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace furrow
