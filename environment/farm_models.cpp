/*
 * Builds the farm's models in code: each maker function fills one Mesh, and registration at static
 * initialisation ties it to the name that prefabs use. The ground exists both as one mesh and as a
 * grid of pieces; both take their shape from ground_height and share one cell size and uv tile, so
 * they describe the same surface. Irregular shapes get their variation from hash01 and not from a
 * random generator.
 */
#include "environment/farm_models.h"

#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace furrow::farm_models {
namespace {

using mesh::at;

// Repeatable bumps from a position, so a model looks the same every run.
float hash01(float x, float y, float z) {
    // Rounds to thousandths, so tiny float differences between equal positions rarely change the
    // hash. Negative values wrap when made unsigned, which is well defined, as is the overflow in
    // the products below.
    const auto q = [](float v) { return static_cast<std::int32_t>(std::lround(v * 1000)); };
    std::uint32_t h = static_cast<std::uint32_t>(q(x)) * 73856093u ^
                      static_cast<std::uint32_t>(q(y)) * 19349663u ^
                      static_cast<std::uint32_t>(q(z)) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 16 bits, so the result runs from 0 to 1 with both ends possible.
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

void make_wheel(Mesh& m) {
    mesh::wheel(m, {}, 0.5f, 0.3f, 24);
}

void make_roof(Mesh& m) {
    mesh::prism(m, {}, {1, 1, 1});
}

void make_route_arrow(Mesh& m) {
    mesh::extrusion(
        m, {}, {{-0.25f, -1}, {0.25f, -1}, {0.25f, 0}, {0.6f, 0}, {0, 1}, {-0.6f, 0}, {-0.25f, 0}},
        0.2f);
}

// The outline is pairs of radius and height; it starts and ends at radius 0, which closes the
// bottom and the lid.
void make_milk_can(Mesh& m) {
    mesh::lathe(m, {},
                {{0, 0},
                 {0.25f, 0},
                 {0.25f, 0.55f},
                 {0.14f, 0.7f},
                 {0.12f, 0.8f},
                 {0.15f, 0.82f},
                 {0.15f, 0.9f},
                 {0, 0.9f}},
                16);
    for (const float side : {-1.0f, 1.0f})
        mesh::box(m, {side * 0.17f, 0.74f, 0}, {0.06f, 0.05f, 0.16f});
}

void make_rock(Mesh& m) {
    mesh::sphere(m, {}, 0.6f, 10, 6);
    for (Vec3& p : m.positions) {
        // Bumps by direction, so the seam's twin vertices move alike; a flat
        // underside so the rock sits on the ground.
        const float bump = 0.75f + 0.5f * hash01(p.x, p.y, p.z);
        // The bump runs from 0.75 to 1.25, so the top reaches at most 0.6 * 1.25 * 0.8 = 0.6. The
        // hash must see the position before it is changed here.
        p = {p.x * bump * 1.1f, std::max(p.y * bump * 0.8f, -0.05f), p.z * bump};
    }
    m.normals.clear(); // faceted: the back-end shades each face flat
    m.changed();
}

void make_ditch(Mesh& m) {
    // Height across the ditch by distance from its middle line. Neighbouring formulas agree where
    // they meet, 0.03 at 0.9 and 0.38 at 1.2, so the surface has no step; at 1.05 the bank is 0.03
    // + 0.5 * 0.35 = 0.205 high.
    const auto profile = [](float x, float) {
        const float d = std::fabs(x);
        if (d < 0.9f) return 0.03f;                             // water along the middle
        if (d < 1.2f) return 0.03f + (d - 0.9f) / 0.3f * 0.35f; // the bank's inner side
        return 0.38f * std::max(0.0f, 1 - (d - 1.2f) / 0.3f);   // its back, down to the ground
    };
    // Thirty cells over a width of 3 put vertices 0.1 apart, so the profile's bends at 0.9 and 1.2
    // fall on grid lines.
    mesh::terrain(m, {}, {3, 8}, 30, 8, profile, 2);
    m.colors.resize(m.positions.size());
    // Uses the same 0.9 limit as the profile, so the water colour follows the flat middle; change
    // both together.
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        m.colors[i] = std::fabs(m.positions[i].x) < 0.9f ? Color{0.33f, 0.38f, 0.42f, 1}
                                                         : Color{0.45f, 0.3f, 0.18f, 1};
    m.changed();
}

void make_pond_bank(Mesh& m) {
    mesh::lathe(m, {}, {{4.6f, 0}, {4.8f, 0.25f}, {5.4f, 0.35f}, {6, 0}}, 40,
                mesh::tinted({0.45f, 0.32f, 0.2f, 1}));
    // Stones along the water's edge.
    for (int i = 0; i < 14; ++i) {
        // Spreads the stones evenly round the ring: stone 7 has a = 3.14 and lands near (0, 0.2,
        // -4.9). The factor 57.3 below turns radians into degrees, so each stone turns with its
        // place.
        const float a = 6.2831853f * static_cast<float>(i) / 14;
        // Hashing the index gives each stone its own fixed size, from 0.25 to 0.45.
        const float s = 0.25f + 0.2f * hash01(static_cast<float>(i), 1, 2);
        mesh::sphere(m, {}, 1, 8, 4,
                     at({std::sin(a) * 4.9f, 0.2f, std::cos(a) * 4.9f}, {0, a * 57.3f, 0},
                        {s * 1.3f, s * 0.7f, s}, {0.55f, 0.55f, 0.52f, 1}));
    }
}

void make_wheat_plant(Mesh& m) {
    for (int i = 0; i < 3; ++i) {
        const float turn = 120.0f * static_cast<float>(i);
        mesh::box(m, {}, {0.03f, 0.5f, 0.012f}, at({0, 0.25f, 0}, {12, turn, 0}));
    }
    mesh::sphere(m, {}, 1, 6, 4, at({0, 0.52f, 0}, {}, {0.05f, 0.11f, 0.05f}));
}

void make_pine_crown(Mesh& m) {
    // Each cone starts below the tip of the one under it (1.2 against 2.0, 2.3 against 3.0), so no
    // gap shows; the last tip is at 4.
    mesh::cone(m, {0, 0, 0}, 1.4f, 2.0f, 10);
    mesh::cone(m, {0, 1.2f, 0}, 1.1f, 1.8f, 10);
    mesh::cone(m, {0, 2.3f, 0}, 0.75f, 1.7f, 10);
}

// Far past the hedge at the edge of the playable ground, so the hills run on into the fog.
constexpr float terrain_size = 2000;
// Makes cells of 2000 / 100 = 20. The values in terrain_chunk_edges must stay multiples of this,
// or the pieces no longer match the whole grid.
constexpr int terrain_cells = 100;
constexpr float terrain_uv_tile = 27;

void make_terrain(Mesh& m) {
    mesh::terrain(m, {}, {terrain_size, terrain_size}, terrain_cells, terrain_cells, ground_height,
                  terrain_uv_tile);
}

// One piece of the same grid: its corners fall on the whole grid's vertices,
// so neighbours share their edge vertices exactly and shade alike.
template <int I, int J> void make_terrain_chunk(Mesh& m) {
    const auto [x0, x1] = terrain_chunk_span(I);
    const auto [z0, z1] = terrain_chunk_span(J);
    // The first piece spans -1000 to -300, so it gets 700 / 20 = 35 cells; rounding guards the
    // count against a quotient just under a whole number.
    const float cell = terrain_size / terrain_cells;
    mesh::terrain(m, {(x0 + x1) / 2, 0, (z0 + z1) / 2}, {x1 - x0, z1 - z0},
                  static_cast<int>(std::lround((x1 - x0) / cell)),
                  static_cast<int>(std::lround((z1 - z0) / cell)), ground_height, terrain_uv_tile);
}

// The indices are template arguments because a maker receives only the mesh, so each piece needs a
// function of its own.
template <int I, int... J> void add_terrain_row(std::integer_sequence<int, J...>) {
    (MeshLibrary::add(terrain_chunk_name(I, J), make_terrain_chunk<I, J>), ...);
}

// Returns a value only so that the constant below can run the registration from its initialiser.
template <int... I> bool add_terrain_chunks(std::integer_sequence<int, I...>) {
    (add_terrain_row<I>(std::make_integer_sequence<int, terrain_chunks>{}), ...);
    return true;
}

void make_checkpoint_arch(Mesh& m) {
    for (const float side : {-1.0f, 1.0f}) {
        mesh::cylinder(m, {side * 3, 1.6f, 0}, 0.12f, 3.2f, mesh::Axis::y, 10);
        mesh::cone(m, {side * 3, 3.2f, 0}, 0.2f, 0.3f, 10);
    }
    mesh::box(m, {0, 3.0f, 0}, {6, 0.35f, 0.12f});
}

void make_finish_arch(Mesh& m) {
    for (const float side : {-1.0f, 1.0f})
        mesh::box(m, {side * 3.2f, 2, 0}, {0.35f, 4, 0.35f});
    mesh::box(m, {0, 3.6f, 0}, {6.8f, 0.8f, 0.2f});
}

// These names are repeated in the header's names array; a model added or renamed here has to
// change there too.
FURROW_MESH("Wheel", make_wheel);
FURROW_MESH("Roof", make_roof);
FURROW_MESH("RouteArrow", make_route_arrow);
FURROW_MESH("MilkCan", make_milk_can);
FURROW_MESH("Rock", make_rock);
FURROW_MESH("Ditch", make_ditch);
FURROW_MESH("PondBank", make_pond_bank);
FURROW_MESH("WheatPlant", make_wheat_plant);
FURROW_MESH("PineCrown", make_pine_crown);
FURROW_MESH("FarmTerrain", make_terrain);
FURROW_MESH("CheckpointArch", make_checkpoint_arch);
FURROW_MESH("FinishArch", make_finish_arch);
// Registers 14 x 14 pieces during static initialisation; the edges are constexpr, so they are
// ready by then.
[[maybe_unused]] const bool terrain_chunks_registered =
    add_terrain_chunks(std::make_integer_sequence<int, terrain_chunks>{});

} // namespace

// Needs i from 0 to terrain_chunks - 1, because the far edge is read at i + 1 without a range
// check.
std::pair<float, float> terrain_chunk_span(int i) {
    return {terrain_chunk_edges[static_cast<std::size_t>(i)],
            terrain_chunk_edges[static_cast<std::size_t>(i) + 1]};
}

std::string terrain_chunk_name(int i, int j) {
    return "FarmTerrain_" + std::to_string(i) + "_" + std::to_string(j);
}

float ground_height(float x, float z) {
    // The larger of the two distances makes the flat area a square, not a circle.
    const float d = std::max(std::fabs(x), std::fabs(z));
    const float rise = std::clamp((d - 250) / 50, 0.0f, 1.0f);
    if (rise <= 0) return 0;
    const float hills =
        6 + 4 * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 3 * std::sin((x + z) * 0.013f);
    // Squaring the rise makes the slope start at zero, so the ground leaves the flat without a
    // crease: at d = 275 the rise is 0.5 and a quarter of the hill height applies.
    return rise * rise * hills;
}

} // namespace furrow::farm_models
