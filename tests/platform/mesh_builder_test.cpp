/*
 * Builds meshes with the mesh builder and checks their geometry: bounds, closure, winding against
 * normals, uvs, colours and vertex counts. The builder calls append parts to the mesh they are
 * given, while primitive and MeshLibrary::build replace its contents, so tests start from an empty
 * Mesh unless the joining or replacing is what they check. Shared expect_ checks from mesh_checks
 * are run on the result, with expect_outward kept to convex solids. The last test goes from a
 * registered maker function through a catalogue file on disk to a mesh looked up by name.
 */
#include "platform/core/assets.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_library.h"
#include "tests/support/mesh_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace furrow {
namespace {

using namespace mesh_checks;

// One row of the solids table: build fills an empty mesh, and min and max are the bounds it must
// have. Set convex to false for an outline or profile with an inward corner, because that decides
// whether expect_outward runs.
struct Solid {
    const char* name;
    std::function<void(Mesh&)> build;
    Vec3 min, max;
    bool convex;
};

TEST(MeshBuilder, SolidsAreClosedOutwardAndOfTheirSize) {
    const std::vector<Solid> solids = {
        {"box",
         [](Mesh& m) {
             // The point is the box's centre, and the second vector is full size, not half: centre
             // 1, 2, 3 with size 2, 4, 6 runs from 0, 0, 0 to 2, 4, 6.
             mesh::box(m, {1, 2, 3}, {2, 4, 6});
         },
         {0, 0, 0},
         {2, 4, 6},
         true},
        {"cylinder y",
         [](Mesh& m) {
             // Segment counts in this table are multiples of four, so a ring has vertices on both
             // of its axes and the bounds reach the full radius. With 10 segments one axis would
             // stop at about 0.95 of it, and the expected bounds would have to change.
             mesh::cylinder(m, {0, 1, 0}, 0.5f, 2, mesh::Axis::y, 16);
         },
         {-0.5f, 0, -0.5f},
         {0.5f, 2, 0.5f},
         true},
        {"cylinder x",
         [](Mesh& m) { mesh::cylinder(m, {}, 1, 4, mesh::Axis::x, 16); },
         {-2, -1, -1},
         {2, 1, 1},
         true},
        {"cylinder z",
         [](Mesh& m) { mesh::cylinder(m, {}, 1, 4, mesh::Axis::z, 16); },
         {-1, -1, -2},
         {1, 1, 2},
         true},
        {"wheel",
         [](Mesh& m) { mesh::wheel(m, {}, 0.6f, 0.4f, 20); },
         {-0.2f, -0.6f, -0.6f},
         {0.2f, 0.6f, 0.6f},
         true},
        {"cone", [](Mesh& m) { mesh::cone(m, {}, 1, 3, 12); }, {-1, 0, -1}, {1, 3, 1}, true},
        {"sphere", [](Mesh& m) { mesh::sphere(m, {}, 2, 16, 8); }, {-2, -2, -2}, {2, 2, 2}, true},
        {"milk can",
         [](Mesh& m) {
             // The profile is pairs of radius and height. It starts and ends at radius 0, which
             // closes the bottom and the top; the corner where the shoulder meets the neck is what
             // makes the can non-convex.
             mesh::lathe(m, {},
                         {{0, 0}, {0.3f, 0}, {0.3f, 0.6f}, {0.15f, 0.8f}, {0.15f, 1}, {0, 1}});
         },
         {-0.3f, 0, -0.3f},
         {0.3f, 1, 0.3f},
         false},
        {"arrow",
         [](Mesh& m) {
             // Outline points are x and z, and the thickness rises from y 0 to 0.2. The two inward
             // corners at x 0.3 and -0.3 matter: a plain fan of triangles from the first point
             // would turn some of them the wrong way.
             mesh::extrusion(
                 m, {},
                 {{-0.3f, -1}, {0.3f, -1}, {0.3f, 0}, {0.8f, 0}, {0, 1}, {-0.8f, 0}, {-0.3f, 0}},
                 0.2f);
         },
         {-0.8f, 0, -1},
         {0.8f, 0.2f, 1},
         false},
        {"roof",
         [](Mesh& m) {
             mesh::prism(m, {}, {4, 2, 6});
         },
         {-2, -1, -3},
         {2, 1, 3},
         true},
    };
    for (const Solid& s : solids) {
        SCOPED_TRACE(s.name);
        Mesh m;
        s.build(m);
        expect_well_formed(m);
        expect_faces_agree_with_normals(m);
        expect_closed(m);
        // A solid turned wholly inside out can still be closed and have faces that agree with its
        // normals, so the sign of the volume is what catches it for the milk can and the arrow.
        expect_positive_volume(m);
        if (s.convex) expect_outward(m);
        expect_bounds(m, s.min, s.max);
    }
}

TEST(MeshBuilder, OutlinesOfEitherTurnGiveTheSameSolid) {
    // The same unit square listed counter-clockwise and then clockwise. The extrusion has to
    // settle the turn itself, or one of the two would come out facing inwards.
    const std::vector<Vec2> turn = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Vec2> back(turn.rbegin(), turn.rend());
    for (const auto& outline : {turn, back}) {
        Mesh m;
        mesh::extrusion(m, {}, outline, 1);
        expect_faces_agree_with_normals(m);
        expect_closed(m);
        expect_outward(m);
    }
}

TEST(MeshBuilder, PartsArePlacedTintedAndStayOutwardWhenMirrored) {
    Mesh m;
    mesh::box(m, {}, {1, 1, 1});
    EXPECT_TRUE(m.colors.empty()); // white parts need no colours
    const Color red{1, 0, 0, 1};
    // Scale applies before the turn. The other way round, the part would span x 9 to 11 and z -0.5
    // to 0.5, and the bounds below would fail.
    mesh::box(m, {}, {1, 1, 1}, mesh::at({10, 0, 0}, {0, 90, 0}, {2, 1, 1}, red));
    // The first tinted part makes colours necessary for the whole mesh, so the vertices of the
    // earlier white box must be filled in as white to keep one colour per vertex.
    ASSERT_EQ(m.colors.size(), m.positions.size());
    EXPECT_EQ(m.colors.front(), Color::white());
    EXPECT_EQ(m.colors.back(), red);
    // Turned a quarter about y, the part's length of 2 lies along z.
    expect_bounds(m, {-0.5f, -0.5f, -1}, {10.5f, 0.5f, 1});
    expect_faces_agree_with_normals(m);

    Mesh mirrored;
    // A scale of -1 on one axis reverses the turn of each triangle, so the builder must swap the
    // index order back for faces to agree with their normals.
    mesh::cone(mirrored, {}, 1, 2, 8, mesh::at({}, {}, {-1, 1, 1}));
    expect_faces_agree_with_normals(mirrored);
    expect_outward(mirrored);
}

TEST(MeshBuilder, TerrainFollowsItsHeightAndFacesUp) {
    Mesh m;
    auto height = [](float x, float z) { return 0.1f * x + 0.05f * z; };
    mesh::terrain(m, {0, 1, 0}, {20, 10}, 10, 5, height, 5);
    expect_well_formed(m);
    // A grid of 10 by 5 cells has 11 by 6 shared vertices, and each cell is two triangles, or 6
    // indices.
    EXPECT_EQ(m.positions.size(), 11u * 6u);
    EXPECT_EQ(m.indices.size(), 10u * 5u * 6u);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const Vec3 p = m.positions[i];
        EXPECT_NEAR(p.y, 1 + height(p.x, p.z), 1e-4f);
        EXPECT_GT(m.normals[i].y, 0.9f);
        // A plane tilted up towards +x leans its normal towards -x.
        EXPECT_LT(m.normals[i].x, 0);
        // The last argument of terrain is the length one repeat of the texture covers: at x 10 the
        // uv is 2, so uvs run outside 0..1 here.
        EXPECT_NEAR(m.uvs[i].x, p.x / 5, 1e-4f);
    }
    expect_faces_agree_with_normals(m);
    expect_bounds(m, {-10, 1 - 1 - 0.25f, -5}, {10, 1 + 1 + 0.25f, 5});
}

TEST(MeshBuilder, AppendedPartsKeepTheirFacesAndColours) {
    Mesh part;
    mesh::sphere(part, {}, 1, 8, 4, mesh::tinted({0, 1, 0, 1}));
    Mesh m;
    mesh::box(m, {}, {1, 1, 1});
    mesh::append(m, part, mesh::at({5, 0, 0}));
    expect_well_formed(m);
    expect_faces_agree_with_normals(m);
    EXPECT_EQ(m.positions.size(), 24u + part.positions.size());
    // The part's own tint survives the append, though at is given no colour, and the untinted box
    // before it is filled in as white.
    EXPECT_EQ(m.colors.back(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(m.colors.front(), Color::white());
    expect_bounds(m, {-0.5f, -1, -1}, {6, 1, 1});
}

TEST(MeshBuilder, WheelEndsShowTheWholePictureAndTheTreadItsRing) {
    Mesh m;
    mesh::wheel(m, {}, 1, 0.5f, 16);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const Vec2 d = m.uvs[i] - Vec2{0.5f, 0.5f};
        // The axle lies along x, so a normal near x marks an end face and the rest belong to the
        // tread.
        if (std::fabs(m.normals[i].x) > 0.9f) {
            // An end: the uv radius follows the distance from the axle.
            const float r = std::hypot(m.positions[i].y, m.positions[i].z);
            EXPECT_NEAR(d.length(), 0.5f * r, 1e-4f);
        } else {
            EXPECT_GT(d.length(), 0.3f); // the tread stays in the rubber ring
            EXPECT_LT(d.length(), 0.5f);
        }
    }
}

void make_test_block(Mesh& m) {
    mesh::box(m, {}, {1, 2, 3});
}
// Has the same 24 vertices as the first block, so only the bounds check further down can tell
// which maker was used.
void make_other_block(Mesh& m) {
    mesh::box(m, {}, {9, 9, 9});
}

// The engine's built-in shapes as the back-end draws them: their sizes, their
// segment counts (which decide how round they look), uvs 0..1, unit normals
// and faces wound as the normals point.
TEST(MeshBuilder, BuiltInShapesKeepTheirSizeCountsAndFaces) {
    struct Shape {
        const char* name;
        DrawShape shape;
        std::size_t vertices, triangles;
        Vec3 min, max;
        bool closed;
    };
    // Triangles are multiplied by three to compare with the indices. The cube has 24 vertices, not
    // 8, as each face needs its own normals and uvs; the plane is 11 by 11 vertices over 10 by 10
    // cells, giving 200 triangles. The plane and the quad are open sheets, so they skip the closed
    // and outward checks.
    const Shape shapes[] = {
        {"cube", DrawShape::cube, 24, 12, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"sphere",
         DrawShape::sphere,
         14 * 17,
         352,
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f},
         true},
        {"capsule", DrawShape::capsule, 18 * 25, 768, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"cylinder", DrawShape::cylinder, 102, 96, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"plane", DrawShape::plane, 121, 200, {-5, 0, -5}, {5, 0, 5}, false},
        {"quad", DrawShape::quad, 4, 2, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Mesh m;
        mesh::primitive(m, s.shape);
        expect_well_formed(m);
        EXPECT_EQ(m.positions.size(), s.vertices);
        EXPECT_EQ(m.indices.size(), s.triangles * 3);
        expect_bounds(m, s.min, s.max);
        expect_faces_agree_with_normals(m);
        if (s.closed) {
            expect_closed(m);
            expect_outward(m);
        }
        // Starting from the opposite ends lets any uv move the limits, so the checks below fail
        // both when the range falls short of 0..1 and when it goes past it.
        Vec2 uv_min{1, 1}, uv_max{0, 0};
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            EXPECT_NEAR(m.normals[i].length(), 1, 1e-5f) << "vertex " << i;
            uv_min = {std::min(uv_min.x, m.uvs[i].x), std::min(uv_min.y, m.uvs[i].y)};
            uv_max = {std::max(uv_max.x, m.uvs[i].x), std::max(uv_max.y, m.uvs[i].y)};
        }
        EXPECT_NEAR(uv_min.x, 0, 1e-6f);
        EXPECT_NEAR(uv_min.y, 0, 1e-6f);
        EXPECT_NEAR(uv_max.x, 1, 1e-6f);
        EXPECT_NEAR(uv_max.y, 1, 1e-6f);
    }
    // The flat ones face where scenes expect: the plane up, the quad to -z.
    Mesh plane, quad;
    mesh::primitive(plane, DrawShape::plane);
    mesh::primitive(quad, DrawShape::quad);
    EXPECT_EQ(plane.normals.front(), (Vec3{0, 1, 0}));
    EXPECT_EQ(quad.normals.front(), (Vec3{0, 0, -1}));
}

TEST(MeshBuilder, BuiltInShapeReplacesWhatTheMeshHeld) {
    Mesh m;
    mesh::box(m, {}, {1, 1, 1});
    // Had the box been kept, there would be 28 vertices and 42 indices.
    mesh::primitive(m, DrawShape::quad);
    EXPECT_EQ(m.positions.size(), 4u);
    EXPECT_EQ(m.indices.size(), 6u);
    // DrawShape::mesh has no built-in geometry, so asking for it leaves the mesh empty.
    mesh::primitive(m, DrawShape::mesh);
    EXPECT_TRUE(m.positions.empty());
    EXPECT_TRUE(m.indices.empty());
}

TEST(MeshLibrary, CatalogueMeshesAreBuiltByTheirMakerAndUnknownOnesRefused) {
    // Registration goes through static calls and the first maker of a name wins, so a name used
    // here must not be registered by anything else in the same program.
    ASSERT_TRUE(MeshLibrary::add("TestBlock", make_test_block));
    EXPECT_FALSE(MeshLibrary::add("TestBlock", make_other_block)); // the first maker stays
    EXPECT_FALSE(MeshLibrary::add("TestNothing", nullptr));

    const auto dir = std::filesystem::path(::testing::TempDir()) / "mesh_catalogue";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Each call overwrites the same file.
        std::ofstream(dir / "assets.json") << text;
        return dir / "assets.json";
    };
    AssetRegistry assets;
    ASSERT_TRUE(assets.load_catalogue(write(R"({"meshes": {"TestBlock": {}}})")))
        << assets.catalogue_error();
    const Mesh* block = assets.lookup<Mesh>("TestBlock");
    ASSERT_NE(block, nullptr);
    expect_well_formed(*block);
    expect_bounds(*block, {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f});

    AssetRegistry refused;
    // One unknown name fails the load, and the error must carry that name.
    EXPECT_FALSE(refused.load_catalogue(write(R"({"meshes": {"NoSuchModel": {}}})")));
    EXPECT_NE(refused.catalogue_error().find("NoSuchModel"), std::string::npos)
        << refused.catalogue_error();

    // Building again replaces what was there.
    Mesh m;
    mesh::sphere(m, {}, 5);
    const auto before = m.version;
    ASSERT_TRUE(MeshLibrary::build("TestBlock", m));
    EXPECT_EQ(m.positions.size(), 24u);
    EXPECT_GT(m.version, before);
    EXPECT_FALSE(MeshLibrary::build("NoSuchModel", m));
    // A refused build leaves the mesh as it was, still holding the block's 24 vertices.
    EXPECT_EQ(m.positions.size(), 24u);
}

} // namespace
} // namespace furrow
