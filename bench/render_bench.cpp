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

// A plain walk: the cameras ours drew, in its order, and every live renderer
// and light, gathered once. Each frame it works out every pass record (view,
// projection, eye, sky, settings) and, per renderer, the layer test, the world
// matrix and the material values, and per light its record, into reused
// arrays. No callbacks, no lists kept up to date, nothing safe to hand on.
void draw_list_baseline(benchmark::State& state) {
    StoryLevel level;
    if (!level.ok) {
        state.SkipWithError(level.engine.last_load_error().c_str());
        return;
    }
    furrow::Engine& engine = level.engine;
    furrow::RenderSystem& render = furrow::RenderSystem::of(engine);
    render.render();
    const furrow::DrawList& theirs = render.draw_list();
    std::vector<furrow::Camera*> cameras;
    std::vector<furrow::MeshRenderer*> renderers;
    std::vector<furrow::Light*> lights;
    engine.for_each_object([&](furrow::GameObject& o) {
        for (const auto& c : o.components())
            if (auto* camera = furrow::component_cast<furrow::Camera>(c.get()))
                cameras.push_back(camera); // the mirror's own camera is switched off
    });
    std::vector<furrow::Camera*> ordered;
    for (const furrow::CameraPass& pass : theirs.passes)
        for (furrow::Camera* c : cameras)
            if (static_cast<std::uint64_t>(c->instance_id()) == pass.camera) ordered.push_back(c);
    for (furrow::MeshRenderer* r : engine.find_components<furrow::MeshRenderer>())
        if (r->is_active_and_enabled()) renderers.push_back(r);
    for (furrow::Light* l : engine.find_components<furrow::Light>())
        if (l->is_active_and_enabled()) lights.push_back(l);
    const furrow::RenderSettings& settings = furrow::RenderSettings::of(engine);
    const furrow::QualitySettings& quality = furrow::QualitySettings::of(engine);

    furrow::DrawList list;
    list.passes.reserve(theirs.passes.size());
    list.items.reserve(theirs.items.size());
    list.lights.reserve(theirs.lights.size());
    for (auto _ : state) {
        list.clear();
        for (furrow::Camera* camera : ordered) {
            furrow::CameraPass& pass = list.passes.emplace_back();
            pass.camera = static_cast<std::uint64_t>(camera->instance_id());
            pass.view = camera->world_to_camera_matrix();
            pass.projection = camera->projection_matrix();
            pass.eye = camera->eye_position();
            pass.viewport = camera->rect;
            pass.clear = furrow::draw_clear(camera->clear_flags);
            pass.background = camera->background_color;
            const furrow::Skybox* own = camera->get_component<furrow::Skybox>();
            const furrow::Material* sky =
                own && own->enabled() ? own->material.get() : settings.skybox.get();
            if (sky) {
                if (sky->has_color("_Tint")) pass.sky_tint = sky->color("_Tint");
                if (sky->has_float("_Exposure")) pass.sky_exposure = sky->get_float("_Exposure");
            }
            pass.ambient = settings.ambient_light;
            pass.pixel_light_count = quality.pixel_light_count();
            pass.near_clip = camera->near_clip_plane;
            pass.far_clip = camera->far_clip_plane;
            pass.culling_mask = camera->culling_mask;
            pass.target = camera->target_texture.get();
            pass.first_item = static_cast<std::uint32_t>(list.items.size());
            const auto mask = static_cast<unsigned>(camera->culling_mask);
            for (furrow::MeshRenderer* r : renderers) {
                const furrow::GameObject& o = r->game_object();
                const int layer = o.layer();
                if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) continue;
                const furrow::Mesh* mesh = r->mesh.get();
                if (!mesh && r->shape == furrow::PrimitiveShape::none) continue;
                furrow::DrawItem& item = list.items.emplace_back();
                item.shape = mesh ? furrow::DrawShape::mesh : furrow::draw_shape(r->shape);
                item.mesh = mesh;
                item.world = o.local_to_world();
                if (const furrow::Material* m = r->shared_material()) {
                    item.material = m->values();
                    item.source_material = m;
                }
                item.layer = layer;
                item.renderer = static_cast<std::uint64_t>(r->instance_id());
                item.casts_shadows = r->cast_shadows;
            }
            pass.item_count = static_cast<std::uint32_t>(list.items.size()) - pass.first_item;
            pass.first_light = static_cast<std::uint32_t>(list.lights.size());
            for (const furrow::Light* light : lights)
                if (light->intensity > 0) list.lights.push_back(furrow::draw_light(*light));
            pass.light_count = static_cast<std::uint32_t>(list.lights.size()) - pass.first_light;
        }
        benchmark::DoNotOptimize(list.items.data());
        benchmark::ClobberMemory();
    }
    if (list.passes.size() != theirs.passes.size() || list.items.size() != theirs.items.size() ||
        list.lights.size() != theirs.lights.size())
        state.SkipWithError("the plain walk wrote other records than ours");
    state.counters["items"] = static_cast<double>(list.items.size());
    state.counters["passes"] = static_cast<double>(list.passes.size());
}
BENCHMARK(draw_list_baseline)->Name("draw-list build/baseline")->Unit(benchmark::kMicrosecond);

} // namespace
