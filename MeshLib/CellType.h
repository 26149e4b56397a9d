#pragma once

namespace MeshLib
{
/// Cell type codes of the element kinds (mapped to VTK cell types when a
/// mesh is written). QUAD9, HEX27 and PRISM18 have no element kind here.
enum class CellType : unsigned
{
    INVALID = 0,
    POINT1 = 1,
    LINE2 = 2,
    LINE3 = 3,
    TRI3 = 4,
    TRI6 = 5,
    QUAD4 = 6,
    QUAD8 = 7,
    QUAD9 = 8,
    TET4 = 9,
    TET10 = 10,
    HEX8 = 11,
    HEX20 = 12,
    HEX27 = 13,
    PRISM6 = 14,
    PRISM15 = 15,
    PRISM18 = 16,
    PYRAMID5 = 17,
    PYRAMID13 = 18
};

/// Geometry type codes: the shape of an element regardless of its order.
enum class MeshElemType : unsigned
{
    INVALID = 0,
    POINT = 1,
    LINE = 3,
    TRIANGLE = 5,
    QUAD = 9,
    TETRAHEDRON = 10,
    HEXAHEDRON = 12,
    PYRAMID = 14,
    PRISM = 16
};
} // namespace MeshLib
