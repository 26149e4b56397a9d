/*
 * Measures triangles and tetrahedra and answers point-in-shape, coplanarity and line-side
 * questions from cross products and determinants in plain double arithmetic. orientation3d
 * underlies both the volume and the tetrahedron test, while isPointInTriangle only picks one of
 * two triangle tests. Tolerances differ in unit: the triangle tests take eps as a squared length,
 * the tetrahedron test as a determinant value, and float_eps is a pure ratio.
 */
#include "geometry/GeometricBasics.h"

#include "BaseLib/Logging.h"

#include <algorithm>
#include <cmath>

namespace MathLib
{
namespace
{
// 2^-23 and 2^-52.
constexpr double float_eps = 1.1920928955078125e-07;
constexpr double double_eps = 2.220446049250313e-16;
} // namespace

double orientation3d(Point3d const& a, Point3d const& b, Point3d const& c, Point3d const& d)
{
    return dot(cross(b - a, c - a), d - a);
}

double calcTetrahedronVolume(Point3d const& a, Point3d const& b, Point3d const& c, Point3d const& d)
{
    return std::abs(orientation3d(a, b, c, d)) / 6.0;
}

double calcTriangleArea(Point3d const& a, Point3d const& b, Point3d const& c)
{
    return 0.5 * std::sqrt(sqrNorm(cross(b - a, c - a)));
}

bool isPointInTriangle(Point3d const& p, Point3d const& a, Point3d const& b, Point3d const& c,
                       double eps, int algorithm)
{
    switch (algorithm)
    {
    case TriangleTest::GAUSS:
        return gaussPointInTriangle(p, a, b, c, eps);
    case TriangleTest::BARYCENTRIC:
        return barycentricPointInTriangle(p, a, b, c, eps);
    default:
        ZEB_ERR("Selected algorithm for point in triangle testing not found, "
                "falling back on default.");
    }
    return gaussPointInTriangle(p, a, b, c, eps);
}

bool gaussPointInTriangle(Point3d const& p, Point3d const& a, Point3d const& b, Point3d const& c,
                          double eps)
{
    Vector3 const u = b - a;
    Vector3 const v = c - a;
    Vector3 const w = p - a;
    // Normal equations of w = s u + t v.
    double const uu = dot(u, u);
    double const uv = dot(u, v);
    double const vv = dot(v, v);
    double const wu = dot(w, u);
    double const wv = dot(w, v);
    double const det = uu * vv - uv * uv;
    // Cramer's rule. With a = (0,0,0), b = (2,0,0), c = (0,2,0) and p = (0.5,0.5,1), det = 16 and
    // s = t = 4 / 16 = 0.25, so q = (0.5,0.5,0) and the squared distance is 1.
    double const s = (wu * vv - wv * uv) / det;
    double const t = (uu * wv - uv * wu) / det;
    // NaN from a degenerate triangle fails every comparison below.
    if (!(s >= -float_eps && s <= 1 + float_eps && t >= -float_eps && t <= 1 + float_eps &&
          s + t <= 1 + float_eps))
    {
        return false;
    }
    Point3d const q(
        {a[0] + s * u[0] + t * v[0], a[1] + s * u[1] + t * v[1], a[2] + s * u[2] + t * v[2]});
    return sqrDist(p, q) <= eps;
}

bool barycentricPointInTriangle(Point3d const& p, Point3d const& a, Point3d const& b,
                                Point3d const& c, double eps)
{
    // Distance of p from the plane of the triangle.
    Vector3 const n = cross(b - a, c - a);
    double const n2 = sqrNorm(n);
    if (n2 == 0)
    {
        return false;
    }
    double const d = dot(n, p - a);
    // d carries the factor |n|, so d * d / n2 is the squared distance, without a root.
    if (d * d / n2 > eps)
    {
        return false;
    }
    double const area = calcTriangleArea(a, b, c);
    double const sum =
        calcTriangleArea(p, b, c) + calcTriangleArea(a, p, c) + calcTriangleArea(a, b, p);
    // For p in the plane but outside, the sum exceeds the area. The tolerance is relative, so it
    // scales with the triangle.
    return std::abs(sum - area) <= float_eps * area;
}

bool isPointInTetrahedron(Point3d const& p, Point3d const& a, Point3d const& b, Point3d const& c,
                          Point3d const& d, double eps)
{
    double const o0 = orientation3d(a, b, c, d);
    if (std::abs(o0) <= double_eps)
    {
        return false;
    }
    bool const sign0 = o0 > 0;
    // Each determinant has one vertex replaced by p and keeps the sign of o0 while p is on that
    // vertex's side of the opposite face. In the unit corner tetrahedron o0 = 1, and p = (1,1,1)
    // gives -2 in the first, so p is outside.
    double const dets[4] = {orientation3d(p, b, c, d), orientation3d(a, p, c, d),
                            orientation3d(a, b, p, d), orientation3d(a, b, c, p)};
    auto const opposite = [&](double const o)
    {
        bool const sign = o >= 0;
        // A wrong sign counts only from eps up, so rounding near a face does not exclude p.
        return sign != sign0 && std::abs(o) >= eps;
    };
    return std::ranges::none_of(dets, opposite);
}

bool isCoplanar(Point3d const& a, Point3d const& b, Point3d const& c, Point3d const& d)
{
    Vector3 const ab = b - a;
    Vector3 const ac = c - a;
    Vector3 const ad = d - a;
    double const sqr_eps = double_eps * double_eps;
    double const l_ab = sqrNorm(ab);
    double const l_ac = sqrNorm(ac);
    double const l_ad = sqrNorm(ad);
    // A point coinciding with a leaves at most three distinct points, which share a plane;
    // returning here also keeps zero out of the divisor below.
    if (l_ab < sqr_eps || l_ac < sqr_eps || l_ad < sqr_eps)
    {
        return true;
    }
    double const s = dot(cross(ac, ad), ab);
    // Dividing by the squared edge lengths makes the ratio independent of the size of the figure.
    return s * s / (l_ab * l_ac * l_ad) < 1e-11;
}

bool dividedByLine(Point3d const& p, Point3d const& q, Point3d const& a, Point3d const& b)
{
    // Coordinate planes xy, yz, zx as index pairs.
    constexpr int planes[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    auto const divides = [&](auto const& pl)
    {
        int const i = pl[0];
        int const j = pl[1];
        double const dx = b[i] - a[i];
        double const dy = b[j] - a[j];
        double const cp = dx * (p[j] - a[j]) - dy * (p[i] - a[i]);
        double const cq = dx * (q[j] - a[j]) - dy * (q[i] - a[i]);
        // A zero means the point is on the projected line or the line projects to a single point;
        // neither counts as divided.
        return (cp > 0 && cq < 0) || (cp < 0 && cq > 0);
    };
    return std::ranges::any_of(planes, divides);
}
} // namespace MathLib
