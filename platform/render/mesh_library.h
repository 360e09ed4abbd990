// Meshes made by code, known by name: scene data names one like any other
// asset ("mesh": "Wheel"), and the engine fills the mesh asset from its maker
// the first time the name is met. Makers register from static initialisers,
// the way components do, so the game adds its own models beside the engine's.
#pragma once

#include "platform/render/draw_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace furrow {

using MeshMaker = void (*)(Mesh&);

class MeshLibrary {
public:
    // False when the name is already taken (the first maker stays).
    static bool add(std::string_view name, MeshMaker maker);
    static MeshMaker find(std::string_view name);
    static std::vector<std::string> names(); // sorted
    // Replaces the mesh's contents with the named model; false when unknown.
    static bool build(std::string_view name, Mesh& into);
};

} // namespace furrow

// Registers a named mesh maker from a source file: FURROW_MESH("Wheel", make_wheel);
#define FURROW_MESH_CAT2(a, b) a##b
#define FURROW_MESH_CAT(a, b) FURROW_MESH_CAT2(a, b)
#define FURROW_MESH(NAME, MAKER)                                                                   \
    [[maybe_unused]] static const bool FURROW_MESH_CAT(furrow_mesh_registered_, __LINE__) =        \
        ::furrow::MeshLibrary::add(NAME, MAKER)
