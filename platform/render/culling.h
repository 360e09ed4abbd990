// What a camera can see: world bounds of what is drawn, the six planes of a
// view and the sun's shadow volume, so a pass records only what it shows.
#pragma once

#include "platform/core/math.h"
#include "platform/render/draw_list.h"

#include <array>

namespace furrow {

// An axis-aligned box; min above max on any axis means it holds nothing.
struct Aabb {
    Vec3 min{1, 1, 1}, max{-1, -1, -1};
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

// A primitive shape's bounds in its own space (the sizes scene data expects).
Aabb shape_bounds(DrawShape shape);
// A mesh's bounds in its own space, worked out again only after it changed.
Aabb mesh_bounds(const Mesh& mesh);
// The box around `box` carried through `m` (an affine object-to-world matrix).
Aabb transformed(const Aabb& box, const Mat4& m);

// The region a view-projection matrix keeps: -w <= x, y, z <= w in clip space.
class Frustum {
public:
    Frustum() = default; // keeps everything
    explicit Frustum(const Mat4& view_projection);
    // False only when the box lies wholly outside one plane (a box near a
    // corner may pass: conservative).
    bool intersects(const Aabb& box) const;

private:
    std::array<Vec4, 6> planes_{}; // a x + b y + c z + d >= 0 inside
    bool all_ = true;
};

// The sun's view and projection for a camera pass's shadow map: a square in
// front of the camera, moved in whole texels so shadow edges do not crawl.
inline constexpr int shadow_map_size = 2048;    // texels a side
inline constexpr float shadow_half_extent = 40; // metres either side of its centre
Mat4 shadow_matrix(const CameraPass& pass, const DrawLight& light);

// The pass's first directional light that casts shadows, or null.
const DrawLight* shadow_light_of(const DrawList& list, const CameraPass& pass);

} // namespace furrow
