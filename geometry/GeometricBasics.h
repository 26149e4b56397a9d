#pragma once

#include "geometry/Point3d.h"
#include "geometry/Vector3.h"

#include <limits>

namespace MathLib
{
/// Which point-in-triangle test to run.
enum TriangleTest
{
    GAUSS = 0,      ///< barycentric coordinates of the projection (default)
    BARYCENTRIC = 1 ///< comparison of sub-triangle areas
};

/// Determinant of [b - a, c - a, d - a]: positive when d lies on the side of
/// the plane (a, b, c) that the normal (b - a) x (c - a) points to.
double orientation3d(Point3d const& a, Point3d const& b, Point3d const& c, Point3d const& d);

/// |det[b - a, c - a, d - a]| / 6.
double calcTetrahedronVolume(Point3d const& a, Point3d const& b, Point3d const& c,
                             Point3d const& d);

/// Half the norm of (b - a) x (c - a).
double calcTriangleArea(Point3d const& a, Point3d const& b, Point3d const& c);

/// True when p lies in the triangle (a, b, c); `eps` bounds the squared
/// distance of p from the triangle's plane. An unknown `algorithm` is
/// reported and the default test is used.
bool isPointInTriangle(Point3d const& p, Point3d const& a, Point3d const& b, Point3d const& c,
                       double eps = std::numeric_limits<float>::epsilon(),
                       int algorithm = TriangleTest::GAUSS);

/// Projection-based test (the default).
bool gaussPointInTriangle(Point3d const& p, Point3d const& a, Point3d const& b, Point3d const& c,
                          double eps);

/// Area-based test: the three sub-triangles of p add up to the triangle.
bool barycentricPointInTriangle(Point3d const& p, Point3d const& a, Point3d const& b,
                                Point3d const& c, double eps);

/// True when p lies in the tetrahedron (a, b, c, d) up to `eps`; false for a
/// degenerate tetrahedron.
bool isPointInTetrahedron(Point3d const& p, Point3d const& a, Point3d const& b, Point3d const& c,
                          Point3d const& d, double eps = std::numeric_limits<double>::epsilon());

/// Coplanarity of four points (see the element validation).
bool isCoplanar(Point3d const& a, Point3d const& b, Point3d const& c, Point3d const& d);

/// True when p and q lie strictly on opposite sides of the line through a
/// and b in at least one of the coordinate planes xy, yz, zx.
bool dividedByLine(Point3d const& p, Point3d const& q, Point3d const& a, Point3d const& b);
} // namespace MathLib
