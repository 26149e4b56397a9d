#pragma once

// Arithmetic of 3-vectors (std::array<double, 3>): sum, difference, scaling,
// dot and cross products, norm and rotation about an axis. Every operation
// works component by component in the order x, y, z, and an expression of
// several operations is evaluated left to right as written, so the callers'
// results are reproducible to the bit.
//
// The operators live in MathLib, which argument-dependent lookup does not
// search for std::array operands: code outside MathLib names them with
// using-declarations (or `using namespace MathLib::VectorOperators`).

#include "geometry/Point3d.h"

#include <array>
#include <cmath>

namespace MathLib
{
using Vector3 = std::array<double, 3>;

inline namespace VectorOperators
{
inline Vector3 operator+(Vector3 const& a, Vector3 const& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vector3 operator-(Vector3 const& a, Vector3 const& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vector3 operator*(Vector3 const& a, double s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}
inline Vector3 operator/(Vector3 const& a, double s)
{
    return {a[0] / s, a[1] / s, a[2] / s};
}
} // namespace VectorOperators

/// The vector from b to a.
inline Vector3 operator-(Point3d const& a, Point3d const& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

inline double dot(Vector3 const& u, Vector3 const& v)
{
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}
inline Vector3 cross(Vector3 const& u, Vector3 const& v)
{
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
inline double sqrNorm(Vector3 const& u)
{
    return dot(u, u);
}
inline double norm(Vector3 const& u)
{
    return std::sqrt(dot(u, u));
}

/// Rodrigues' rotation formula added to an origin:
///   origin + v cos(angle) + (k x v) sin(angle) + k (k . v) (1 - cos(angle)),
/// with k a unit axis, the four terms summed left to right. A point p turned
/// about the axis through a is rodrigues(a, p - a, k, angle).
inline Vector3 rodrigues(Vector3 const& origin, Vector3 const& v, Vector3 const& k, double angle)
{
    double const c = std::cos(angle);
    return origin + v * c + cross(k, v) * std::sin(angle) + k * dot(k, v) * (1.0 - c);
}

/// v turned by angle about the unit axis k (Rodrigues' formula), summed as
/// (v cos + (k x v) sin) + k (k . v)(1 - cos). It is rodrigues() with the
/// origin -0, which every sum leaves unchanged to the bit (x + -0 is x for
/// every x, +0 and -0 included).
inline Vector3 rotate(Vector3 const& v, Vector3 const& k, double angle)
{
    return rodrigues({-0.0, -0.0, -0.0}, v, k, angle);
}
} // namespace MathLib
