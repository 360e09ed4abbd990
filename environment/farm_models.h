// The farm's models made by code, registered by name in the mesh library so
// prefabs name them as "mesh". Sizes are in metres, each standing on y = 0
// unless said:
//   Wheel        radius 0.5, 0.3 wide, turning about x, centred (scale to size);
//                the wheel picture dresses the ends and the tread
//   Roof         a ridge along z over a 1 x 1 footprint, 1 high, centred
//   RouteArrow   a flat arrow 2 long pointing +z, 1.2 wide, 0.2 thick
//   MilkCan      0.9 high, 0.25 in radius, with a neck, a lid and two handles
//   Rock         a lumpy stone about 1.2 across, flat-shaded
//   Ditch        a trough 3 wide and 8 long (z) between raised earth banks,
//                muddy water along its middle, coloured by its vertices
//   PondBank     a ring of earth and stones, inner radius 4.6, outer 6
//   WheatPlant   a tuft of three blades and an ear, 0.6 high
//   PineCrown    three stacked cones, 4 high, 1.4 in radius at the bottom
//   FarmTerrain  600 x 600 of ground, flat within 250 of the middle (where
//                the levels are driven), rolling hills beyond; uvs repeat
//                every 27
//   FarmTerrain_i_j  the same ground in pieces, i along x and j along z (see
//                terrain_chunk_edges): each piece is its own renderer, so the
//                view leaves out the pieces it cannot see and a lamp lights
//                only the pieces in its reach
//   CheckpointArch  two posts 6 apart with a bar across at 3.2, centred on x
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace furrow::farm_models {

inline constexpr std::array<std::string_view, 12> names = {
    "Wheel",    "Roof",       "RouteArrow", "MilkCan",     "Rock",           "Ditch",
    "PondBank", "WheatPlant", "PineCrown",  "FarmTerrain", "CheckpointArch", "FinishArch"};

// Where the ground's pieces meet, the same along x and z: narrow pieces where
// the levels are driven and the lamps stand, wide ones out in the hills. Every
// edge falls on the 20 m grid of the whole ground.
inline constexpr std::array<float, 15> terrain_chunk_edges = {
    -1000, -300, -180, -100, -60, -40, -20, 0, 20, 40, 60, 100, 180, 300, 1000};
inline constexpr int terrain_chunks = static_cast<int>(terrain_chunk_edges.size()) - 1;
// The piece's first and last coordinate along one axis.
std::pair<float, float> terrain_chunk_span(int i);
std::string terrain_chunk_name(int i, int j); // "FarmTerrain_3_7"

// Height of the farm's ground at (x, z): 0 where the levels are driven.
float ground_height(float x, float z);

} // namespace furrow::farm_models
