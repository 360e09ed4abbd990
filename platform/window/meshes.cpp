#include "platform/window/meshes.h"

#include <cmath>
#include <utility>

namespace furrow {
namespace {

constexpr float pi = 3.14159265358979323846f;

void add(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv, Color::white()});
}

// Makes every triangle's front face the side its normals point to.
void orient(MeshData& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        const Vec3 face = (b.position - a.position).cross(c.position - a.position);
        if (face.dot(a.normal + b.normal + c.normal) < 0)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

void quad_indices(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

MeshData cube() {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3 n : normals) {
        // Two axes across the face.
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v = n.cross(u);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const Vec3 c = n * 0.5f;
        add(m, c - u * 0.5f - v * 0.5f, n, {0, 0});
        add(m, c + u * 0.5f - v * 0.5f, n, {1, 0});
        add(m, c + u * 0.5f + v * 0.5f, n, {1, 1});
        add(m, c - u * 0.5f + v * 0.5f, n, {0, 1});
        quad_indices(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

// Rings of latitude from the top down, with `straight` extra height in the
// middle: 0 for a sphere, the cylinder part's length for a capsule.
MeshData rounded(float radius, float straight, int slices, int stacks) {
    MeshData m;
    const int half = stacks / 2;
    for (int ring = 0; ring <= stacks + 1; ++ring) {
        // Rings 0..half are the upper cap, half+1..stacks+1 the lower one.
        const bool upper = ring <= half;
        const int r = upper ? ring : ring - 1;
        const float theta = pi * static_cast<float>(r) / static_cast<float>(stacks);
        const float y = std::cos(theta) * radius + (upper ? straight * 0.5f : -straight * 0.5f);
        const float s = std::sin(theta);
        for (int slice = 0; slice <= slices; ++slice) {
            const float phi = 2 * pi * static_cast<float>(slice) / static_cast<float>(slices);
            const Vec3 n{s * std::cos(phi), std::cos(theta), s * std::sin(phi)};
            const float total = 2 * radius + straight;
            add(m, {n.x * radius, y, n.z * radius}, n,
                {static_cast<float>(slice) / static_cast<float>(slices),
                 (y + total * 0.5f) / total});
        }
    }
    const auto row = static_cast<std::uint32_t>(slices + 1);
    for (std::uint32_t ring = 0; ring < static_cast<std::uint32_t>(stacks + 1); ++ring)
        for (std::uint32_t slice = 0; slice < static_cast<std::uint32_t>(slices); ++slice) {
            const std::uint32_t a = ring * row + slice;
            quad_indices(m, a, a + 1, a + row + 1, a + row);
        }
    // Drop the degenerate triangles at the poles and in a sphere's seam ring.
    MeshData out;
    out.vertices = m.vertices;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]].position;
        const Vec3 b = m.vertices[m.indices[i + 1]].position;
        const Vec3 c = m.vertices[m.indices[i + 2]].position;
        if ((b - a).cross(c - a).sqr_length() > 1e-12f)
            out.indices.insert(out.indices.end(), m.indices.begin() + static_cast<long>(i),
                               m.indices.begin() + static_cast<long>(i) + 3);
    }
    return out;
}

MeshData cylinder(int slices) {
    MeshData m;
    for (int slice = 0; slice <= slices; ++slice) {
        const float phi = 2 * pi * static_cast<float>(slice) / static_cast<float>(slices);
        const Vec3 n{std::cos(phi), 0, std::sin(phi)};
        const float u = static_cast<float>(slice) / static_cast<float>(slices);
        add(m, {n.x * 0.5f, 1, n.z * 0.5f}, n, {u, 1});
        add(m, {n.x * 0.5f, -1, n.z * 0.5f}, n, {u, 0});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s) {
        const std::uint32_t a = s * 2;
        quad_indices(m, a, a + 2, a + 3, a + 1);
    }
    for (const float y : {1.0f, -1.0f}) {
        const Vec3 n{0, y, 0};
        const auto centre = static_cast<std::uint32_t>(m.vertices.size());
        add(m, {0, y, 0}, n, {0.5f, 0.5f});
        for (int slice = 0; slice <= slices; ++slice) {
            const float phi = 2 * pi * static_cast<float>(slice) / static_cast<float>(slices);
            add(m, {std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, n,
                {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s)
            m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
    }
    return m;
}

MeshData plane() {
    MeshData m;
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            add(m, {5.0f - static_cast<float>(x), 0, 5.0f - static_cast<float>(z)}, {0, 1, 0},
                {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    for (std::uint32_t z = 0; z < cells; ++z)
        for (std::uint32_t x = 0; x < cells; ++x) {
            const std::uint32_t a = z * (cells + 1) + x;
            quad_indices(m, a, a + 1, a + cells + 2, a + cells + 1);
        }
    return m;
}

MeshData quad() {
    MeshData m;
    const Vec3 n{0, 0, -1};
    add(m, {-0.5f, -0.5f, 0}, n, {0, 0});
    add(m, {0.5f, -0.5f, 0}, n, {1, 0});
    add(m, {0.5f, 0.5f, 0}, n, {1, 1});
    add(m, {-0.5f, 0.5f, 0}, n, {0, 1});
    quad_indices(m, 0, 1, 2, 3);
    return m;
}

} // namespace

MeshData primitive_mesh(DrawShape shape) {
    MeshData m;
    switch (shape) {
    case DrawShape::cube:
        m = cube();
        break;
    case DrawShape::sphere:
        m = rounded(0.5f, 0, 16,
                    12); // about 350 triangles: round enough at any size the scenes use
        break;
    case DrawShape::capsule:
        m = rounded(0.5f, 1, 24, 16);
        break;
    case DrawShape::cylinder:
        m = cylinder(24);
        break;
    case DrawShape::plane:
        m = plane();
        break;
    case DrawShape::quad:
        m = quad();
        break;
    case DrawShape::mesh:
        return m;
    }
    orient(m);
    return m;
}

MeshData mesh_data(const Mesh& mesh) {
    MeshData m;
    const std::size_t n = mesh.positions.size();
    m.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        MeshVertex& v = m.vertices[i];
        v.position = mesh.positions[i];
        if (i < mesh.uvs.size()) v.uv = mesh.uvs[i];
        if (i < mesh.colors.size()) v.color = mesh.colors[i];
    }
    // Indices past the vertices would read outside the buffer: such a
    // triangle is dropped.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        if (mesh.indices[i] < n && mesh.indices[i + 1] < n && mesh.indices[i + 2] < n)
            m.indices.insert(m.indices.end(), mesh.indices.begin() + static_cast<long>(i),
                             mesh.indices.begin() + static_cast<long>(i) + 3);
    if (mesh.normals.size() == n) {
        for (std::size_t i = 0; i < n; ++i)
            m.vertices[i].normal = mesh.normals[i];
    } else {
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            MeshVertex& a = m.vertices[m.indices[i]];
            MeshVertex& b = m.vertices[m.indices[i + 1]];
            MeshVertex& c = m.vertices[m.indices[i + 2]];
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
