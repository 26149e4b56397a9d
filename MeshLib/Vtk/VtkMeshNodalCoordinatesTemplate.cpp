#include "MeshLib/Vtk/VtkMeshNodalCoordinatesTemplate-impl.h"

namespace MeshLib
{
template class VtkMeshNodalCoordinatesTemplate<double>;
} // namespace MeshLib
