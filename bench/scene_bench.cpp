// Loading a scene of a level's size (70 field patches placed from one prefab,
// 50 checkpoints) through the engine, against parsing the same JSON and making
// the same number of bare objects.
#include "bench/bench_table.h"
#include "platform/core/engine.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The loader's extra work is building components, assigning their fields
// through the declarations, resolving references and waking everything up.
// Allowing it twice the raw parse-and-create on top (a ratio of 3) keeps a
// level's start-up within a small multiple of merely reading its data.
FURROW_BENCH_GOAL("scene start-up", 3.0);

constexpr int kPatches = 70;
constexpr int kCheckpoints = 50;

class BenchFieldPatch : public furrow::Component {
public:
    bool worked = false;
    float fill = 0;
    furrow::Ref<furrow::GameObject> marker;
    void declare(furrow::Declaration& d) override {
        d.field("worked", worked).field("fill", fill).field("marker", marker);
    }
};
FURROW_COMPONENT(BenchFieldPatch);

class BenchCheckpoint : public furrow::Component {
public:
    int coins = 0;
    furrow::Ref<furrow::GameObject> next;
    std::vector<int> prices;
    void declare(furrow::Declaration& d) override {
        d.field("coins", coins).field("next", next).field("prices", prices);
    }
};
FURROW_COMPONENT(BenchCheckpoint);

// The scene files, written once into a folder of their own.
class BenchScene {
public:
    BenchScene()
        : dir_(std::filesystem::temp_directory_path() /
               ("furrow-scene-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_ / "prefabs");
        using nlohmann::json;
        json patch = {{"name", "Patch"},
                      {"tag", "MaterialChange"},
                      {"components",
                       {{{"type", "BenchFieldPatch"},
                         {"fields", {{"worked", false}, {"fill", 0.015}, {"marker", "Marker"}}}}}},
                      {"children", {{{"name", "Marker"}, {"position", {0, 0.5, 0}}}}}};
        json field = json::array();
        for (int i = 0; i < kPatches; ++i) {
            json placed = {{"prefab", "bench_patch"},
                           {"name", "Patch" + std::to_string(i)},
                           {"position", {(i % 10) * 2.0, 0, (i / 10) * 2.0}}};
            if (i % 7 == 0)
                placed["overrides"] = {
                    {"", {{"components", {{"BenchFieldPatch", {{"fill", 0.03}}}}}}}};
            field.push_back(placed);
        }
        json checkpoints = json::array();
        for (int i = 0; i < kCheckpoints; ++i) {
            json fields = {{"coins", 10}, {"prices", {100, 200, 300}}};
            if (i + 1 < kCheckpoints) fields["next"] = "../Checkpoint" + std::to_string(i + 1);
            checkpoints.push_back(
                {{"name", "Checkpoint" + std::to_string(i)},
                 {"tag", "Player"},
                 {"position", {i * 5.0, 0, 0}},
                 {"rotation", {0, i * 7.0, 0}},
                 {"components", {{{"type", "BenchCheckpoint"}, {"fields", fields}}}}});
        }
        json scene = {{"objects",
                       {{{"name", "Field"}, {"children", field}},
                        {{"name", "Checkpoints"}, {"children", checkpoints}}}}};
        std::ofstream(dir_ / "prefabs" / "bench_patch.json") << patch.dump(1);
        std::ofstream(dir_ / "Level.json") << scene.dump(1);
    }
    ~BenchScene() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

const BenchScene& bench_scene() {
    static const BenchScene scene;
    return scene;
}

void scene_startup_ours(benchmark::State& state) {
    furrow::EngineOptions options;
    options.scene_dir = bench_scene().dir();
    furrow::Engine engine(options);
    for (auto _ : state) {
        // Each load replaces the last one's objects, as a level restart does.
        if (!engine.load_scene_now("Level")) {
            state.SkipWithError(engine.last_load_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(engine.active_scene().roots().data());
    }
    state.SetItemsProcessed(state.iterations() * (kPatches * 2 + kCheckpoints + 2));
}
BENCHMARK(scene_startup_ours)->Name("scene start-up/ours")->Unit(benchmark::kMicrosecond);

nlohmann::json read_json(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// Objects a scene object stands for, with a prefab's own tree counted in full.
int object_count(const nlohmann::json& object, const nlohmann::json& prefab) {
    const nlohmann::json& own = object.contains("prefab") ? prefab : object;
    int n = 1;
    if (own.contains("children"))
        for (const auto& child : own["children"])
            n += object_count(child, prefab);
    if (&own != &object && object.contains("children"))
        for (const auto& child : object["children"])
            n += object_count(child, prefab);
    return n;
}

void scene_startup_baseline(benchmark::State& state) {
    furrow::EngineOptions options;
    options.scene_dir = bench_scene().dir();
    furrow::Engine engine(options);
    int made = 0;
    for (auto _ : state) {
        const nlohmann::json scene = read_json(bench_scene().dir() / "Level.json");
        const nlohmann::json prefab =
            read_json(bench_scene().dir() / "prefabs" / "bench_patch.json");
        int count = 0;
        for (const auto& object : scene["objects"])
            count += object_count(object, prefab);
        std::vector<std::unique_ptr<furrow::GameObject>> objects;
        objects.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            objects.push_back(std::make_unique<furrow::GameObject>(engine, "object"));
        benchmark::DoNotOptimize(objects.data());
        made = count;
    }
    if (made != kPatches * 2 + kCheckpoints + 2) state.SkipWithError("object count differs");
    state.SetItemsProcessed(state.iterations() * made);
}
BENCHMARK(scene_startup_baseline)->Name("scene start-up/baseline")->Unit(benchmark::kMicrosecond);

} // namespace
