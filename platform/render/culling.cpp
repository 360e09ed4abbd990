/*
 * Finds boxes around drawn things, tests them against a view's clip planes, and builds the matrix
 * for the shadow map. A box starts in object space from shape_bounds or mesh_bounds, goes to world
 * space through transformed, and can then be given to Frustum::intersects. For shadows,
 * shadow_light_of picks the light that shadow_matrix needs along with the pass.
 */
#include "platform/render/culling.h"

#include <algorithm>
#include <cmath>

namespace furrow {

Aabb shape_bounds(DrawShape shape) {
    switch (shape) {
    case DrawShape::cube:
    case DrawShape::sphere:
        return {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    case DrawShape::capsule:
    case DrawShape::cylinder:
        return {{-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}};
    case DrawShape::plane:
        return {{-5, 0, -5}, {5, 0, 5}};
    case DrawShape::quad:
        return {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}};
    case DrawShape::mesh:
        break;
    }
    // A mesh has no fixed size, so it gets the default empty box here; mesh_bounds gives the real
    // one.
    return {};
}

Aabb mesh_bounds(const Mesh& mesh) {
    // The flag is needed because both versions start at 0, so a new mesh would otherwise seem
    // measured already. Positions edited without a call to changed() keep the old box.
    if (mesh.bounds_version_ == mesh.version && mesh.bounds_kept_)
        return {mesh.bounds_min_, mesh.bounds_max_};
    Aabb box;
    if (!mesh.positions.empty()) {
        box.min = box.max = mesh.positions.front();
        for (const Vec3& p : mesh.positions) {
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y),
                       std::min(box.min.z, p.z)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y),
                       std::max(box.max.z, p.z)};
        }
    }
    mesh.bounds_min_ = box.min;
    mesh.bounds_max_ = box.max;
    mesh.bounds_version_ = mesh.version;
    mesh.bounds_kept_ = true;
    return box;
}

Aabb transformed(const Aabb& box, const Mat4& m) {
    // An empty box can have negative half extents, which the sums below could mix into a box that
    // seems to hold something.
    if (box.empty()) return box;
    // Centre and half extents: the new half extent along an axis is the sum
    // of the absolute matrix row times the old half extents.
    const Vec3 c = (box.min + box.max) * 0.5f;
    const Vec3 e = (box.max - box.min) * 0.5f;
    Vec3 nc, ne;
    float* outc = &nc.x;
    float* oute = &ne.x;
    for (int r = 0; r < 3; ++r) {
        outc[r] = m.at(r, 0) * c.x + m.at(r, 1) * c.y + m.at(r, 2) * c.z + m.at(r, 3);
        // A unit cube turned 45 degrees about y gets 0.707 * 0.5 + 0.707 * 0.5 = 0.707 along x and
        // z.
        oute[r] =
            std::fabs(m.at(r, 0)) * e.x + std::fabs(m.at(r, 1)) * e.y + std::fabs(m.at(r, 2)) * e.z;
    }
    return {nc - ne, nc + ne};
}

Frustum::Frustum(const Mat4& vp) : all_(false) {
    const Vec4 r0 = vp.row(0), r1 = vp.row(1), r2 = vp.row(2), r3 = vp.row(3);
    auto add = [](Vec4 a, Vec4 b, float s) {
        return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
    };
    // Clip space keeps x >= -w, which is (r3 + r0) · p >= 0, and x <= w, which is (r3 - r0) · p >=
    // 0; y and z likewise. The planes are not normalised, as intersects() reads only the sign.
    planes_ = {add(r3, r0, 1),  add(r3, r0, -1), add(r3, r1, 1),
               add(r3, r1, -1), add(r3, r2, 1),  add(r3, r2, -1)};
}

bool Frustum::intersects(const Aabb& box) const {
    if (all_) return true;
    if (box.empty()) return false;
    for (const Vec4& p : planes_) {
        // The box's corner furthest along the plane's normal.
        const float x = p.x >= 0 ? box.max.x : box.min.x;
        const float y = p.y >= 0 ? box.max.y : box.min.y;
        const float z = p.z >= 0 ? box.max.z : box.min.z;
        // If even this corner is behind the plane, the whole box is; one that just touches it
        // stays.
        if (p.x * x + p.y * y + p.z * z + p.w < 0) return false;
    }
    return true;
}

namespace {

Mat4 look_along(Vec3 eye, Vec3 direction) {
    // A view looks down its own -z, so the z axis points against the direction.
    const Vec3 z = -direction.normalized();
    // Close to vertical, the usual up would be almost parallel to z and their cross product almost
    // zero.
    const Vec3 up = std::fabs(z.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 x = up.cross(z).normalized();
    const Vec3 y = z.cross(x);
    Mat4 v = Mat4::identity();
    const Vec3 axes[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        v.at(r, 0) = axes[r].x;
        v.at(r, 1) = axes[r].y;
        v.at(r, 2) = axes[r].z;
        v.at(r, 3) = -axes[r].dot(eye);
    }
    return v;
}

} // namespace

Mat4 shadow_matrix(const CameraPass& pass, const DrawLight& light) {
    // The view's third row is the camera's backward axis in world space.
    const Vec3 forward =
        Vec3{-pass.view.at(2, 0), -pass.view.at(2, 1), -pass.view.at(2, 2)}.normalized();
    // With a far clip of 1000 this is min(500, 24) = 24 metres ahead; a far clip of 30 brings it
    // down to 15.
    const float reach = std::min(pass.far_clip * 0.5f, shadow_half_extent * 0.6f);
    const Vec3 centre = pass.eye + forward * reach;
    const Vec3 dir = light.direction.normalized();
    Mat4 view = look_along(centre - dir * 150.0f, dir);
    const float texel = 2 * shadow_half_extent / static_cast<float>(shadow_map_size);
    // A texel is 80 / 2048 = 0.0390625 metres, so an offset of 1.0 (25.6 texels) becomes 26
    // texels, 1.015625. Depth needs no snapping.
    view.at(0, 3) = std::round(view.at(0, 3) / texel) * texel;
    view.at(1, 3) = std::round(view.at(1, 3) / texel) * texel;
    return Mat4::orthographic(shadow_half_extent, 1, 1, 300) * view;
}

const DrawLight* shadow_light_of(const DrawList& list, const CameraPass& pass) {
    // Reflections and other texture passes stay cheap: no shadow map.
    if (pass.target || !pass.shadows) return nullptr;
    // Cut to the list's length, so a range reaching past its end reads no missing light.
    const std::size_t end =
        std::min<std::size_t>(pass.first_light + pass.light_count, list.lights.size());
    for (std::size_t i = pass.first_light; i < end; ++i)
        if (list.lights[i].type == DrawLightType::directional && list.lights[i].shadows)
            return &list.lights[i];
    return nullptr;
}

} // namespace furrow
