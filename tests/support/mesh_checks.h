// Checks on meshes made by code that the builder and model tests share.
#pragma once

#include "platform/render/mesh_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace furrow::mesh_checks {

using Key = std::tuple<long, long, long>;
inline Key key(Vec3 p) {
    return {std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)};
}

inline Vec3 centroid(const Mesh& m) {
    Vec3 sum;
    for (const Vec3 p : m.positions)
        sum += p;
    return sum / static_cast<float>(m.positions.size());
}

// Lists one per position, indices in range, whole triangles.
inline void expect_well_formed(const Mesh& m) {
    ASSERT_FALSE(m.positions.empty());
    EXPECT_EQ(m.normals.size(), m.positions.size());
    EXPECT_EQ(m.uvs.size(), m.positions.size());
    EXPECT_TRUE(m.colors.empty() || m.colors.size() == m.positions.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (const auto i : m.indices)
        ASSERT_LT(i, m.positions.size());
    EXPECT_GT(m.version, 0u);
}

// Every triangle faces where its vertex normals say, and no triangle is a sliver.
inline void expect_faces_agree_with_normals(const Mesh& m) {
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const auto a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        const Vec3 face = (m.positions[b] - m.positions[a]).cross(m.positions[c] - m.positions[a]);
        ASSERT_GT(face.length(), 1e-7f) << "triangle " << t / 3 << " is degenerate";
        const Vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
        ASSERT_GT(face.dot(n), 0) << "triangle " << t / 3 << " faces inwards";
    }
}

// Closed and consistently wound: every edge a->b is met once by its twin b->a.
inline void expect_closed(const Mesh& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (std::size_t t = 0; t < m.indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const Key a = key(m.positions[m.indices[t + static_cast<std::size_t>(e)]]);
            const Key b = key(m.positions[m.indices[t + static_cast<std::size_t>((e + 1) % 3)]]);
            ++edges[{a, b}];
        }
    for (const auto& [edge, count] : edges) {
        ASSERT_EQ(count, 1) << "an edge is used twice the same way";
        const auto twin = edges.find({edge.second, edge.first});
        ASSERT_TRUE(twin != edges.end()) << "the shape has a hole";
    }
}

// For convex shapes: every face points away from the middle.
inline void expect_outward(const Mesh& m) {
    const Vec3 c = centroid(m);
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                   d = m.positions[m.indices[t + 2]];
        const Vec3 face = (b - a).cross(d - a);
        ASSERT_GT(face.dot((a + b + d) / 3 - c), 0) << "triangle " << t / 3;
    }
}

inline void expect_bounds(const Mesh& m, Vec3 min, Vec3 max) {
    const auto b = mesh::bounds(m);
    EXPECT_NEAR(b.min.x, min.x, 1e-4f);
    EXPECT_NEAR(b.min.y, min.y, 1e-4f);
    EXPECT_NEAR(b.min.z, min.z, 1e-4f);
    EXPECT_NEAR(b.max.x, max.x, 1e-4f);
    EXPECT_NEAR(b.max.y, max.y, 1e-4f);
    EXPECT_NEAR(b.max.z, max.z, 1e-4f);
}

// A closed mesh wound outwards encloses a positive volume.
inline void expect_positive_volume(const Mesh& m) {
    double six_volume = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                   c = m.positions[m.indices[t + 2]];
        six_volume += a.dot(b.cross(c));
    }
    EXPECT_GT(six_volume, 0);
}

} // namespace furrow::mesh_checks
