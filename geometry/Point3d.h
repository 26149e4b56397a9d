#pragma once

#include <array>
#include <cstddef>

namespace MathLib
{
/// A point in space given by its three Cartesian coordinates.
class Point3d
{
public:
    /// The origin (0, 0, 0).
    Point3d() = default;
    explicit Point3d(std::array<double, 3> const& x) : x_(x) {}

    Point3d(Point3d const&) = default;
    Point3d& operator=(Point3d const&) = default;
    ~Point3d() = default;

    /// Coordinate 0 (x), 1 (y) or 2 (z); no range check.
    double operator[](std::size_t i) const { return x_[i]; }
    double& operator[](std::size_t i) { return x_[i]; }

    double const* data() const { return x_.data(); }
    double* data() { return x_.data(); }

    std::array<double, 3> const& asArray() const { return x_; }

protected:
    std::array<double, 3> x_{0.0, 0.0, 0.0};
};

/// Squared Euclidean distance of two points.
inline double sqrDist(Point3d const& a, Point3d const& b)
{
    double const dx = a[0] - b[0];
    double const dy = a[1] - b[1];
    double const dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}
} // namespace MathLib
