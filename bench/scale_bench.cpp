// Big farms: tearing down a world of 30,000 colliders against one of 3,000.
// Linear teardown makes the ratio 10.
#include "bench/bench_table.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

FURROW_BENCH_GOAL("collider teardown", 12.0);

// Building a small world leaves all of it in the caches and a big one only
// its end, which would measure the caches rather than the teardown; a level
// torn down after play has neither in cache, so both start cold.
void evict_caches() {
    static std::vector<unsigned char> junk(std::size_t{128} << 20);
    for (std::size_t i = 0; i < junk.size(); i += 64)
        junk[i] = static_cast<unsigned char>(junk[i] + 1);
    benchmark::ClobberMemory();
}

void teardown(benchmark::State& state, int colliders) {
    for (auto _ : state) {
        state.PauseTiming();
        auto owned = std::make_unique<furrow::Engine>();
        furrow::Engine& engine = *owned;
        // The dressing of a farm, under one object as a placed prefab has it.
        furrow::GameObject* farm = engine.create_object("Farm");
        for (int i = 0; i < colliders; ++i) {
            furrow::GameObject* o = engine.create_object("Rock", farm);
            o->set_position(
                {static_cast<float>(i % 200) * 3.0f, 0.5f, static_cast<float>(i / 200) * 3.0f});
            o->add_component<furrow::BoxCollider>();
        }
        // A few frames, so Bullet has settled the new colliders into its tree of
        // objects that stand still: that is the world a level is torn down from.
        engine.run_frames(5);
        evict_caches();
        state.ResumeTiming();
        // The farm goes at the end of the frame, every collider with it.
        engine.destroy(farm);
        engine.step();
        benchmark::DoNotOptimize(furrow::PhysicsWorld::of(engine).collider_count());
        state.PauseTiming();
        owned.reset();
        state.ResumeTiming();
    }
}

void teardown_ours(benchmark::State& state) {
    teardown(state, 30000);
}
void teardown_baseline(benchmark::State& state) {
    teardown(state, 3000);
}
BENCHMARK(teardown_ours)->Name("collider teardown/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(teardown_baseline)->Name("collider teardown/baseline")->Unit(benchmark::kMillisecond);

} // namespace
