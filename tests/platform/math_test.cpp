// Rotations: Euler degrees and quaternions agree, in the order scene data uses.
#include "platform/core/math.h"

#include <gtest/gtest.h>

namespace furrow {
namespace {

void expect_near(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerRoundTrip) {
    // Angles are compared as plain numbers, so the cases use the form euler_angles gives back:
    // 350, not -10. Pitch stays clear of 90, where yaw and roll can't be told apart.
    const Vec3 cases[] = {{0, 0, 0},    {0, 90, 0},     {30, 45, 60},
                          {350, 10, 5}, {10, 200, 300}, {0, 0, 180}};
    for (Vec3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        expect_near(Quat::euler(e).euler_angles(), e);
    }
}

TEST(MathTest, YawTurnsForwardTowardsRight) {
    expect_near(Quat::euler({0, 90, 0}) * Vec3::forward(), Vec3::right());
    expect_near(Quat::euler({90, 0, 0}) * Vec3::forward(), -Vec3::up());
    // Roll first, then pitch, then yaw.
    const Quat q = Quat::euler({90, 90, 0});
    // Pitch takes forward to down, and yaw leaves down alone. Yaw first would have given right
    // instead.
    expect_near(q * Vec3::forward(), -Vec3::up());
    // Pitch takes up to forward, then yaw takes forward to right.
    expect_near(q * Vec3::up(), Vec3::right());
}

TEST(MathTest, LookRotationFacesTarget) {
    const Vec3 dir = Vec3{1, 0, 1}.normalized();
    expect_near(Quat::look_rotation(dir) * Vec3::forward(), dir);
    EXPECT_NEAR(Quat::look_rotation(dir).euler_angles().y, 45, 1e-3);
}

TEST(MathTest, MatrixInverseAndPoints) {
    const Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler({10, 20, 30}), {2, 2, 2});
    const Vec3 p{4, -1, 7};
    expect_near(m.inverse().multiply_point(m.multiply_point(p)), p);
    const Mat4 proj = Mat4::perspective(60, 1.5f, 0.3f, 1000);
    // A perspective matrix changes w, so the point comes back only if multiply_point divides by w
    // in both directions.
    expect_near(proj.inverse().multiply_point(proj.multiply_point({1, 1, -5})), {1, 1, -5});
}

} // namespace
} // namespace furrow
