// The farm's model prefabs as the game's scene data holds them: every renderer
// draws a primitive or a model the mesh library makes, with a material; the
// player's tractor wears the shop's materials; the five garage vehicles differ;
// and a field patch has the parts the field code paints.
#include "tests/support/engine_fixture.h"

#include "core/keys.h"
#include "level/field_patches.h"
#include "platform/render/mesh_library.h"
#include "platform/render/render.h"
#include "platform/store/store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace furrow::testing {
namespace {

using json = nlohmann::json;

std::filesystem::path prefab_dir() {
    return game_scene_dir() / "prefabs";
}

std::vector<std::string> model_prefabs() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(prefab_dir())) {
        const std::string stem = entry.path().stem().string();
        if (stem.rfind("model_", 0) == 0) out.push_back(stem);
    }
    std::sort(out.begin(), out.end());
    return out;
}

json read_prefab(const std::string& name) {
    std::ifstream in(prefab_dir() / (name + ".json"));
    return json::parse(in);
}

struct Renderer {
    std::string path;
    const json* fields; // into the prefab, which outlives the list
    Vec3 position;      // in the model's space, parents' offsets added (rotation ignored)
};

void collect(const json& o, const std::string& parent, Vec3 offset, std::vector<Renderer>& out) {
    const std::string path = parent + "/" + o.value("name", std::string("?"));
    Vec3 p = offset;
    if (o.contains("position"))
        p += Vec3{o["position"][0].get<float>(), o["position"][1].get<float>(),
                  o["position"][2].get<float>()};
    if (o.contains("components"))
        for (const json& c : o["components"])
            if (c.value("type", std::string()) == "MeshRenderer")
                out.push_back({path, &c["fields"], p});
    if (o.contains("children"))
        for (const json& c : o["children"])
            collect(c, path, p, out);
}

std::vector<Renderer> renderers(const json& prefab) {
    std::vector<Renderer> out;
    collect(prefab, "", {}, out);
    return out;
}

TEST(ModelPrefabs, EveryRendererDrawsAShapeOrAKnownModelWithAMaterial) {
    const auto names = model_prefabs();
    ASSERT_GE(names.size(), 25u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const json prefab = read_prefab(name);
        const auto parts = renderers(prefab);
        ASSERT_FALSE(parts.empty());
        for (const Renderer& r : parts) {
            SCOPED_TRACE(r.path);
            const json& f = *r.fields;
            if (f.contains("mesh")) {
                const auto mesh = f["mesh"].get<std::string>();
                EXPECT_NE(MeshLibrary::find(mesh), nullptr) << "no model " << mesh;
            } else {
                const int shape = f.value("shape", 0);
                EXPECT_GE(shape, 1);
                EXPECT_LE(shape, 6);
            }
            ASSERT_TRUE(f.contains("materials"));
            EXPECT_FALSE(f["materials"].empty());
        }
    }
}

// The shop's paint, wheel and flag previews change the shared materials, so
// the player's tractor is dressed in them; its wheels stand where the
// vehicle's wheels are, in the vehicle's order.
TEST(ModelPrefabs, ThePlayersTractorWearsTheShopsMaterials) {
    std::set<std::string> used;
    std::vector<Vec3> wheels;
    const json tractor = read_prefab("model_tractor");
    for (const Renderer& r : renderers(tractor)) {
        for (const json& m : (*r.fields)["materials"])
            used.insert(m.get<std::string>());
        if (r.path.find("/Wheels/") != std::string::npos) wheels.push_back(r.position);
    }
    for (const char* m : {"TractorBody", "TractorWheels", "TractorFlag"})
        EXPECT_TRUE(used.count(m)) << m;
    ASSERT_EQ(wheels.size(), 4u);
    const Vec3 expected[] = {
        {-0.9f, 0, 1.4f}, {0.9f, 0, 1.4f}, {-0.9f, 0, -1.4f}, {0.9f, 0, -1.4f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(wheels[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(wheels[i].z, expected[i].z) << i;
    }
}

TEST(ModelPrefabs, TheFiveGarageVehiclesDifferInColourAndShape) {
    std::set<std::string> colours;
    std::set<std::vector<long>> shapes;
    for (int i = 0; i < 5; ++i) {
        const json vehicle = read_prefab("model_vehicle_" + std::to_string(i));
        const auto parts = renderers(vehicle);
        ASSERT_FALSE(parts.empty());
        colours.insert((*parts.front().fields)["materials"][0].get<std::string>());
        // The wheels' sizes and places tell the shapes apart.
        std::vector<long> shape;
        for (const Renderer& r : parts)
            if ((*r.fields).value("mesh", std::string()) == "Wheel") {
                shape.push_back(std::lround(r.position.x * 10));
                shape.push_back(std::lround(r.position.y * 10));
                shape.push_back(std::lround(r.position.z * 10));
            }
        EXPECT_EQ(shape.size(), 12u) << i;
        shapes.insert(shape);
    }
    EXPECT_EQ(colours.size(), 5u);
    EXPECT_EQ(shapes.size(), 5u);
}

class FieldPatchPrefabTest : public EngineTest {
protected:
    FieldPatchPrefabTest() : EngineTest(game_scene_dir()) {}
};

// The field code paints the patch's first child and the ten plants under its
// second; the patch as the levels place it has them.
TEST_F(FieldPatchPrefabTest, APatchChangesAsTheFieldCodeWorksIt) {
    ASSERT_TRUE(engine.load_scene_now("StoryMode")) << engine.last_load_error();
    GameObject* patch = engine.find("/Levels/Level2/Patch0");
    ASSERT_NE(patch, nullptr);
    ASSERT_TRUE(patch->compare_tag("MaterialChange"));
    ASSERT_GE(patch->child_count(), 2u);
    ASSERT_NE(patch->child(0)->get_component<MeshRenderer>(), nullptr);
    GameObject* plants = patch->child(1);
    ASSERT_EQ(plants->child_count(), 10u);

    Material* worked = engine.assets().get_or_create<Material>("field worked");
    Material* wheat = engine.assets().get_or_create<Material>("wheat");
    Ref<Material> worked_ref(worked), wheat_ref(wheat);
    Ref<Image> bar;
    int count = 0;
    engine.store().set(keys::story_level, 5); // a level whose fields grow wheat
    field_patches::work(engine, {worked_ref, wheat_ref, bar, count}, *patch);

    EXPECT_EQ(patch->child(0)->get_component<MeshRenderer>()->shared_material(), worked);
    for (std::size_t i = 0; i < 10; ++i) {
        const auto* plant = plants->child(i)->get_component<MeshRenderer>();
        ASSERT_NE(plant, nullptr) << i;
        EXPECT_EQ(plant->shared_material(), wheat) << i;
    }
}

} // namespace
} // namespace furrow::testing
