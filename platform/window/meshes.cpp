/*
 * Packs a mesh's separate position, uv, colour and normal arrays into one array of vertices plus
 * checked indices. Built-in shapes are first built as a mesh, then take the same path. Indices are
 * filtered before normals are computed, since that step uses them unchecked.
 */
#include "platform/window/meshes.h"

#include "platform/render/mesh_builder.h"

namespace furrow {

MeshData primitive_mesh(DrawShape shape) {
    Mesh mesh;
    mesh::primitive(mesh, shape);
    return mesh_data(mesh);
}

MeshData mesh_data(const Mesh& mesh) {
    MeshData m;
    const std::size_t n = mesh.positions.size();
    m.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        MeshVertex& v = m.vertices[i];
        v.position = mesh.positions[i];
        // Shorter arrays are fine: vertices past their end keep the `MeshVertex` defaults, such as
        // white.
        if (i < mesh.uvs.size()) v.uv = mesh.uvs[i];
        if (i < mesh.colors.size()) v.color = mesh.colors[i];
    }
    // Indices past the vertices would read outside the buffer: such a
    // triangle is dropped.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        if (mesh.indices[i] < n && mesh.indices[i + 1] < n && mesh.indices[i + 2] < n)
            m.indices.insert(m.indices.end(), mesh.indices.begin() + static_cast<long>(i),
                             mesh.indices.begin() + static_cast<long>(i) + 3);
    // A partial set of normals is ignored whole.
    if (mesh.normals.size() == n) {
        for (std::size_t i = 0; i < n; ++i)
            m.vertices[i].normal = mesh.normals[i];
    } else {
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            MeshVertex& a = m.vertices[m.indices[i]];
            MeshVertex& b = m.vertices[m.indices[i + 1]];
            MeshVertex& c = m.vertices[m.indices[i + 2]];
            // Left unnormalised, its length is twice the triangle's area, so larger faces weigh
            // more at shared vertices: legs 2 and 2 add 4, legs 1 and 1 add 1.
            const Vec3 face = (b.position - a.position).cross(c.position - a.position);
            a.normal += face;
            b.normal += face;
            c.normal += face;
        }
        for (MeshVertex& v : m.vertices)
            v.normal = v.normal.normalized();
    }
    return m;
}

} // namespace furrow
