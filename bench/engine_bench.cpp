// One engine frame with 10,000 updating objects, against a plain loop that
// calls the same virtual function on the same 10,000 objects.
#include "bench/bench_table.h"
#include "platform/core/engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

FURROW_BENCH_GOAL("frame step", 1.5);

constexpr int kObjects = 10000;

class Spinner : public furrow::Component {
public:
    void Update() override { angle += 0.5f; }
    float angle = 0;
};

void frame_step_ours(benchmark::State& state) {
    furrow::Engine engine;
    for (int i = 0; i < kObjects; ++i)
        engine.create_object("spinner")->add_component<Spinner>();
    engine.step(); // Start runs once, outside the measurement
    for (auto _ : state)
        engine.step();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(frame_step_ours)->Name("frame step/ours");

void frame_step_baseline(benchmark::State& state) {
    furrow::Engine engine;
    std::vector<furrow::Component*> components;
    for (int i = 0; i < kObjects; ++i)
        components.push_back(engine.create_object("spinner")->add_component<Spinner>());
    for (auto _ : state) {
        for (furrow::Component* c : components)
            c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(frame_step_baseline)->Name("frame step/baseline");

} // namespace
