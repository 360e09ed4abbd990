/*
 * Builds the farm's models by name through the mesh library and checks their shape, their size and
 * the ground they stand on. The first tests look at single models, faceted or smooth, and at the
 * bounds prefabs depend on. The terrain test builds the ground whole and in pieces and looks up
 * each piece's vertices in the whole. The last test asks the height function directly, without
 * building a mesh.
 */
#include "environment/farm_models.h"
#include "platform/render/mesh_library.h"
#include "tests/support/mesh_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace furrow {
namespace {

using namespace mesh_checks;

TEST(FarmModels, EveryModelIsInTheLibraryAndWellMade) {
    for (const std::string_view name : farm_models::names) {
        SCOPED_TRACE(std::string(name));
        ASSERT_NE(MeshLibrary::find(name), nullptr);
        Mesh m;
        ASSERT_TRUE(MeshLibrary::build(name, m));
        // A faceted model has no normals to compare with, so its faces are checked through the
        // solid they form: it must be closed, and its volume positive, which fails if the faces
        // are wound inside out.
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
    // The width and the bottom must match within 0.01 either way, while the top and the depth are
    // only limits. CheckpointArch has to reach from -3.2 to 3.2 across, but may be lower than 3.5.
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
        EXPECT_LE(b.max.y, s.max.y + 0.01f);
        EXPECT_GE(b.min.z, s.min.z - 0.01f);
        EXPECT_LE(b.max.z, s.max.z + 0.01f);
    }
}

// The ground in pieces is the whole ground cut along its grid: every piece's
// vertex is one of the whole's with the same height, slope and uv, so the pieces
// meet without a seam, and together they cover it once.
TEST(FarmModels, TerrainPiecesTileTheWholeGroundWithoutSeams) {
    Mesh whole;
    ASSERT_TRUE(MeshLibrary::build("FarmTerrain", whole));
    // Finds a vertex of the whole ground by its exact x and z. The floats are compared without
    // tolerance, so a piece must compute its grid coordinates to the very same values as the
    // whole.
    std::map<std::pair<float, float>, std::size_t> at;
    for (std::size_t i = 0; i < whole.positions.size(); ++i)
        at.emplace(std::pair{whole.positions[i].x, whole.positions[i].z}, i);
    std::size_t triangles = 0;
    float area = 0;
    for (int i = 0; i < farm_models::terrain_chunks; ++i)
        for (int j = 0; j < farm_models::terrain_chunks; ++j) {
            const std::string name = farm_models::terrain_chunk_name(i, j);
            SCOPED_TRACE(name);
            Mesh piece;
            ASSERT_TRUE(MeshLibrary::build(name, piece));
            expect_well_formed(piece);
            const auto [x0, x1] = farm_models::terrain_chunk_span(i);
            const auto [z0, z1] = farm_models::terrain_chunk_span(j);
            const auto b = mesh::bounds(piece);
            EXPECT_EQ(b.min.x, x0);
            EXPECT_EQ(b.max.x, x1);
            EXPECT_EQ(b.min.z, z0);
            EXPECT_EQ(b.max.z, z1);
            // Sums the pieces' footprints and triangles. Matching vertices alone would not reveal
            // a missing or doubled piece; the totals compared after the loops do.
            area += (x1 - x0) * (z1 - z0);
            triangles += piece.indices.size() / 3;
            for (std::size_t v = 0; v < piece.positions.size(); ++v) {
                const Vec3 p = piece.positions[v];
                const auto found = at.find({p.x, p.z});
                // Stops here when there is no match, because the lines below use the found entry.
                ASSERT_NE(found, at.end()) << p.x << ", " << p.z;
                EXPECT_EQ(p.y, whole.positions[found->second].y);
                EXPECT_EQ(piece.normals[v], whole.normals[found->second]);
                EXPECT_EQ(piece.uvs[v].x, whole.uvs[found->second].x);
                EXPECT_EQ(piece.uvs[v].y, whole.uvs[found->second].y);
            }
        }
    EXPECT_EQ(triangles, whole.indices.size() / 3);
    const auto b = mesh::bounds(whole);
    // An exact comparison, so the spans must add up to the whole without rounding.
    EXPECT_EQ(area, (b.max.x - b.min.x) * (b.max.z - b.min.z));
}

// The levels are driven on flat ground at y = 0; the hills start past them.
TEST(FarmModels, GroundIsFlatWhereTheLevelsAreDriven) {
    // Samples twenty points, some close to the edge of the flat part, and wants exactly 0, not
    // nearly 0.
    for (const float x : {-240.0f, -100.0f, 0.0f, 172.0f, 249.0f})
        for (const float z : {-240.0f, 0.0f, 100.0f, 249.0f})
            EXPECT_EQ(farm_models::ground_height(x, z), 0) << x << ", " << z;
    // The ground must have climbed past 1 by 299, on two different sides, so a height function
    // that is flat everywhere fails.
    EXPECT_GT(farm_models::ground_height(299, 0), 1.0f);
    EXPECT_GT(farm_models::ground_height(0, -299), 1.0f);
}

} // namespace
} // namespace furrow
