/*
 * Fills a vtkUnstructuredGrid from a mesh when the VTK pipeline asks for data. Such a request runs
 * from ProcessRequest() to RequestData(), which sets the points, then the cells, then the property
 * arrays. Points and properties borrow the mesh's memory; cells are taken ready-made from the
 * caller or built from the elements. Properties are gathered in member containers and then
 * shallow-copied to the output. The mesh must therefore stay alive, with its storage in place, for
 * as long as the grid is read.
 */
#include "MeshLib/Vtk/VtkMappedMeshSource.h"

#include "MeshLib/Vtk/VtuInterface.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vtkAOSDataArrayTemplate.h>
#include <vtkCellArray.h>
#include <vtkDemandDrivenPipeline.h>
#include <vtkIdTypeArray.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkStreamingDemandDrivenPipeline.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Properties.h"
#include "MeshLib/Vtk/VtkMeshNodalCoordinatesTemplate.h"
#include "MeshLib/VtkZEBEnum.h"

namespace MeshLib
{
vtkStandardNewMacro(VtkMappedMeshSource);

namespace
{
std::string readableTypeName(std::type_info const& type)
{
#if defined(__GNUG__)
    int status = 0;
    // The demangler returns a malloc'ed buffer, so it has to be released with free and not delete;
    // on failure the pointer is null and nothing is freed.
    std::unique_ptr<char, void (*)(void*)> const name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name)
    {
        return name.get();
    }
#endif
    return type.name();
}

/// Hands the values of `property` to VTK if they are of type T: an array
/// over the property's storage that VTK never frees, attached by item type.
template <typename T>
bool addArrayIfOfType(PropertyVectorBase const& property, vtkPointData& point_data,
                      vtkCellData& cell_data, vtkFieldData& field_data)
{
    // Matches one element type only: long and long long are distinct even where both have 64 bits,
    // so each needs its own call.
    auto const* values = dynamic_cast<PropertyVector<T> const*>(&property);
    if (values == nullptr)
    {
        return false;
    }
    vtkNew<vtkAOSDataArrayTemplate<T>> array;
    // VTK only reads the values; the cast lets it borrow the storage.
    array->SetArray(const_cast<T*>(values->data()), static_cast<vtkIdType>(values->size()),
                    1 /* never free */);
    // The size given to SetArray() counts single values, not tuples: 12 values with 3 components
    // read as 4 tuples.
    array->SetNumberOfComponents(property.getNumberOfGlobalComponents());
    array->SetName(property.getPropertyName().c_str());
    switch (property.getMeshItemType())
    {
    case MeshItemType::Node:
        point_data.AddArray(array);
        break;
    case MeshItemType::Cell:
        cell_data.AddArray(array);
        break;
    case MeshItemType::IntegrationPoint:
        field_data.AddArray(array);
        break;
    default:
        // Edge and face properties are not written.
        break;
    }
    // Also true for an edge or face property that was attached nowhere: its type is known, so the
    // caller must not report it as unhandled.
    return true;
}
} // namespace

VtkMappedMeshSource::VtkMappedMeshSource()
{
    // The base class sets up one input port; a source has none, and the pipeline would otherwise
    // demand a connection.
    this->SetNumberOfInputPorts(0);
}

void VtkMappedMeshSource::PrintSelf(std::ostream& os, vtkIndent indent)
{
    this->Superclass::PrintSelf(os, indent);
    os << indent << "Mesh: " << (mesh_ ? mesh_->getName() : "(none)") << std::endl;
}

vtkTypeBool VtkMappedMeshSource::ProcessRequest(vtkInformation* request,
                                                vtkInformationVector** inputVector,
                                                vtkInformationVector* outputVector)
{
    if (request->Has(vtkDemandDrivenPipeline::REQUEST_DATA()))
    {
        return this->RequestData(request, inputVector, outputVector);
    }
    if (request->Has(vtkDemandDrivenPipeline::REQUEST_INFORMATION()))
    {
        return this->RequestInformation(request, inputVector, outputVector);
    }
    return this->Superclass::ProcessRequest(request, inputVector, outputVector);
}

int VtkMappedMeshSource::RequestInformation(vtkInformation* /*request*/,
                                            vtkInformationVector** /*inputVector*/,
                                            vtkInformationVector* /*outputVector*/)
{
    number_of_dimensions_ = 3;
    number_of_nodes_ = mesh_ ? static_cast<int>(mesh_->getNodeCount()) : 0;
    return 1;
}

int VtkMappedMeshSource::RequestData(vtkInformation* /*request*/,
                                     vtkInformationVector** /*inputVector*/,
                                     vtkInformationVector* outputVector)
{
    vtkInformation* out_info = outputVector->GetInformationObject(0);
    auto* output = vtkUnstructuredGrid::SafeDownCast(out_info->Get(vtkDataObject::DATA_OBJECT()));
    if (output == nullptr)
    {
        return 0;
    }
    // A request without a piece number counts as piece 0. With 4 pieces, numbers 1 to 3 succeed
    // without mesh data; otherwise each cell would appear four times.
    if (out_info->Has(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER()) &&
        out_info->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER()) > 0)
    {
        // Only piece 0 carries the mesh.
        return 1;
    }
    if (mesh_ == nullptr)
    {
        return 1;
    }

    // Points: read through the nodes, never copied.
    points_->Reset();
    // `points_` keeps the adapter alive after this scope ends. The adapter stores the address of
    // the node vector, so getNodes() must refer to a vector that lives on.
    vtkNew<VtkMeshNodalCoordinatesTemplate<double>> coordinates;
    coordinates->setNodes(mesh_->getNodes());
    points_->SetData(coordinates);
    output->SetPoints(points_);

    auto const& elements = mesh_->getElements();
    // Only the counts are compared. That the ready-made arrays fit the element types, order and
    // node numbers is the caller's duty.
    if (cells_ != nullptr && cells_->element_count == elements.size())
    {
        output->SetCells(cells_->types, cells_->cells);
    }
    else
    {
        setCellsFromElements(*output);
    }

    addProperties();
    // Shallow copies share the arrays by reference, so clearing the member containers in the next
    // run does not take them from a grid already filled.
    output->GetPointData()->ShallowCopy(point_data_);
    output->GetCellData()->ShallowCopy(cell_data_);
    output->GetFieldData()->ShallowCopy(field_data_);
    return 1;
}

void VtkMappedMeshSource::setCellsFromElements(vtkUnstructuredGrid& output) const
{
    auto const& elements = mesh_->getElements();
    // Cells, in element order: the type, offset and connectivity arrays are
    // filled in one pass and handed to the grid whole.
    std::size_t connectivity_size = 0;
    // Sums the node counts first so that the builder gets its final size at once: a tetrahedron
    // and a 6-node prism need 4 + 6 = 10 entries.
    for (auto const* element : elements)
    {
        connectivity_size += element->getNodeCount();
    }
    VtuCellsBuilder cells(elements.size(), connectivity_size);
    auto* const offset = cells.offsets();
    auto* const ids = cells.connectivity();
    auto* const type = cells.types();
    vtkIdType at = 0;
    for (std::size_t c = 0; c < elements.size(); ++c)
    {
        auto const* element = elements[c];
        unsigned const vtk_type = ZEBToVtkCellType(element->getCellType());
        unsigned const n = element->getNodeCount();
        offset[c] = at;
        type[c] = static_cast<unsigned char>(vtk_type);
        auto const* const* nodes = element->getNodes();
        for (unsigned i = 0; i < n; ++i)
        {
            // Node IDs serve as point indices, so each ID must equal the node's position in
            // getNodes(), the order in which the points are presented.
            ids[at + i] = static_cast<vtkIdType>(nodes[i]->getID());
        }
        if (vtk_type == 13)
        {
            // 6-node prism: the two triangles change places.
            for (vtkIdType i = 0; i < 3; ++i)
            {
                // IDs 0 1 2 3 4 5 become 3 4 5 0 1 2; within each triangle the order stays.
                std::swap(ids[at + i], ids[at + i + 3]);
            }
        }
        at += n;
    }
    // Cell c spans offset[c] up to offset[c + 1], so the last cell needs this closing entry. Cells
    // of 4 and 6 nodes give the offsets 0, 4, 10.
    offset[elements.size()] = at;
    auto const built = cells.finish();
    output.SetCells(built->arrays().types, built->arrays().cells);
}

void VtkMappedMeshSource::addProperties()
{
    // Drops the arrays of the previous run, which may belong to another mesh or to properties
    // since removed.
    point_data_->Initialize();
    cell_data_->Initialize();
    field_data_->Initialize();
    for (auto const& [name, property] : mesh_->getProperties())
    {
        if (!property->is_for_output)
        {
            continue;
        }
        auto& pd = *point_data_;
        auto& cd = *cell_data_;
        auto& fd = *field_data_;
        bool const added = addArrayIfOfType<double>(*property, pd, cd, fd) ||
                           addArrayIfOfType<float>(*property, pd, cd, fd) ||
                           addArrayIfOfType<int>(*property, pd, cd, fd) ||
                           addArrayIfOfType<unsigned>(*property, pd, cd, fd) ||
                           addArrayIfOfType<long>(*property, pd, cd, fd) ||
                           addArrayIfOfType<long long>(*property, pd, cd, fd) ||
                           addArrayIfOfType<unsigned long>(*property, pd, cd, fd) ||
                           addArrayIfOfType<unsigned long long>(*property, pd, cd, fd) ||
                           addArrayIfOfType<char>(*property, pd, cd, fd) ||
                           addArrayIfOfType<unsigned char>(*property, pd, cd, fd);
        if (!added)
        {
            ZEB_FATAL("Mesh property '{:s}' of unhandled data type '{:s}'. Please "
                      "check the data type of the mesh properties. The available "
                      "data types are:\n\t double,\n\t float,\n\t int,\n\t "
                      "unsigned,\n\t long,\n\t long long,\n\t unsigned long long,\n\t "
                      "char,\n\t unsigned char,\n\t uint8_t.",
                      name, readableTypeName(typeid(*property)));
        }
    }
}
} // namespace MeshLib
