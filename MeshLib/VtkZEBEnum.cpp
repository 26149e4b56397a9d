#include "MeshLib/VtkZEBEnum.h"

#include "BaseLib/Logging.h"

#include <limits>

namespace MeshLib
{
unsigned ZEBToVtkCellType(unsigned cell_type)
{
    // Indexed by cell type code (see CellType); values are VTK cell types.
    static constexpr unsigned vtk_types[] = {
        std::numeric_limits<unsigned>::max(), // INVALID
        1,                                    // POINT1: vtkVertex
        3,                                    // LINE2: vtkLine
        21,                                   // LINE3: vtkQuadraticEdge
        5,                                    // TRI3: vtkTriangle
        22,                                   // TRI6: vtkQuadraticTriangle
        9,                                    // QUAD4: vtkQuad
        23,                                   // QUAD8: vtkQuadraticQuad
        28,                                   // QUAD9: vtkBiQuadraticQuad
        10,                                   // TET4: vtkTetra
        24,                                   // TET10: vtkQuadraticTetra
        12,                                   // HEX8: vtkHexahedron
        25,                                   // HEX20: vtkQuadraticHexahedron
        29,                                   // HEX27: vtkTriQuadraticHexahedron
        13,                                   // PRISM6: vtkWedge
        26,                                   // PRISM15: vtkQuadraticWedge
        32,                                   // PRISM18: vtkBiQuadraticQuadraticWedge
        14,                                   // PYRAMID5: vtkPyramid
        27,                                   // PYRAMID13: vtkQuadraticPyramid
    };
    if (cell_type >= std::size(vtk_types))
    {
        ZEB_FATAL("Unknown cell type in conversion from ZEB to VTK. Given cell type "
                  "value is {}.",
                  cell_type);
    }
    return vtk_types[cell_type];
}
} // namespace MeshLib
