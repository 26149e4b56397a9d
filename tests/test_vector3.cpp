#include "geometry/Vector3.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

using MathLib::Vector3;
using namespace MathLib::VectorOperators;

namespace
{
/// Equal to the bit: tells -0 from +0 and compares NaNs by their payload.
::testing::AssertionResult sameBits(Vector3 const& got, Vector3 const& want)
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::bit_cast<std::uint64_t>(got[i]) != std::bit_cast<std::uint64_t>(want[i]))
        {
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << got[i] << " instead of " << want[i];
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(Vector3, ComponentOperations)
{
    Vector3 const a{1.0, -2.0, 3.0};
    Vector3 const b{0.5, 4.0, -1.0};
    EXPECT_TRUE(sameBits(a + b, {1.5, 2.0, 2.0}));
    EXPECT_TRUE(sameBits(a - b, {0.5, -6.0, 4.0}));
    EXPECT_TRUE(sameBits(a * 2.0, {2.0, -4.0, 6.0}));
    EXPECT_TRUE(sameBits(a / 4.0, {0.25, -0.5, 0.75}));
    EXPECT_EQ(MathLib::dot(a, b), 0.5 - 8.0 - 3.0);
    EXPECT_TRUE(sameBits(MathLib::cross(a, b), {2.0 - 12.0, 1.5 + 1.0, 4.0 + 1.0}));
    EXPECT_TRUE(sameBits(MathLib::cross(Vector3{1, 0, 0}, Vector3{0, 1, 0}), {0, 0, 1}));
    EXPECT_EQ(MathLib::sqrNorm(a), 14.0);
    EXPECT_EQ(MathLib::norm(Vector3{3.0, 4.0, 12.0}), 13.0);
    MathLib::Point3d const p({1.0, 2.0, 3.0});
    MathLib::Point3d const q({0.5, 0.5, 0.5});
    EXPECT_TRUE(sameBits(p - q, {0.5, 1.5, 2.5}));
}

TEST(Vector3, RotationsTurnAboutTheAxis)
{
    double const quarter = std::numbers::pi / 2;
    Vector3 const z{0, 0, 1};
    struct Case
    {
        Vector3 origin, v, axis;
        double angle;
        Vector3 expected;
    };
    std::vector<Case> const cases = {
        {{0, 0, 0}, {1, 0, 0}, z, quarter, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, z, -quarter, {0, -1, 0}},
        {{0, 0, 0}, {0, 0, 2}, z, 1.234, {0, 0, 2}}, // on the axis: unmoved
        {{5, 0, 0}, {1, 0, 0}, z, quarter, {5, 1, 0}},
        {{1, 2, 3}, {0, 1, 0}, {1, 0, 0}, std::numbers::pi, {1, 1, 3}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0, {1, 0, 0}},
    };
    for (auto const& c : cases)
    {
        auto const turned = MathLib::rodrigues(c.origin, c.v, c.axis, c.angle);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(turned[i], c.expected[i], 1e-15) << c.angle << " component " << i;
        auto const about_zero = MathLib::rotate(c.v, c.axis, c.angle);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(about_zero[i], c.expected[i] - c.origin[i], 1e-15);
    }
}

// Generated nodes and placed instances are compared to the bit by the golden
// outputs; they depend on the order in which the rotation sums its terms.
// Instance placement adds each term to the origin in turn,
//   ((a + v cos) + (k x v) sin) + k (k . v)(1 - cos),
// the node generators turn a vector and add it afterwards,
//   (v cos + (k x v) sin) + k (k . v)(1 - cos).
// Both are checked here against the formula written out per component, over
// values where the two orders round differently, and on signed zeros.
TEST(Vector3, RotationsKeepTheirSummationOrder)
{
    auto const placed = [](Vector3 const& a, Vector3 const& v, Vector3 const& k, double angle)
    {
        double const c = std::cos(angle);
        double const s = std::sin(angle);
        double const x[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                             k[0] * v[1] - k[1] * v[0]};
        double const d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        return Vector3{a[0] + v[0] * c + x[0] * s + k[0] * d * (1 - c),
                       a[1] + v[1] * c + x[1] * s + k[1] * d * (1 - c),
                       a[2] + v[2] * c + x[2] * s + k[2] * d * (1 - c)};
    };
    auto const turned = [](Vector3 const& v, Vector3 const& k, double angle)
    {
        double const c = std::cos(angle);
        double const s = std::sin(angle);
        double const x[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                             k[0] * v[1] - k[1] * v[0]};
        double const d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        return Vector3{(v[0] * c + x[0] * s) + k[0] * d * (1 - c),
                       (v[1] * c + x[1] * s) + k[1] * d * (1 - c),
                       (v[2] * c + x[2] * s) + k[2] * d * (1 - c)};
    };

    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> coordinate(-1e3, 1e3);
    std::uniform_real_distribution<double> angle(-20.0, 20.0);
    auto const vector = [&] {
        return Vector3{coordinate(random), coordinate(random), coordinate(random)};
    };
    int orders_differ = 0;
    for (int n = 0; n < 2000; ++n)
    {
        Vector3 const a = vector();
        Vector3 const v = vector();
        Vector3 const axis = vector();
        Vector3 const k = axis / MathLib::norm(axis);
        double const theta = angle(random);
        ASSERT_TRUE(sameBits(MathLib::rodrigues(a, v, k, theta), placed(a, v, k, theta))) << n;
        ASSERT_TRUE(sameBits(MathLib::rotate(v, k, theta), turned(v, k, theta))) << n;
        orders_differ += !sameBits(a + MathLib::rotate(v, k, theta), placed(a, v, k, theta));
    }
    // The two orders are not interchangeable: the check above means something.
    EXPECT_GT(orders_differ, 0);

    // Signed zeros come out as the written-out sums give them.
    Vector3 const z{0, 0, 1};
    for (Vector3 const& v : {Vector3{0.0, -0.0, 0.0}, Vector3{-0.0, -0.0, -0.0},
                             Vector3{0.0, 0.0, -0.0}, Vector3{-0.0, 1.0, -0.0}})
    {
        for (double const theta : {0.0, -0.0, 1.0, std::numbers::pi})
        {
            EXPECT_TRUE(sameBits(MathLib::rotate(v, z, theta), turned(v, z, theta)));
            EXPECT_TRUE(sameBits(MathLib::rodrigues(v, v, z, theta), placed(v, v, z, theta)));
        }
    }
}
