// Vectors, quaternions, matrices and colours: the engine's value types.
#pragma once

#include <array>
#include <cmath>

namespace furrow {

inline constexpr float deg_to_rad = 3.14159265358979323846f / 180.0f;
inline constexpr float rad_to_deg = 180.0f / 3.14159265358979323846f;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Compares exactly, component by component, so results that differ only by rounding are
    // unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr float dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    // Order matters: right cross up gives forward, and swapping the two negates the result.
    constexpr Vec3 cross(Vec3 o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    float length() const { return std::sqrt(dot(*this)); }
    // Spares the square root, but a limit must then be squared too: 1e-8 here stands for a length
    // of 1e-4.
    constexpr float sqr_length() const { return dot(*this); }
    // A vector of length 1e-5 or less gives zero instead of a wild direction, so a caller that
    // needs a direction must check for it, as Quat::look_rotation does.
    Vec3 normalized() const {
        const float l = length();
        return l > 1e-5f ? *this / l : Vec3{};
    }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    // Forward is +z, whereas the view space of Mat4::perspective looks down -z.
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};
inline constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
float distance(Vec3 a, Vec3 b);
// t is held to [0, 1], so the result does not run past either end: t = 1.5 gives b.
Vec3 lerp(Vec3 a, Vec3 b, float t);

struct Vec4 {
    // w starts at 0, which a matrix treats as a direction; a position needs w = 1.
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vec4&) const = default;
    constexpr float dot(Vec4 o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

// Unit quaternion. Euler angles are in degrees and apply Z, then X, then Y
// (roll, pitch, yaw), the order scene data is written in.
struct Quat {
    // The default w of 1 makes a fresh Quat the identity, not an invalid all-zero one.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    // Stores the numbers as given; call normalized() when they may not have unit length.
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat identity() { return {}; }
    static Quat euler(Vec3 degrees);
    static Quat axis_angle(Vec3 axis, float degrees);
    static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());
    // Gives back the same rotation, not always the same numbers, because pitch comes from asin:
    // euler({100, 0, 0}) reads back as about (80, 180, 180).
    Vec3 euler_angles() const; // degrees, each in [0, 360)
    // a * b rotates by b first, then by a.
    Quat operator*(const Quat& o) const;
    Vec3 operator*(Vec3 v) const; // rotates v
    // Flipping the vector part inverts the rotation only at unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    // q and -q compare unequal although they turn a vector the same way; angle_between sees no
    // difference.
    constexpr bool operator==(const Quat&) const = default;
};
Quat slerp(Quat a, Quat b, float t);
float angle_between(Quat a, Quat b); // degrees

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Alpha is scaled along with the rest: white() * 0.5f is half transparent. Nothing is clamped
    // here or in the sum.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
};

// Column-major 4x4 matrix: m[column][row], column vectors.
struct Mat4 {
    // Starts as all zeros, not the identity; Mat4::perspective relies on that, setting just five
    // cells.
    std::array<std::array<float, 4>, 4> m{};
    static Mat4 identity();
    static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
    static Mat4 perspective(float fov_degrees, float aspect, float near, float far);
    static Mat4 orthographic(float half_height, float aspect, float near, float far);
    // Swaps the indices to suit the storage: at(0, 3), the x translation, is m[3][0].
    float& at(int row, int col) { return m[col][row]; }
    float at(int row, int col) const { return m[col][row]; }
    // a * b applies b to a vector first, then a.
    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(Vec4 v) const;
    Vec3 multiply_point(Vec3 p) const;  // with the projective divide
    Vec3 multiply_vector(Vec3 v) const; // rotation and scale only
    Mat4 inverse() const;
    Mat4 transposed() const;
    Vec4 row(int r) const { return {at(r, 0), at(r, 1), at(r, 2), at(r, 3)}; }
    bool operator==(const Mat4&) const = default;
};

float clamp01(float v);
float lerp(float a, float b, float t);
// max_delta is a distance, zero or more; the direction comes from the target.
float move_towards(float current, float target, float max_delta);

} // namespace furrow
