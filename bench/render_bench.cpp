// The render phase of story level 3 (the level the window frame draws):
// every camera's callbacks and its culled records into the frame's draw
// list, against a plain walk that culls and writes the same records for the
// same passes from the same renderers into a reused array.
#include "bench/bench_table.h"
#include "bench/plain_draw_walk.h"
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/store/store.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The callbacks (the mirror's reflection among them) and the bookkeeping that
// keeps the records safe to hand on may cost a third more than writing them.
FURROW_BENCH_GOAL("draw-list build", 1.3);

std::filesystem::path game_scene_dir() {
    return std::filesystem::path(FURROW_SCENE_DIR);
}

struct StoryLevel {
    StoryLevel() : engine(options()) {
        engine.store().set(furrow::keys::story_level, 2); // story level 3, as the window draws it
        ok = engine.load_scene_now("StoryMode");
        engine.run_frames(3); // the managers start; the lists reach their size
    }
    static furrow::EngineOptions options() {
        furrow::EngineOptions o;
        o.scene_dir = game_scene_dir();
        return o;
    }
    furrow::Engine engine;
    bool ok = false;
};

void draw_list_ours(benchmark::State& state) {
    StoryLevel level;
    if (!level.ok) {
        state.SkipWithError(level.engine.last_load_error().c_str());
        return;
    }
    furrow::RenderSystem& render = furrow::RenderSystem::of(level.engine);
    for (auto _ : state) {
        render.render();
        benchmark::DoNotOptimize(render.draw_list().items.data());
    }
    state.counters["items"] = static_cast<double>(render.draw_list().items.size());
    state.counters["passes"] = static_cast<double>(render.draw_list().passes.size());
}
BENCHMARK(draw_list_ours)->Name("draw-list build/ours")->Unit(benchmark::kMicrosecond);

// The plain walk (bench/plain_draw_walk.h) over the same cameras, renderers
// and lights, gathered once.
void draw_list_baseline(benchmark::State& state) {
    StoryLevel level;
    if (!level.ok) {
        state.SkipWithError(level.engine.last_load_error().c_str());
        return;
    }
    furrow::RenderSystem& render = furrow::RenderSystem::of(level.engine);
    render.render();
    const furrow::DrawList& theirs = render.draw_list();
    furrow::bench::PlainDrawWalk walk;
    walk.gather(level.engine);
    furrow::DrawList list;
    list.passes.reserve(theirs.passes.size());
    list.items.reserve(theirs.items.size());
    list.lights.reserve(theirs.lights.size());
    for (auto _ : state) {
        walk.walk(list);
        benchmark::DoNotOptimize(list.items.data());
        benchmark::ClobberMemory();
    }
    if (!furrow::bench::PlainDrawWalk::same_counts(list, theirs))
        state.SkipWithError("the plain walk wrote other records than ours");
    state.counters["items"] = static_cast<double>(list.items.size());
    state.counters["passes"] = static_cast<double>(list.passes.size());
}
BENCHMARK(draw_list_baseline)->Name("draw-list build/baseline")->Unit(benchmark::kMicrosecond);

} // namespace
