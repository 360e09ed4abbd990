/*
 * Builds the farm models through MeshLibrary and checks their geometry, then samples the ground
 * height function. The first test walks the list of model names, so a name added there is covered
 * without a change here. The other two pin numbers that level data relies on: the bounding boxes
 * of four models and the flat area of the ground.
 */
#include "environment/farm_models.h"
#include "platform/render/mesh_library.h"
#include "tests/support/mesh_checks.h"

#include <gtest/gtest.h>

namespace furrow {
namespace {

using namespace mesh_checks;

TEST(FarmModels, EveryModelIsInTheLibraryAndWellMade) {
    for (const std::string_view name : farm_models::names) {
        SCOPED_TRACE(std::string(name));
        ASSERT_NE(MeshLibrary::find(name), nullptr);
        Mesh m;
        ASSERT_TRUE(MeshLibrary::build(name, m));
        // A mesh without normals cannot go through the checks that compare faces with normals, so
        // it is tested for closure and positive volume instead. The continue also skips the ground
        // check below.
        if (m.normals.empty()) { // faceted: the back-end shades each face flat
            ASSERT_FALSE(m.indices.empty());
            expect_closed(m);
            expect_positive_volume(m);
            continue;
        }
        expect_well_formed(m);
        expect_faces_agree_with_normals(m);
        // Everything stands on the ground or is centred on it, never far below.
        EXPECT_GT(mesh::bounds(m).min.y, -1.0f);
    }
}

TEST(FarmModels, ModelsKeepTheSizesPrefabsAreBuiltFor) {
    const struct {
        const char* name;
        Vec3 min, max;
    } sizes[] = {
        {"Wheel", {-0.15f, -0.5f, -0.5f}, {0.15f, 0.5f, 0.5f}},
        {"Roof", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"RouteArrow", {-0.6f, 0, -1}, {0.6f, 0.2f, 1}},
        {"CheckpointArch", {-3.2f, 0, -0.2f}, {3.2f, 3.5f, 0.2f}},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        Mesh m;
        ASSERT_TRUE(MeshLibrary::build(s.name, m));
        const auto b = mesh::bounds(m);
        EXPECT_NEAR(b.min.x, s.min.x, 0.01f);
        EXPECT_NEAR(b.max.x, s.max.x, 0.01f);
        EXPECT_NEAR(b.min.y, s.min.y, 0.01f);
        // Width and the lowest point must match closely, but height and depth are upper limits: a
        // model may be smaller there, never larger by more than 0.01.
        EXPECT_LE(b.max.y, s.max.y + 0.01f);
        EXPECT_GE(b.min.z, s.min.z - 0.01f);
        EXPECT_LE(b.max.z, s.max.z + 0.01f);
    }
}

// The levels are driven on flat ground at y = 0; the hills start past them.
TEST(FarmModels, GroundIsFlatWhereTheLevelsAreDriven) {
    for (const float x : {-240.0f, -100.0f, 0.0f, 172.0f, 249.0f})
        for (const float z : {-240.0f, 0.0f, 100.0f, 249.0f})
            EXPECT_EQ(farm_models::ground_height(x, z), 0) << x << ", " << z;
    EXPECT_GT(farm_models::ground_height(299, 0), 1.0f);
    EXPECT_GT(farm_models::ground_height(0, -299), 1.0f);
}

} // namespace
} // namespace furrow
