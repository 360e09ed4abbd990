// The render phase of the story level: every camera's callbacks and its
// records into the frame's draw list, against a plain walk that writes the
// same records for the same passes from the same renderers into a reused array.
#include "bench/bench_table.h"
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/store/store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

// The callbacks (the mirror's reflection among them) and the bookkeeping that
// keeps the records safe to hand on may cost a third more than writing them.
FURROW_BENCH_GOAL("draw-list build", 1.3);

std::filesystem::path game_scene_dir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "scenes";
}

struct StoryLevel {
    StoryLevel() : engine(options()) {
        engine.store().set(furrow::keys::story_level, 1);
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

void draw_list_baseline(benchmark::State& state) {
    StoryLevel level;
    if (!level.ok) {
        state.SkipWithError(level.engine.last_load_error().c_str());
        return;
    }
    // The passes ours made, and every live renderer, gathered once.
    furrow::RenderSystem& render = furrow::RenderSystem::of(level.engine);
    render.render();
    const std::vector<furrow::CameraPass> passes = render.draw_list().passes;
    std::vector<furrow::MeshRenderer*> renderers;
    level.engine.for_each_object([&](furrow::GameObject& o) {
        for (const auto& c : o.components())
            if (auto* r = dynamic_cast<furrow::MeshRenderer*>(c.get());
                r && r->is_active_and_enabled())
                renderers.push_back(r);
    });
    std::vector<furrow::DrawItem> items;
    items.reserve(render.draw_list().items.size());
    for (auto _ : state) {
        items.clear();
        for (const furrow::CameraPass& pass : passes) {
            const auto mask = static_cast<unsigned>(pass.culling_mask);
            for (furrow::MeshRenderer* r : renderers) {
                const furrow::GameObject& o = r->game_object();
                if (!((mask >> o.layer()) & 1u)) continue;
                if (!r->mesh && r->shape == furrow::PrimitiveShape::none) continue;
                furrow::DrawItem& item = items.emplace_back();
                item.mesh = r->mesh.get();
                item.world = o.local_to_world();
                if (const furrow::Material* m = r->shared_material()) {
                    item.material = m->values();
                    item.source_material = m;
                }
                item.layer = o.layer();
                item.renderer = static_cast<std::uint64_t>(r->instance_id());
            }
        }
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(draw_list_baseline)->Name("draw-list build/baseline")->Unit(benchmark::kMicrosecond);

} // namespace
