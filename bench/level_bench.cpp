// Start-up of the story level scene at its heaviest level (trolley with its load placed, both
// vehicles set up, settings applied) against only reading the same file into objects.
#include "bench/bench_table.h"
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "platform/store/store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// The managers' start-up places a handful of objects and applies a few settings, next to
// building hundreds of scene objects: it should stay within half again of the bare load.
FURROW_BENCH_GOAL("story level start-up", 1.5);

// The last story level places the trolley at its last point with a load on it.
constexpr int kHeaviestLevel = 19;

std::filesystem::path game_scene_dir() {
    return std::filesystem::path(FURROW_SCENE_DIR);
}

void story_startup_ours(benchmark::State& state) {
    furrow::EngineOptions options;
    options.scene_dir = game_scene_dir();
    furrow::Engine engine(options);
    engine.store().set(furrow::keys::story_level, kHeaviestLevel);
    for (auto _ : state) {
        // Each load replaces the last one's objects, as a level restart does.
        if (!engine.load_scene_now("StoryMode")) {
            state.SkipWithError(engine.last_load_error().c_str());
            break;
        }
        engine.step(); // the first frame starts the managers and triggers
        benchmark::DoNotOptimize(engine.active_scene().roots().data());
    }
}
BENCHMARK(story_startup_ours)->Name("story level start-up/ours")->Unit(benchmark::kMicrosecond);

void story_startup_baseline(benchmark::State& state) {
    furrow::EngineOptions options;
    options.scene_dir = game_scene_dir();
    furrow::Engine engine(options);
    const std::filesystem::path dir = game_scene_dir();
    for (auto _ : state) {
        std::string error;
        auto blueprint = furrow::parse_scene(dir / "StoryMode.json", dir / "prefabs", error);
        // Never made live: no component wakes, starts or runs a frame.
        furrow::Scene scene(engine, "StoryMode", -1);
        if (!blueprint || !furrow::build_scene(*blueprint, engine, scene, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(scene.roots().data());
    }
}
BENCHMARK(story_startup_baseline)
    ->Name("story level start-up/baseline")
    ->Unit(benchmark::kMicrosecond);

} // namespace
