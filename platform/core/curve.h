// A float curve over time: keys joined by smooth (cubic Hermite) segments.
#pragma once

#include <vector>

namespace furrow {

struct CurveKey {
    float time = 0;
    float value = 0;
    bool operator==(const CurveKey&) const = default;
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);

    // Before the first key the first value holds, after the last the last.
    float evaluate(float time) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }
    float duration() const { return keys_.empty() ? 0.0f : keys_.back().time; }
    bool operator==(const Curve&) const = default;

private:
    std::vector<CurveKey> keys_;
};

} // namespace furrow
