#pragma once

#include <cstddef>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFieldData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridAlgorithm.h>

namespace MeshLib
{
class Mesh;

/// The cell arrays of a grid made from a mesh, for a mesh of
/// `element_count` elements.
struct VtuCellArrays
{
    vtkSmartPointer<vtkUnsignedCharArray> types;
    vtkSmartPointer<vtkCellArray> cells;
    std::size_t element_count = 0;
};

/// VTK source presenting a mesh as an unstructured grid: points through the
/// mesh's nodes, one cell per element, every output property as an array
/// over the property's own storage. The mesh must outlive the pipeline run.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): VTK objects die by Delete()
class VtkMappedMeshSource final : public vtkUnstructuredGridAlgorithm
{
public:
    VtkMappedMeshSource(VtkMappedMeshSource const&) = delete;
    void operator=(VtkMappedMeshSource const&) = delete;
    static VtkMappedMeshSource* New();
    vtkTypeMacro(VtkMappedMeshSource,
                 vtkUnstructuredGridAlgorithm) void PrintSelf(std::ostream& os,
                                                              vtkIndent indent) override;

    void setMesh(Mesh const* mesh)
    {
        mesh_ = mesh;
        this->Modified();
    }
    Mesh const* getMesh() const { return mesh_; }

    /// Cell arrays built for a mesh with the same elements in the same
    /// order, given to the grid instead of building them; they must outlive
    /// the pipeline run. Ignored when the element count differs.
    void setCells(VtuCellArrays const* cells)
    {
        cells_ = cells;
        this->Modified();
    }

protected:
    VtkMappedMeshSource();
    ~VtkMappedMeshSource() override = default;

    vtkTypeBool ProcessRequest(vtkInformation* request, vtkInformationVector** inputVector,
                               vtkInformationVector* outputVector) override;
    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;
    int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
                           vtkInformationVector* outputVector) override;

private:
    void addProperties();
    /// Builds the cell arrays from the mesh's elements and gives them to
    /// the grid.
    void setCellsFromElements(vtkUnstructuredGrid& output) const;

    Mesh const* mesh_ = nullptr;
    VtuCellArrays const* cells_ = nullptr;
    int number_of_dimensions_ = 0;
    int number_of_nodes_ = 0;
    // Destroyed in reverse order: field, cell and point data, then points.
    vtkNew<vtkPoints> points_;
    vtkNew<vtkPointData> point_data_;
    vtkNew<vtkCellData> cell_data_;
    vtkNew<vtkFieldData> field_data_;
};
} // namespace MeshLib
