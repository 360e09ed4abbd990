// One engine frame of story level 2 as the autopilot plays it (the pilot's
// own planning is not timed: it is a test bot, not the game), against the
// work any engine must do for the same frame: the baseline plays the same
// frames and counts only the time spent inside Bullet's steps, rays, sweeps
// and contact tests, plus a plain walk writing the frame's draw records
// (bench/plain_draw_walk.h) for the same passes.
// Beside the table: the allocations one such frame makes once the level runs
// steadily.
#include "app/autopilot.h"
#include "bench/bench_table.h"
#include "bench/plain_draw_walk.h"
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/physics/bullet_world.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "tests/probe/allocation_probe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace {

// Physics and saying what to draw are most of a frame (the dressed farm draws
// some 1,500 renderers in each of two passes, the view and the pond's
// reflection): all the rest (game code, callbacks, the engine's bookkeeping,
// the UI list) may add under a third.
FURROW_BENCH_GOAL("level frame", 1.3);

constexpr int kStoryLevel = 1; // the second story level
constexpr int kWarmUpFrames = 240;

std::filesystem::path game_scene_dir() {
    return std::filesystem::path(FURROW_SCENE_DIR);
}

// The level loaded and played past its start; played again from the start
// when the pilot finishes it.
class PlayedLevel {
public:
    PlayedLevel() : engine_(options()) { restart(); }
    bool ok() const { return ok_; }
    const std::string& error() const { return engine_.last_load_error(); }
    furrow::Engine& engine() { return engine_; }

    // One frame of play; false (no frame) once the level has ended.
    bool frame() { return frames_->step(); }
    // The same in two halves: the pilot's inputs, then the engine's frame.
    bool plan() { return frames_->plan(); }
    void run() { engine_.step(); }

    void restart() {
        engine_.store().set(furrow::keys::story_level, kStoryLevel);
        ok_ = engine_.load_scene_now("StoryMode");
        if (!ok_) return;
        engine_.run_frames(2);
        frames_ = std::make_unique<furrow::AutoplayFrames>(engine_);
        for (int i = 0; i < kWarmUpFrames; ++i)
            if (!frames_->step()) break;
    }

private:
    static furrow::EngineOptions options() {
        furrow::EngineOptions o;
        o.scene_dir = game_scene_dir();
        return o;
    }
    furrow::Engine engine_;
    std::unique_ptr<furrow::AutoplayFrames> frames_;
    bool ok_ = false;
};

void level_frame_ours(benchmark::State& state) {
    PlayedLevel level;
    if (!level.ok()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    // Played through once first: what happens once in a process (a sound's
    // first play reads its file, the complete panel's first showing) is not a
    // frame of play. The level then starts over in a scene loaded anew.
    while (level.frame()) {
    }
    level.restart();
    if (!level.ok()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    for (int i = 0; i < 60; ++i)
        level.frame(); // every list at its size
    long made = 0, frames_allocating = 0;
    std::int64_t frames = 0;
    // FURROW_ALLOCATION_TRACE=1 in the environment prints where the counted
    // allocations come from, once the benchmark ends.
    std::optional<furrow::probe::AllocationTrace> trace;
    if (std::getenv("FURROW_ALLOCATION_TRACE")) {
        trace.emplace();
        trace->pause();
    }
    for (auto _ : state) {
        if (!level.plan()) {
            // The pilot finished the level: it starts over, outside the measurement.
            level.restart();
            state.SetIterationTime(0);
            continue;
        }
        // The engine's frame alone: the pilot is a test bot, not the game.
        const long before = furrow::bench::allocations();
        if (trace) trace->resume();
        const auto start = std::chrono::steady_clock::now();
        level.run();
        const auto end = std::chrono::steady_clock::now();
        if (trace) trace->pause();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        const long now = furrow::bench::allocations() - before;
        made += now;
        frames_allocating += now > 0 ? 1 : 0;
        ++frames;
    }
    const double per_frame =
        frames > 0 ? static_cast<double>(made) / static_cast<double>(frames) : 0;
    state.counters["allocations"] = per_frame;
    state.counters["frames with any"] = static_cast<double>(frames_allocating);
    furrow::bench::report_figure("allocations per frame", per_frame, 0);
}
BENCHMARK(level_frame_ours)
    ->Name("level frame/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The plain walk, run in the render phase just before the render system: it
// finds the cache as the frame left it for ours, not as ours left it, and the
// cameras as this frame switched them (the minimap's only every few frames),
// the mirror's reflections as due this frame. Its lists are gathered again
// (not counted) only when they no longer stand: an engine keeps them as
// objects come and go.
class PlainWalkPhase : public furrow::EngineSystem {
public:
    explicit PlainWalkPhase(furrow::Engine& engine) : engine_(engine) {}
    std::span<const furrow::PhaseSlot> phases() const override {
        static constexpr furrow::PhaseSlot slots[] = {
            {furrow::FramePhase::render, furrow::RenderSystem::render_order - 1}};
        return slots;
    }
    void run(furrow::FramePhase) override {
        if (!timer) return;
        if (walk.stale(engine_)) walk.gather(engine_);
        const auto start = std::chrono::steady_clock::now();
        walk.walk(list);
        benchmark::DoNotOptimize(list.items.data());
        benchmark::ClobberMemory();
        *timer += std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    }

    std::int64_t* timer = nullptr; // where the walk's nanoseconds go; null: no walk
    furrow::bench::PlainDrawWalk walk;
    furrow::DrawList list;

private:
    furrow::Engine& engine_;
};

void level_frame_baseline(benchmark::State& state) {
    PlayedLevel level;
    if (!level.ok()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    for (int i = 0; i < 60; ++i)
        level.frame();
    std::int64_t inside = 0, frames = 0, unlike = 0;
    for (auto _ : state) {
        if (!level.plan()) {
            level.restart(); // a frame of no time: the restart is not measured
            state.SetIterationTime(0);
            continue;
        }
        // The engine's frame, as ours is timed; the pilot's own rays are not counted.
        inside = 0;
        PlainWalkPhase& plain = level.engine().system<PlainWalkPhase>();
        furrow::detail::bullet_time = &inside;
        plain.timer = &inside;
        level.run();
        furrow::detail::bullet_time = nullptr;
        plain.timer = nullptr;
        // Ours drew what the walk wrote, or a camera or light came or went
        // since the walk's lists were gathered (they are gathered again for
        // the next frame). More than the odd such frame is not the same work.
        ++frames;
        const furrow::DrawList& ours = furrow::RenderSystem::of(level.engine()).draw_list();
        if (!furrow::bench::PlainDrawWalk::same_counts(plain.list, ours)) {
            ++unlike;
            plain.walk.gather(level.engine());
        }
        state.SetIterationTime(static_cast<double>(inside) * 1e-9);
    }
    if (unlike * 20 > frames)
        state.SkipWithError("the plain walk wrote other records than the frames drew");
    state.counters["unlike frames"] = static_cast<double>(unlike);
}
BENCHMARK(level_frame_baseline)
    ->Name("level frame/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
