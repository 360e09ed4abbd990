#include "platform/core/random.h"

namespace furrow {

float Random::value() {
    // Every 32-bit draw over the largest one: 0 and 1 are both reachable.
    return static_cast<float>(static_cast<double>(generator_()) /
                              static_cast<double>(std::mt19937::max()));
}

float Random::range(float a, float b) {
    const float r = a + (b - a) * value();
    // Rounding may step a hair past an end; keep within [a, b].
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return r < lo ? lo : (r > hi ? hi : r);
}

int Random::range(int a, int b) {
    if (a == b) return a;
    if (a < b) {
        std::uniform_int_distribution<long long> pick(a, static_cast<long long>(b) - 1);
        return static_cast<int>(pick(generator_));
    }
    std::uniform_int_distribution<long long> pick(static_cast<long long>(b) + 1, a);
    return static_cast<int>(pick(generator_));
}

} // namespace furrow
