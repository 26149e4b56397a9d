#pragma once

#include "MeshLib/CellType.h"

namespace MeshLib
{
/// VTK cell type number of a cell type code; all bits set for INVALID (0).
/// Any value above PYRAMID13 (18) is a fatal error.
unsigned ZEBToVtkCellType(unsigned cell_type);

inline unsigned ZEBToVtkCellType(CellType cell_type)
{
    return ZEBToVtkCellType(static_cast<unsigned>(cell_type));
}
} // namespace MeshLib
