/*
 * Does the interpolation, rotation and matrix arithmetic behind the engine's value types.
 * Rotations are built from an axis and angle, from Euler degrees or from a direction, and
 * Mat4::trs turns one into the columns of a transform. Quat::normalized, Quat::look_rotation and
 * Mat4::inverse fall back to the identity when their input is too close to degenerate.
 */
#include "platform/core/math.h"

#include <algorithm>

namespace furrow {

float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
float move_towards(float current, float target, float max_delta) {
    // Returning the target itself once it is within reach prevents overshoot: from 0 to 10 with
    // max_delta 3 the values are 3, 6, 9, 10.
    if (std::fabs(target - current) <= max_delta) return target;
    return current + std::copysign(max_delta, target - current);
}

Quat Quat::axis_angle(Vec3 axis, float degrees) {
    const Vec3 n = axis.normalized();
    // A unit quaternion acts on a vector from both sides, so it stores half the angle: 90 degrees
    // about y gives (0, 0.707, 0, 0.707).
    const float half = degrees * deg_to_rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(Vec3 d) {
    // Z first, then X, then Y: q = qy * qx * qz.
    return axis_angle({0, 1, 0}, d.y) * axis_angle({1, 0, 0}, d.x) * axis_angle({0, 0, 1}, d.z);
}

static float wrap_degrees(float a) {
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign of its input, so -90 is still -90 here and becomes 270.
    if (a < 0) a += 360.0f;
    // Rounding can leave a zero angle just under a full turn; that reads as 0, not 359.99999.
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
}

Vec3 Quat::euler_angles() const {
    // Inverse of euler(): rotation matrix R = Ry * Rx * Rz.
    const Quat q = normalized();
    const float m12 = 2 * (q.y * q.z - q.w * q.x); // row 1, col 2
    // Rounding can push the sine just past 1, where asin would give NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // 0.9999 is the sine of about 89.2 degrees. Beyond it the atan2 arguments below shrink towards
    // zero, and yaw and roll turn about nearly the same axis, so only their combination can be
    // recovered.
    if (std::fabs(sx) < 0.9999f) {
        const float m02 = 2 * (q.x * q.z + q.w * q.y);
        const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        const float m10 = 2 * (q.x * q.y + q.w * q.z);
        const float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        const float m20 = 2 * (q.x * q.z - q.w * q.y);
        const float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {wrap_degrees(ex * rad_to_deg), wrap_degrees(ey * rad_to_deg),
            wrap_degrees(ez * rad_to_deg)};
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// For a unit quaternion this equals q * v * inverse(q), at the cost of two cross products instead
// of two quaternion products.
Vec3 Quat::operator*(Vec3 v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = u.cross(v) * 2.0f;
    return v + t * w + u.cross(t);
}

Quat Quat::normalized() const {
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-8f) return identity();
    return {x / l, y / l, z / l, w / l};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
    const Vec3 f = forward.normalized();
    if (f.sqr_length() < 1e-8f) return identity();
    Vec3 r = up.cross(f).normalized();
    // Forward lies along up, so their cross product vanishes and gives no right axis. With the
    // default up, x is perpendicular to both.
    if (r.sqr_length() < 1e-8f) r = Vec3{1, 0, 0};
    const Vec3 u = f.cross(r);
    // Rotation matrix with columns r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times one component, so it picks one that cannot be near zero. A
    // positive trace means w is above 0.5; otherwise the largest diagonal entry selects x, y or z.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // b and -b are the same rotation; flipping the sign makes the blend take the shorter way
    // round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) is close to 0 and a poor divisor, so blend linearly
    // and restore the unit length.
    if (d > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .normalized();
    }
    const float theta = std::acos(d);
    const float sa = std::sin((1 - t) * theta) / std::sin(theta);
    const float sb = std::sin(t * theta) / std::sin(theta);
    return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

float angle_between(Quat a, Quat b) {
    // The absolute value treats q and -q as one rotation, which keeps the result within 0 to 180
    // degrees. The min below guards acos against a product rounded past 1.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) * rad_to_deg;
}

Mat4 Mat4::identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

Mat4 Mat4::trs(Vec3 p, Quat q, Vec3 s) {
    Mat4 r = identity();
    // Each column is a scaled axis after rotation, so a point is scaled first, then rotated, then
    // moved.
    const Vec3 cx = q * Vec3{s.x, 0, 0};
    const Vec3 cy = q * Vec3{0, s.y, 0};
    const Vec3 cz = q * Vec3{0, 0, s.z};
    r.m[0] = {cx.x, cx.y, cx.z, 0};
    r.m[1] = {cy.x, cy.y, cy.z, 0};
    r.m[2] = {cz.x, cz.y, cz.z, 0};
    r.m[3] = {p.x, p.y, p.z, 1};
    return r;
}

Mat4 Mat4::perspective(float fov, float aspect, float n, float f) {
    // Right-handed view space looking down -z, depth mapped to [-1, 1].
    Mat4 r;
    const float t = 1.0f / std::tan(fov * deg_to_rad * 0.5f);
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    // With n = 1 and f = 3 these two cells are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3
    // gives 3 / 3 = 1. The divisor is w = -z, from the last row.
    r.at(2, 2) = -(f + n) / (f - n);
    r.at(2, 3) = -2.0f * f * n / (f - n);
    r.at(3, 2) = -1;
    return r;
}

Mat4 Mat4::orthographic(float half_height, float aspect, float n, float f) {
    Mat4 r = identity();
    r.at(0, 0) = 1.0f / (half_height * aspect);
    r.at(1, 1) = 1.0f / half_height;
    r.at(2, 2) = -2.0f / (f - n);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += at(row, k) * o.at(k, col);
            r.at(row, col) = s;
        }
    return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
    return {row(0).dot(v), row(1).dot(v), row(2).dot(v), row(3).dot(v)};
}

Vec3 Mat4::multiply_point(Vec3 p) const {
    const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    // A w of almost zero would blow the result up, so such a point is left undivided.
    const float w = std::fabs(r.w) > 1e-12f ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}

Vec3 Mat4::multiply_vector(Vec3 v) const {
    // With w = 0 the translation column contributes nothing.
    const Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

Mat4 Mat4::transposed() const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.at(i, j) = at(j, i);
    return r;
}

Mat4 Mat4::inverse() const {
    // Gauss-Jordan with partial pivoting; a singular matrix gives the identity.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = at(i, j);
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12) return identity();
        if (pivot != c)
            for (int j = 0; j < 8; ++j)
                std::swap(a[c][j], a[pivot][j]);
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.at(i, j) = static_cast<float>(a[i][j + 4]);
    return r;
}

} // namespace furrow
