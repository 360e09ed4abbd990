// The engine's one random source: uniform draws, seedable so that tests and
// headless runs repeat.
#pragma once

#include "platform/core/engine.h"

#include <cstdint>
#include <random>

namespace furrow {

class Random : public EngineSystem {
public:
    static constexpr std::uint32_t default_seed = 20240611;

    explicit Random(Engine&) : generator_(default_seed) {}
    static Random& of(Engine& engine) { return engine.system<Random>(); }

    void seed(std::uint32_t seed) { generator_.seed(seed); }

    // Uniform in [a, b], both ends included (either order).
    float range(float a, float b);
    // Uniform in [a, b): the upper end excluded; a when a == b. With b < a,
    // in (b, a].
    int range(int a, int b);
    // Uniform in [0, 1], both ends included.
    float value();

private:
    std::mt19937 generator_;
};

} // namespace furrow
