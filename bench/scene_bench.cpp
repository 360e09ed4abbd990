// Loading a scene of a level's size (70 field patches placed from one prefab,
// 50 checkpoints) through the engine, against code written by hand for this scene
// that reads the same JSON and builds the same objects and components.
#include "bench/bench_table.h"
#include "platform/core/engine.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The baseline does the same work in code written for this one scene: the same files, objects,
// components, fields and references, with no declarations, no prefab expansion on the JSON
// and no checking that the data is well formed. What the loader may spend on top is its
// generality: fields found by name through one declaration, values through their neutral
// form, every key checked so an error names file, object and field. Half again keeps a
// level's start-up close to what hand-written set-up would cost.
FURROW_BENCH_GOAL("scene start-up", 1.5);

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

// The same load written by hand for this one scene, as a game without a loader would: the
// same two files parsed, the prefab placed by code that knows its shape, each component made
// by its own constructor and its fields set from the JSON by name, the references found
// once every object exists, then the old scene's objects go and the new ones wake, as the
// loader does them.
class HandBuiltScene {
public:
    explicit HandBuiltScene(furrow::Engine& engine) : engine_(engine) {}
    ~HandBuiltScene() { tear_down(); }

    void load(const std::filesystem::path& dir) {
        const nlohmann::json scene = read_json(dir / "Level.json");
        const nlohmann::json prefab = read_json(dir / "prefabs" / "bench_patch.json");
        auto next = std::make_unique<furrow::Scene>(engine_, "Level", -1);
        pending_.clear();
        for (const auto& desc : scene.at("objects"))
            build(desc, *next, nullptr, prefab);
        for (const PendingRef& p : pending_) {
            furrow::GameObject* found = p.self->find_child(*p.path);
            if (!found) throw std::runtime_error("no object at " + *p.path);
            p.ref->reset(found);
        }
        tear_down();
        scene_ = std::move(next);
        for (const auto& root : scene_->roots())
            if (root->active_self()) engine_.activation_changed(*root, true);
    }
    const furrow::Scene* scene() const { return scene_.get(); }

private:
    struct PendingRef {
        furrow::Ref<furrow::GameObject>* ref;
        furrow::GameObject* self;
        const std::string* path;
    };

    static nlohmann::json read_json(const std::filesystem::path& file) {
        // One read of the whole file, as the loader reads it.
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::string text(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        return nlohmann::json::parse(text);
    }

    static furrow::Vec3 vec3(const nlohmann::json& j) {
        return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
    }

    // The object's own keys; a placement takes the prefab's and lays its own over them.
    void build(const nlohmann::json& desc, furrow::Scene& scene, furrow::GameObject* parent,
               const nlohmann::json& prefab) {
        const bool placed = desc.contains("prefab");
        const nlohmann::json& own = placed ? prefab : desc;
        const nlohmann::json& named = placed && desc.contains("name") ? desc : own;
        furrow::GameObject* object =
            engine_.create_object_in(scene, named.value("name", std::string("GameObject")), parent);
        for (const nlohmann::json* from : {&own, placed ? &desc : nullptr}) {
            if (!from) continue;
            if (auto tag = from->find("tag"); tag != from->end())
                object->set_tag(tag->get<std::string>());
            if (auto p = from->find("position"); p != from->end())
                object->set_local_position(vec3(*p));
            if (auto r = from->find("rotation"); r != from->end())
                object->set_local_euler_angles(vec3(*r));
        }
        // The scene's overrides of the placed object itself (the only ones it gives).
        const nlohmann::json* overrides = nullptr;
        if (placed)
            if (auto o = desc.find("overrides"); o != desc.end())
                if (auto self = o->find(""); self != o->end())
                    if (auto c = self->find("components"); c != self->end()) overrides = &*c;
        if (auto components = own.find("components"); components != own.end())
            for (const auto& c : *components) {
                const std::string& type = c.at("type").get_ref<const std::string&>();
                const nlohmann::json* changed = nullptr;
                if (overrides)
                    if (auto o = overrides->find(type); o != overrides->end()) changed = &*o;
                add_component(*object, type, c.find("fields"), c.end(), changed);
            }
        if (auto children = own.find("children"); children != own.end())
            for (const auto& child : *children)
                build(child, scene, object, prefab);
    }

    void add_component(furrow::GameObject& object, const std::string& type,
                       nlohmann::json::const_iterator fields, nlohmann::json::const_iterator none,
                       const nlohmann::json* changed) {
        if (type == "BenchFieldPatch") {
            auto* patch = object.add_component<BenchFieldPatch>();
            const std::string* marker = nullptr;
            for (const nlohmann::json* f : {fields != none ? &*fields : nullptr, changed}) {
                if (!f) continue;
                if (auto v = f->find("worked"); v != f->end()) patch->worked = v->get<bool>();
                if (auto v = f->find("fill"); v != f->end()) patch->fill = v->get<float>();
                if (auto v = f->find("marker"); v != f->end())
                    marker = &v->get_ref<const std::string&>();
            }
            if (marker) pending_.push_back({&patch->marker, &object, marker});
        } else if (type == "BenchCheckpoint") {
            auto* checkpoint = object.add_component<BenchCheckpoint>();
            if (fields == none) return;
            if (auto v = fields->find("coins"); v != fields->end())
                checkpoint->coins = v->get<int>();
            if (auto v = fields->find("prices"); v != fields->end())
                checkpoint->prices = v->get<std::vector<int>>();
            if (auto v = fields->find("next"); v != fields->end())
                pending_.push_back({&checkpoint->next, &object, &v->get_ref<const std::string&>()});
        } else {
            throw std::runtime_error("unknown component " + type);
        }
    }

    // What the engine does to a scene it replaces: switched off, told it goes, then freed.
    void tear_down() {
        if (!scene_) return;
        for (const auto& root : scene_->roots()) {
            if (root->active_self()) engine_.activation_changed(*root, false);
            destroyed(*root);
        }
        scene_.reset();
    }
    static void destroyed(furrow::GameObject& object) {
        for (const auto& c : object.components())
            c->OnDestroy();
        for (const auto& child : object.children())
            destroyed(*child);
    }

    furrow::Engine& engine_;
    std::unique_ptr<furrow::Scene> scene_;
    std::vector<PendingRef> pending_;
};

std::string ref_path(const furrow::Ref<furrow::GameObject>& ref) {
    return ref ? ref->path() : "null";
}

// The first difference between two loaded trees, or empty when they match.
std::string difference(const furrow::GameObject& a, const furrow::GameObject& b) {
    const std::string at = a.path();
    if (a.name() != b.name()) return at + ": name " + b.name();
    if (a.tag() != b.tag() || a.active_self() != b.active_self()) return at + ": tag or active";
    const furrow::Vec3 pa = a.local_position(), pb = b.local_position();
    const furrow::Quat ra = a.local_rotation(), rb = b.local_rotation();
    if ((pa - pb).sqr_length() > 1e-10f) return at + ": position";
    if (std::abs(ra.x - rb.x) + std::abs(ra.y - rb.y) + std::abs(ra.z - rb.z) +
            std::abs(ra.w - rb.w) >
        1e-5f)
        return at + ": rotation";
    if (a.components().size() != b.components().size()) return at + ": components";
    for (std::size_t i = 0; i < a.components().size(); ++i) {
        const furrow::Component& ca = *a.components()[i];
        const furrow::Component& cb = *b.components()[i];
        if (ca.class_name() != cb.class_name() ||
            ca.is_active_and_enabled() != cb.is_active_and_enabled())
            return at + ": component " + ca.class_name();
        if (const auto* x = furrow::component_cast<BenchFieldPatch>(&ca)) {
            const auto* y = furrow::component_cast<BenchFieldPatch>(&cb);
            if (x->worked != y->worked || x->fill != y->fill ||
                ref_path(x->marker) != ref_path(y->marker) || !x->marker)
                return at + ": BenchFieldPatch fields";
        }
        if (const auto* x = furrow::component_cast<BenchCheckpoint>(&ca)) {
            const auto* y = furrow::component_cast<BenchCheckpoint>(&cb);
            if (x->coins != y->coins || x->prices != y->prices ||
                ref_path(x->next) != ref_path(y->next))
                return at + ": BenchCheckpoint fields";
        }
    }
    if (a.child_count() != b.child_count()) return at + ": children";
    for (std::size_t i = 0; i < a.child_count(); ++i)
        if (std::string d = difference(*a.child(i), *b.child(i)); !d.empty()) return d;
    return {};
}

std::size_t tree_size(const furrow::GameObject& object) {
    std::size_t n = 1;
    for (const auto& child : object.children())
        n += tree_size(*child);
    return n;
}

// Why the hand-built scene is not what the loader builds, or empty when it is.
std::string hand_built_differs(const furrow::Scene& hand) {
    furrow::EngineOptions options;
    options.scene_dir = bench_scene().dir();
    furrow::Engine engine(options);
    if (!engine.load_scene_now("Level")) return engine.last_load_error();
    const auto& ours = engine.active_scene().roots();
    if (ours.size() != hand.roots().size()) return "root count differs";
    std::size_t count = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (std::string d = difference(*hand.roots()[i], *ours[i]); !d.empty()) return d;
        count += tree_size(*ours[i]);
    }
    if (count != kPatches * 2 + kCheckpoints + 2) return "object count differs";
    // Spot checks that the walk above compared something real.
    const auto* first = engine.find("/Field/Patch0")->get_component<BenchFieldPatch>();
    const auto* checkpoint =
        engine.find("/Checkpoints/Checkpoint3")->get_component<BenchCheckpoint>();
    if (first->fill != 0.03f || first->marker.get() != engine.find("/Field/Patch0/Marker") ||
        checkpoint->next.get() != engine.find("/Checkpoints/Checkpoint4"))
        return "the loaded scene is not the one written";
    return {};
}

void scene_startup_baseline(benchmark::State& state) {
    furrow::EngineOptions options;
    options.scene_dir = bench_scene().dir();
    furrow::Engine engine(options);
    HandBuiltScene hand(engine);
    for (auto _ : state) {
        try {
            hand.load(bench_scene().dir());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        benchmark::DoNotOptimize(hand.scene()->roots().data());
    }
    if (const std::string d = hand.scene() ? hand_built_differs(*hand.scene()) : "nothing built";
        !d.empty())
        state.SkipWithError(("the hand-built scene differs: " + d).c_str());
    state.SetItemsProcessed(state.iterations() * (kPatches * 2 + kCheckpoints + 2));
}
BENCHMARK(scene_startup_baseline)->Name("scene start-up/baseline")->Unit(benchmark::kMicrosecond);

} // namespace
