/*
 * Sorts the keys once on construction, then finds the segment around a time by binary search and
 * eases between its two keys.
 */
#include "platform/core/curve.h"

#include <algorithm>

namespace furrow {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    // Stable, so keys at the same time keep their given order and the later one applies from that
    // time on.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                 [](float time, const CurveKey& k) { return time < k.time; });
    const CurveKey& b = *next;
    const CurveKey& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    // Flat tangents at every key: eases in and out like a hand-drawn curve.
    const float s = (t - a.time) / span;
    // From key (0, 0) to (2, 10) at t = 0.5, s is 0.25, h is 0.15625 and the result 1.5625.
    const float h = s * s * (3 - 2 * s);
    return a.value + (b.value - a.value) * h;
}

} // namespace furrow
