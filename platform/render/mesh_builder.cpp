/*
 * Builds triangle meshes from shape parameters, along two separate paths. The appending builders
 * work through a Writer, which sends positions and normals through the placement, keeps the mesh's
 * lists in step and picks each triangle's winding from an outward direction the builder supplies.
 * Cylinders, cones and lathed shapes share one profile turner, and extrusions cut their caps by
 * ear clipping. The built-in shapes instead empty the mesh, write final positions directly and
 * settle the winding in a last pass over the vertex normals, so the normals have to be in place
 * before that pass.
 */
#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace furrow::mesh {
namespace {

constexpr float two_pi = 6.28318530718f;

// Determinant of the upper-left 3x3 part, so translation plays no role. Writer needs the sign
// alone: a scale of (-1, 1, 1) gives -1 and mirrors the part, while (-1, -1, 1) gives +1 and is
// just a half turn.
float determinant3(const Mat4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

// A matrix whose columns are the given axes and origin.
Mat4 basis(Vec3 x, Vec3 y, Vec3 z, Vec3 origin) {
    Mat4 m = Mat4::identity();
    const Vec3 cols[4] = {x, y, z, origin};
    // The matrix array is indexed column first. The fourth entry of each column keeps its identity
    // value, 0 for the axes and 1 for the origin, so points are moved by the origin and directions
    // are not.
    for (int c = 0; c < 4; ++c) {
        m.m[c][0] = cols[c].x;
        m.m[c][1] = cols[c].y;
        m.m[c][2] = cols[c].z;
    }
    return m;
}

// Appends vertices through a placement and keeps the mesh's optional lists
// (uvs, colours) one per position.
class Writer {
public:
    // Normals use the inverse transpose so that they stay perpendicular to the surface under an
    // uneven scale: with scale (2, 1, 1) a normal along (1, 1, 0) becomes (0.5, 1, 0) before it is
    // normalised. The placement is held by reference and must outlive the writer, which a
    // temporary passed to a builder call does.
    Writer(Mesh& mesh, const Place& place)
        : mesh_(mesh), place_(place), normal_matrix_(place.transform.inverse().transposed()),
          mirrored_(determinant3(place.transform) < 0) {
        const bool white = place.color == Color::white();
        // Colours are stored only once a part needs them. If 24 vertices went in without colours
        // and a red part follows, 24 whites are filled in first, so the first red entry lands at
        // index 24 beside its own position.
        if (!white && mesh_.colors.size() < mesh_.positions.size())
            mesh_.colors.resize(mesh_.positions.size(), Color::white());
        // Once the colour list is in use a white part has to write its colour as well, or the
        // entries of later parts would no longer line up with their positions.
        keep_colors_ = !mesh_.colors.empty() || !white;
        if (mesh_.uvs.size() < mesh_.positions.size()) mesh_.uvs.resize(mesh_.positions.size());
        if (mesh_.normals.size() < mesh_.positions.size())
            mesh_.normals.resize(mesh_.positions.size(), Vec3::up());
    }
    // Runs when the builder's scope ends, so changed() is called once per part, after its last
    // vertex and triangle. A builder that returns before it opens a writer never reaches it.
    ~Writer() { mesh_.changed(); }

    // The point is also kept unplaced in local_, because tri() does its geometry in the part's own
    // space. The returned index counts from the start of the whole mesh and can be handed to tri()
    // of this same writer.
    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        const auto index = static_cast<std::uint32_t>(mesh_.positions.size());
        mesh_.positions.push_back(place_.transform.multiply_point(p));
        mesh_.normals.push_back(normal_matrix_.multiply_vector(n).normalized());
        mesh_.uvs.push_back(uv);
        if (keep_colors_) mesh_.colors.push_back(place_.color);
        local_.push_back(p);
        return index;
    }

    // A triangle whose front faces `out` (in the part's own space).
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 out) {
        const Vec3 pa = local(a), pb = local(b), pc = local(c);
        // The test below compares squared lengths, so it limits the sine of the angle at a to
        // about 1e-5 whatever the size of the triangle. When a and b are the same point it reads 0
        // <= 0 and the triangle is dropped as well.
        const Vec3 face = (pb - pa).cross(pc - pa);
        // Collapsed at a pole or an axis: nothing to draw.
        if (face.sqr_length() <= 1e-10f * (pb - pa).sqr_length() * (pc - pa).sqr_length()) return;
        bool flip = face.dot(out) < 0;
        // Under a mirroring placement the cross product of the placed edges points to the opposite
        // side, so the order chosen in the part's own space is reversed to keep the front outside.
        if (mirrored_) flip = !flip;
        mesh_.indices.insert(mesh_.indices.end(), {a, flip ? c : b, flip ? b : c});
    }
    // The corners must follow the rim, in either direction, because the split runs along a-c. Each
    // half chooses its own winding and can be dropped alone, which lets a quad with two corners on
    // the axis shrink to one triangle.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, Vec3 out) {
        tri(a, b, c, out);
        tri(a, c, d, out);
    }
    // A flat convex face: a fan over the corners, uvs given per corner.
    void face(const std::vector<Vec3>& corners, const std::vector<Vec2>& uvs, Vec3 normal) {
        // Each corner becomes a new vertex, so faces share none and their edges stay hard. `uvs`
        // needs an entry for every corner. Four corners give the triangles 0 1 2 and 0 2 3.
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < corners.size(); ++i)
            ids.push_back(vertex(corners[i], normal, uvs[i]));
        for (std::size_t i = 1; i + 1 < ids.size(); ++i)
            tri(ids[0], ids[i], ids[i + 1], normal);
    }

private:
    Vec3 local(std::uint32_t index) const {
        // Turns a mesh index into one of this part. If the mesh held 24 vertices before and 4 were
        // added, index 25 gives 25 - (28 - 4) = 1. This holds only while positions are added
        // through this writer alone.
        return local_[index - static_cast<std::uint32_t>(mesh_.positions.size() - local_.size())];
    }

    Mesh& mesh_;
    const Place& place_;
    Mat4 normal_matrix_;
    bool mirrored_;
    bool keep_colors_ = false;
    std::vector<Vec3> local_; // this part's positions before placement
};

// A turned shape about the local y axis; `disc_ends` maps flat rings as a disc
// filling the texture (ends of wheels and cans), others run u around, v up.
void turn(Mesh& mesh, Vec3 base, const std::vector<Vec2>& profile, int segments,
          const Place& place) {
    if (profile.size() < 2 || segments < 3) return;
    Writer w(mesh, place);
    // The floor keeps the division for v defined when the first and last profile points have the
    // same height, as in a flat disc.
    const float height_span = std::max(1e-6f, std::fabs(profile.back().y - profile.front().y));
    // Each band between two profile points writes its own two rings, so a corner in the profile
    // shades as a hard edge. A cylinder of 16 segments has 3 bands of 2 x 17 vertices, 102 in all.
    for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
        const Vec2 p0 = profile[k], p1 = profile[k + 1];
        const float dr = p1.x - p0.x, dy = p1.y - p0.y;
        const bool flat = std::fabs(dy) < 1e-6f;
        std::vector<std::uint32_t> lower, upper;
        // The loop includes i == segments: that vertex sits at the angle of the first one but
        // needs u = 1 instead of 0, or the last quad would run the texture backwards across its
        // full width.
        for (int i = 0; i <= segments; ++i) {
            const float a = two_pi * static_cast<float>(i) / static_cast<float>(segments);
            const Vec3 radial{std::sin(a), 0, std::cos(a)};
            // The band's slope gives its normal: up the side, out of the top or
            // bottom as the profile runs.
            const Vec3 n = (radial * dy - Vec3::up() * dr).normalized();
            auto uv = [&](Vec2 p) {
                // On a flat band the larger radius maps to a distance of 0.5 from the texture
                // centre, so the outer edge touches the sides of the texture and a point at radius
                // 0 lands on (0.5, 0.5).
                if (flat) {
                    const float r = std::max(std::fabs(p0.x), std::fabs(p1.x));
                    const float s = r > 0 ? 0.5f * p.x / r : 0;
                    return Vec2{0.5f + std::sin(a) * s, 0.5f + std::cos(a) * s};
                }
                return Vec2{static_cast<float>(i) / static_cast<float>(segments),
                            std::fabs(p.y - profile.front().y) / height_span};
            };
            lower.push_back(w.vertex(base + radial * p0.x + Vec3::up() * p0.y, n, uv(p0)));
            upper.push_back(w.vertex(base + radial * p1.x + Vec3::up() * p1.y, n, uv(p1)));
        }
        for (int i = 0; i < segments; ++i) {
            const float a = two_pi * (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
            const Vec3 radial{std::sin(a), 0, std::cos(a)};
            // Taken at the middle of the segment, where the quad really faces. It follows the run
            // of the profile: a cylinder's first band has dr > 0 and dy = 0 and faces down, its
            // side has dr = 0 and dy > 0 and faces outwards, and its last has dr < 0 and faces up.
            // A profile listed from top to bottom would face inwards.
            const Vec3 out = radial * dy - Vec3::up() * dr;
            const auto s = static_cast<std::size_t>(i);
            w.quad(lower[s], lower[s + 1], upper[s + 1], upper[s], out);
        }
    }
}

// Gives a frame whose own y axis, the one turn() works around, lies along `axis`. The axes are
// only rotated among each other, so the determinant stays +1 and the frame does not count as
// mirrored.
Mat4 axis_frame(Axis axis, Vec3 centre) {
    switch (axis) {
    case Axis::x:
        return basis({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, centre);
    case Axis::z:
        return basis({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, centre);
    case Axis::y:
        break;
    }
    return basis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, centre);
}

Place through(const Place& place, const Mat4& local) {
    // The local frame applies first and the placement after it, so the centre given to a cylinder
    // is in the part's space and moves with the placement.
    return {place.transform * local, place.color};
}

// Ear clipping for a simple outline with positive area in (x, z).
std::vector<std::array<std::size_t, 3>> triangulate(const std::vector<Vec2>& v) {
    std::vector<std::array<std::size_t, 3>> out;
    std::vector<std::size_t> left(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        left[i] = i;
    auto cross = [&](std::size_t a, std::size_t b, std::size_t c) {
        return (v[b].x - v[a].x) * (v[c].y - v[a].y) - (v[b].y - v[a].y) * (v[c].x - v[a].x);
    };
    auto inside = [&](std::size_t p, std::size_t a, std::size_t b, std::size_t c) {
        // Strict comparisons: a corner lying exactly on an edge of the candidate triangle does not
        // block the ear.
        return cross(a, b, p) > 0 && cross(b, c, p) > 0 && cross(c, a, p) > 0;
    };
    std::size_t guard = v.size() * v.size() + 8;
    while (left.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (std::size_t i = 0; i < left.size(); ++i) {
            const std::size_t a = left[(i + left.size() - 1) % left.size()], b = left[i],
                              c = left[(i + 1) % left.size()];
            // Reflex corners and corners on a straight line cannot be ear tips. They stay in the
            // list until the clipping of their neighbours changes that.
            if (cross(a, b, c) <= 0) continue;
            bool ear = true;
            for (std::size_t p : left)
                if (p != a && p != b && p != c && inside(p, a, b, c)) ear = false;
            if (!ear) continue;
            out.push_back({a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // not a simple outline; keep what was found
    }
    if (left.size() == 3) out.push_back({left[0], left[1], left[2]});
    return out;
}

} // namespace

Place at(Vec3 position, Vec3 rotation_degrees, Vec3 scale, Color color) {
    return {Mat4::trs(position, Quat::euler(rotation_degrees), scale), color};
}

Place tinted(Color color) {
    return {Mat4::identity(), color};
}

void box(Mesh& mesh, Vec3 centre, Vec3 size, const Place& place) {
    Writer w(mesh, place);
    const Vec3 h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3 n : normals) {
        // Two axes across the face, u cross v along the normal.
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{0, 0, 1} : Vec3{0, 1, 0}.cross(n);
        // On the side faces this comes out as +y, so v runs up the wall. The top and bottom need
        // another u above because up crossed with their normal would be zero.
        const Vec3 v = n.cross(u);
        const Vec3 c = centre + n.scaled(h);
        // Scaling by component picks the right half size for each axis. With size (2, 1, 4) the +x
        // face lies 1 from the centre, du is 2 long and dv 0.5.
        const Vec3 du = u.scaled(h), dv = v.scaled(h);
        w.face({c - du - dv, c + du - dv, c + du + dv, c - du + dv},
               {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, n);
    }
}

void cylinder(Mesh& mesh, Vec3 centre, float radius, float length, Axis axis, int segments,
              const Place& place) {
    const float h = length / 2;
    // The profile runs from the axis out along the bottom, up the side and back to the axis, which
    // closes both ends.
    turn(mesh, {}, {{0, -h}, {radius, -h}, {radius, h}, {0, h}}, segments,
         through(place, axis_frame(axis, centre)));
}

void wheel(Mesh& mesh, Vec3 centre, float radius, float width, int segments, const Place& place) {
    if (segments < 3) return;
    Writer w(mesh, place);
    const float h = width / 2;
    // The tyre's picture ring: the tread is drawn between these uv radii.
    constexpr float tread_inner = 0.38f, tread_outer = 0.48f;
    std::vector<std::uint32_t> left, right;
    for (int i = 0; i <= segments; ++i) {
        const float a = two_pi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 radial{0, std::cos(a), std::sin(a)};
        const Vec2 dir{std::sin(a), std::cos(a)};
        // This comes to 0.38 from the texture centre on the -x edge, and the next line to 0.48 on
        // the +x edge. Both lie inside the end discs, whose rim is at 0.5.
        const Vec2 in = Vec2{0.5f, 0.5f} + dir * (0.5f * tread_inner / 0.5f);
        const Vec2 out = Vec2{0.5f, 0.5f} + dir * (0.5f * tread_outer / 0.5f);
        left.push_back(w.vertex(centre + radial * radius + Vec3{-h, 0, 0}, radial, in));
        right.push_back(w.vertex(centre + radial * radius + Vec3{h, 0, 0}, radial, out));
    }
    for (int i = 0; i < segments; ++i) {
        const float a = two_pi * (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
        const auto s = static_cast<std::size_t>(i);
        w.quad(left[s], left[s + 1], right[s + 1], right[s], {0, std::cos(a), std::sin(a)});
    }
    // The two ends: the whole picture as a disc.
    for (const float side : {-1.0f, 1.0f}) {
        // The ends need vertices of their own, since their normals point along x and the tread's
        // point away from the axle. `side` also turns u around, so that u grows to the right on
        // either end when seen from outside.
        const Vec3 n{side, 0, 0};
        const std::uint32_t hub = w.vertex(centre + n * h, n, {0.5f, 0.5f});
        std::vector<std::uint32_t> rim;
        for (int i = 0; i <= segments; ++i) {
            const float a = two_pi * static_cast<float>(i) / static_cast<float>(segments);
            rim.push_back(w.vertex(centre + Vec3{0, std::cos(a), std::sin(a)} * radius + n * h, n,
                                   {0.5f + side * 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}));
        }
        for (int i = 0; i < segments; ++i)
            w.tri(hub, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>(i) + 1], n);
    }
}

void cone(Mesh& mesh, Vec3 base, float radius, float height, int segments, const Place& place) {
    turn(mesh, base, {{0, 0}, {radius, 0}, {0, height}}, segments, place);
}

void sphere(Mesh& mesh, Vec3 centre, float radius, int segments, int rings, const Place& place) {
    if (segments < 3 || rings < 2) return;
    Writer w(mesh, place);
    std::vector<std::vector<std::uint32_t>> grid;
    for (int k = 0; k <= rings; ++k) {
        // Latitude runs from the south pole to the north pole, so ring 0 is the bottom and v grows
        // upwards. The defaults of 16 segments and 8 rings make 17 x 9 = 153 vertices, counting
        // the repeated seam.
        const float lat =
            -1.5707963f + 3.14159265f * static_cast<float>(k) / static_cast<float>(rings);
        grid.emplace_back();
        for (int i = 0; i <= segments; ++i) {
            const float a = two_pi * static_cast<float>(i) / static_cast<float>(segments);
            // The poles are one point exactly, so their fans close.
            const float ring = k == 0 || k == rings ? 0 : std::cos(lat);
            const float up = k == 0 ? -1 : k == rings ? 1 : std::sin(lat);
            const Vec3 n{ring * std::sin(a), up, ring * std::cos(a)};
            grid.back().push_back(w.vertex(centre + n * radius, n,
                                           {static_cast<float>(i) / static_cast<float>(segments),
                                            static_cast<float>(k) / static_cast<float>(rings)}));
        }
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(rings); ++k)
        for (std::size_t i = 0; i < static_cast<std::size_t>(segments); ++i) {
            const float lat = -1.5707963f + 3.14159265f * (static_cast<float>(k) + 0.5f) /
                                                static_cast<float>(rings);
            const float a = two_pi * (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
            // Direction to the middle of the patch. In the first and last bands one triangle of
            // each quad has two corners on the pole, and tri() drops it.
            const Vec3 out{std::cos(lat) * std::sin(a), std::sin(lat), std::cos(lat) * std::cos(a)};
            w.quad(grid[k][i], grid[k][i + 1], grid[k + 1][i + 1], grid[k + 1][i], out);
        }
}

void lathe(Mesh& mesh, Vec3 base, const std::vector<Vec2>& profile, int segments,
           const Place& place) {
    turn(mesh, base, profile, segments, place);
}

void extrusion(Mesh& mesh, Vec3 base, const std::vector<Vec2>& outline_in, float height,
               const Place& place) {
    if (outline_in.size() < 3) return;
    std::vector<Vec2> outline = outline_in;
    float area = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        // Adds up twice the signed area; only its sign is used. The wall normals and the ear
        // clipping both rely on a positive area, so an outline given the other way round is
        // reversed in the copy.
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(outline.begin(), outline.end());
    Writer w(mesh, place);
    const Vec3 up = Vec3::up() * height;
    // Walls, each its own flat quad.
    float run = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const Vec3 pa = base + Vec3{a.x, 0, a.y}, pb = base + Vec3{b.x, 0, b.y};
        // Outward for an outline of positive area in (x, z).
        const Vec3 n = Vec3{b.y - a.y, 0, a.x - b.x}.normalized();
        // u runs on in metres from wall to wall, so the texture continues around corners, while v
        // goes from 0 to 1 over the height. The first wall of a unit square has u 0..1 and the
        // second 1..2.
        const float len = (b - a).length();
        w.face({pa, pb, pb + up, pa + up}, {{run, 0}, {run + len, 0}, {run + len, 1}, {run, 1}}, n);
        run += len;
    }
    // Top and bottom, uvs from the outline's own coordinates.
    const auto triangles = triangulate(outline);
    for (const float side : {0.0f, 1.0f}) {
        const Vec3 n = side > 0 ? Vec3::up() : -Vec3::up();
        std::vector<std::uint32_t> ids;
        for (const Vec2 p : outline)
            ids.push_back(w.vertex(base + Vec3{p.x, 0, p.y} + up * side, n, {p.x, p.y}));
        for (const auto& t : triangles)
            w.tri(ids[t[0]], ids[t[1]], ids[t[2]], n);
    }
}

void prism(Mesh& mesh, Vec3 centre, Vec3 size, const Place& place) {
    Writer w(mesh, place);
    const float hx = size.x / 2, hz = size.z / 2, hy = size.y / 2;
    const Vec3 l0 = centre + Vec3{-hx, -hy, -hz}, r0 = centre + Vec3{hx, -hy, -hz},
               t0 = centre + Vec3{0, hy, -hz};
    const Vec3 l1 = l0 + Vec3{0, 0, size.z}, r1 = r0 + Vec3{0, 0, size.z},
               t1 = t0 + Vec3{0, 0, size.z};
    w.face({l0, r0, t0}, {{0, 0}, {1, 0}, {0.5f, 1}}, {0, 0, -1});
    w.face({l1, r1, t1}, {{0, 0}, {1, 0}, {0.5f, 1}}, {0, 0, 1});
    // The slope rises size.y over a run of hx, and the normal is that direction turned a quarter.
    // For a size of 4 wide and 2 high the slope is (2, 2) and the normal lies along (-2, 2), 45
    // degrees up and outwards. The other slope mirrors it in x.
    w.face({l0, l1, t1, t0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Vec3{-size.y, hx, 0}.normalized());
    w.face({r0, r1, t1, t0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Vec3{size.y, hx, 0}.normalized());
    w.face({l0, r0, r1, l1}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, -1, 0});
}

void terrain(Mesh& mesh, Vec3 centre, Vec2 size, int cells_x, int cells_z,
             const HeightFunction& height, float uv_tile, const Place& place) {
    if (cells_x < 1 || cells_z < 1) return;
    Writer w(mesh, place);
    const float step_x = size.x / static_cast<float>(cells_x);
    const float step_z = size.y / static_cast<float>(cells_z);
    // Half the smaller step, so the slope is sampled between neighbouring grid points. At the
    // border the samples reach this far past the grid, so the height function has to give sensible
    // values there too.
    const float e = std::min(step_x, step_z) * 0.5f;
    // An empty function gives flat ground. The coordinates include `centre` but not the placement,
    // and centre.y is added to the result afterwards.
    auto h = [&](float x, float z) { return height ? height(x, z) : 0.0f; };
    std::vector<std::uint32_t> ids;
    for (int j = 0; j <= cells_z; ++j)
        for (int i = 0; i <= cells_x; ++i) {
            const float x = centre.x - size.x / 2 + step_x * static_cast<float>(i);
            const float z = centre.z - size.y / 2 + step_z * static_cast<float>(j);
            // The slope from the height function itself, so edges of grids
            // placed side by side shade alike.
            const Vec3 n =
                Vec3{h(x - e, z) - h(x + e, z), 2 * e, h(x, z - e) - h(x, z + e)}.normalized();
            ids.push_back(w.vertex({x, centre.y + h(x, z), z}, n, {x / uv_tile, z / uv_tile}));
        }
    const auto row = static_cast<std::size_t>(cells_x + 1);
    for (std::size_t j = 0; j < static_cast<std::size_t>(cells_z); ++j)
        for (std::size_t i = 0; i < static_cast<std::size_t>(cells_x); ++i) {
            // Vertices are stored row by row along x. With 10 cells in x a row has 11 vertices, so
            // cell i = 2, j = 1 starts at 13 and uses 13, 14, 25 and 24.
            const std::size_t a = j * row + i;
            w.quad(ids[a], ids[a + 1], ids[a + row + 1], ids[a + row], Vec3::up());
        }
}

void append(Mesh& mesh, const Mesh& part, const Place& place) {
    Writer w(mesh, place);
    std::vector<std::uint32_t> ids;
    ids.reserve(part.positions.size());
    for (std::size_t i = 0; i < part.positions.size(); ++i)
        ids.push_back(w.vertex(part.positions[i],
                               i < part.normals.size() ? part.normals[i] : Vec3::up(),
                               i < part.uvs.size() ? part.uvs[i] : Vec2{}));
    if (!part.colors.empty()) {
        // Index of the part's first vertex in the mesh. The colours vertex() wrote are overwritten
        // here with the product of part and placement colour; vertices beyond the end of the
        // part's colour list keep what they had, or white if the list is only now created.
        const std::size_t first = mesh.positions.size() - part.positions.size();
        mesh.colors.resize(mesh.positions.size(), Color::white());
        for (std::size_t i = 0; i < part.colors.size() && first + i < mesh.colors.size(); ++i)
            mesh.colors[first + i] =
                Color{part.colors[i].r * place.color.r, part.colors[i].g * place.color.g,
                      part.colors[i].b * place.color.b, part.colors[i].a * place.color.a};
    }
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const std::uint32_t a = part.indices[t], b = part.indices[t + 1], c = part.indices[t + 2];
        // A triangle that points past the part's vertices is left out before its positions are
        // read. Indices left over after the last full triple are ignored by the loop bound.
        if (a >= ids.size() || b >= ids.size() || c >= ids.size()) continue;
        // The part's own winding is kept: its face is its outside.
        const Vec3 face =
            (part.positions[b] - part.positions[a]).cross(part.positions[c] - part.positions[a]);
        // Passing the triangle's own face direction means that tri() keeps the order as it is,
        // except that it still reverses it for a mirroring placement.
        w.tri(ids[a], ids[b], ids[c], face);
    }
}

Bounds bounds(const Mesh& mesh) {
    if (mesh.positions.empty()) return {};
    // Starts from a real position; starting from zero would stretch the box to the origin for a
    // mesh that lies away from it.
    Bounds b{mesh.positions.front(), mesh.positions.front()};
    for (const Vec3 p : mesh.positions) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

namespace {

constexpr float pi = 3.14159265358979323846f;

void clear(Mesh& m) {
    m.positions.clear();
    m.normals.clear();
    m.uvs.clear();
    m.colors.clear();
    m.indices.clear();
    m.changed();
}

// Stores the point as given, without a placement, and keeps positions, normals and uvs the same
// length, which orient() needs to look up normals by index.
void add(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

void quad_indices(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Makes every triangle's front face the side its normals point to.
void orient(Mesh& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        const Vec3 face = (m.positions[b] - m.positions[a]).cross(m.positions[c] - m.positions[a]);
        // The sum of the three normals stands for the outside. In the unit quad, triangle 0 1 2
        // has its face along +z while the normals point to -z, so it becomes 0 2 1. Since the pass
        // covers the whole mesh, the callers start from an empty one.
        if (face.dot(m.normals[a] + m.normals[b] + m.normals[c]) < 0)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

void unit_cube(Mesh& m) {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3 n : normals) {
        // Two axes across the face.
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v = n.cross(u);
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const Vec3 c = n * 0.5f;
        add(m, c - u * 0.5f - v * 0.5f, n, {0, 0});
        add(m, c + u * 0.5f - v * 0.5f, n, {1, 0});
        add(m, c + u * 0.5f + v * 0.5f, n, {1, 1});
        add(m, c - u * 0.5f + v * 0.5f, n, {0, 1});
        quad_indices(m, base, base + 1, base + 2, base + 3);
    }
}

void unit_cylinder(Mesh& m, int slices) {
    for (int slice = 0; slice <= slices; ++slice) {
        const float phi = 2 * pi * static_cast<float>(slice) / static_cast<float>(slices);
        const Vec3 n{std::cos(phi), 0, std::sin(phi)};
        const float u = static_cast<float>(slice) / static_cast<float>(slices);
        add(m, {n.x * 0.5f, 1, n.z * 0.5f}, n, {u, 1});
        add(m, {n.x * 0.5f, -1, n.z * 0.5f}, n, {u, 0});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s) {
        // Side vertices come in pairs, top at even and bottom at odd indices, so the next slice is
        // 2 further on. The corners go top, next top, next bottom, bottom.
        const std::uint32_t a = s * 2;
        quad_indices(m, a, a + 2, a + 3, a + 1);
    }
    for (const float y : {1.0f, -1.0f}) {
        const Vec3 n{0, y, 0};
        // The caps repeat the rim with vertical normals, or the edge would shade as if it were
        // round. The rim follows its centre directly, so segment s uses centre + 1 + s and centre
        // + 2 + s.
        const auto centre = static_cast<std::uint32_t>(m.positions.size());
        add(m, {0, y, 0}, n, {0.5f, 0.5f});
        for (int slice = 0; slice <= slices; ++slice) {
            const float phi = 2 * pi * static_cast<float>(slice) / static_cast<float>(slices);
            add(m, {std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, n,
                {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s)
            m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
    }
}

void unit_plane(Mesh& m) {
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            add(m, {5.0f - static_cast<float>(x), 0, 5.0f - static_cast<float>(z)}, {0, 1, 0},
                {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    for (std::uint32_t z = 0; z < cells; ++z)
        for (std::uint32_t x = 0; x < cells; ++x) {
            // A row has cells + 1 = 11 vertices, so the cell's far corners are at a + 11 and a +
            // 12. Both axes count down from +5 to -5, which puts uv (0, 0) at the corner (5, 0,
            // 5).
            const std::uint32_t a = z * (cells + 1) + x;
            quad_indices(m, a, a + 1, a + cells + 2, a + cells + 1);
        }
}

void unit_quad(Mesh& m) {
    const Vec3 n{0, 0, -1};
    add(m, {-0.5f, -0.5f, 0}, n, {0, 0});
    add(m, {0.5f, -0.5f, 0}, n, {1, 0});
    add(m, {0.5f, 0.5f, 0}, n, {1, 1});
    add(m, {-0.5f, 0.5f, 0}, n, {0, 1});
    // The fixed indices 0 to 3 are right only because primitive() empties the mesh first.
    quad_indices(m, 0, 1, 2, 3);
}

} // namespace

// Rings of latitude from the top down.
void rounded(Mesh& m, float radius, float straight, int slices, int stacks) {
    clear(m);
    // There are stacks + 2 rings because the middle one is written twice, once for each cap. With
    // 16 stacks, rings 8 and 9 both have r = 8. An even number of stacks puts this double ring on
    // the equator, as both built-in uses do.
    const int half = stacks / 2;
    for (int ring = 0; ring <= stacks + 1; ++ring) {
        // Rings 0..half are the upper cap, half+1..stacks+1 the lower one.
        const bool upper = ring <= half;
        const int r = upper ? ring : ring - 1;
        const float theta = pi * static_cast<float>(r) / static_cast<float>(stacks);
        // The caps move apart by half the straight part each. For the capsule, radius 0.5 and
        // straight 1 put the middle rings at y = 0.5 and -0.5 and the poles at 1 and -1.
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
    // Quads between neighbouring rings; the degenerate triangles at the poles
    // and in a sphere's seam ring are left out.
    auto keep = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vec3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
        // A small limit is used instead of zero because the sine at the lower pole is not exactly
        // 0 in floats, which leaves slivers there. The limit is absolute, so it suits shapes of
        // about the built-in sizes.
        if ((pb - pa).cross(pc - pa).sqr_length() > 1e-12f)
            m.indices.insert(m.indices.end(), {a, b, c});
    };
    for (std::uint32_t ring = 0; ring < static_cast<std::uint32_t>(stacks + 1); ++ring)
        for (std::uint32_t slice = 0; slice < static_cast<std::uint32_t>(slices); ++slice) {
            const std::uint32_t a = ring * row + slice;
            keep(a, a + 1, a + row + 1);
            keep(a, a + row + 1, a + row);
        }
    orient(m);
}

void primitive(Mesh& mesh, DrawShape shape) {
    switch (shape) {
    case DrawShape::cube:
        clear(mesh);
        unit_cube(mesh);
        break;
    case DrawShape::sphere:
        // About 350 triangles: round enough at any size the scenes use.
        rounded(mesh, 0.5f, 0, 16, 12);
        // rounded() has already emptied the mesh and oriented its triangles, so this case and the
        // capsule leave before the shared orient() at the end.
        return;
    case DrawShape::capsule:
        rounded(mesh, 0.5f, 1, 24, 16);
        return;
    case DrawShape::cylinder:
        clear(mesh);
        unit_cylinder(mesh, 24);
        break;
    case DrawShape::plane:
        clear(mesh);
        unit_plane(mesh);
        break;
    case DrawShape::quad:
        clear(mesh);
        unit_quad(mesh);
        break;
    case DrawShape::mesh:
        clear(mesh);
        return;
    }
    orient(mesh);
}

} // namespace furrow::mesh
