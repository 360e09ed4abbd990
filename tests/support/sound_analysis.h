// Listening to mixed sound in tests: loudness over a stretch, where a sound
// starts, and its strongest frequency.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace furrow::testing {

// One channel of interleaved stereo.
inline std::vector<float> channel(const std::vector<float>& interleaved, int which) {
    std::vector<float> out;
    out.reserve(interleaved.size() / 2);
    for (std::size_t i = static_cast<std::size_t>(which); i < interleaved.size(); i += 2)
        out.push_back(interleaved[i]);
    return out;
}

// Mono from interleaved stereo.
inline std::vector<float> mono(const std::vector<float>& interleaved) {
    std::vector<float> out;
    out.reserve(interleaved.size() / 2);
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2)
        out.push_back(0.5f * (interleaved[i] + interleaved[i + 1]));
    return out;
}

inline double rms(const std::vector<float>& v, std::size_t from = 0, std::size_t count = ~0ull) {
    const std::size_t end = std::min(v.size(), count == ~0ull ? v.size() : from + count);
    if (from >= end) return 0;
    double sum = 0;
    for (std::size_t i = from; i < end; ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>(end - from));
}

inline float peak(const std::vector<float>& v) {
    float top = 0;
    for (float x : v)
        top = std::max(top, std::fabs(x));
    return top;
}

// The first sample louder than `threshold`, or v.size() when none is.
inline std::size_t onset(const std::vector<float>& v, float threshold, std::size_t from = 0) {
    for (std::size_t i = from; i < v.size(); ++i)
        if (std::fabs(v[i]) > threshold) return i;
    return v.size();
}

// The strongest frequency between lo and hi Hz, in steps of `step` Hz, over
// v[from, from + count): a plain Fourier sum per candidate, windowed.
inline double dominant_frequency(const std::vector<float>& v, std::size_t from, std::size_t count,
                                 double lo, double hi, double step = 1, int rate = 48000) {
    count = std::min(count, v.size() > from ? v.size() - from : 0);
    std::vector<double> windowed(count);
    for (std::size_t i = 0; i < count; ++i)
        windowed[i] =
            v[from + i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                static_cast<double>(count)));
    double best = 0, best_power = -1;
    for (double f = lo; f <= hi; f += step) {
        // Goertzel: one frequency's power without a full transform.
        const double c = 2 * std::cos(2 * std::numbers::pi * f / rate);
        double s1 = 0, s2 = 0;
        for (double x : windowed) {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > best_power) {
            best_power = power;
            best = f;
        }
    }
    return best;
}

} // namespace furrow::testing
