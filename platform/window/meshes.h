// The back-end's vertex data: code-made meshes and the built-in shapes (made
// by render/mesh_builder's `mesh::primitive`) as the GL buffers hold them.
#pragma once

#include "platform/core/math.h"
#include "platform/render/draw_list.h"

#include <cstdint>
#include <vector>

namespace furrow {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Color color = Color::white();
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

MeshData primitive_mesh(DrawShape shape);

// A code-made mesh as the back-end draws it: missing normals are computed
// from the faces, missing uvs and colours filled in. Triangles are kept as
// the mesh gives them.
MeshData mesh_data(const Mesh& mesh);

} // namespace furrow
