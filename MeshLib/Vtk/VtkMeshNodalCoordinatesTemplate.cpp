#include "MeshLib/Vtk/VtkMeshNodalCoordinatesTemplate-impl.h"

namespace MeshLib
{
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): VTK objects die by Delete()
template class VtkMeshNodalCoordinatesTemplate<double>;
} // namespace MeshLib
