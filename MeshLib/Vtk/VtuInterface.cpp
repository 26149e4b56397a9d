#include "MeshLib/Vtk/VtuInterface.h"

#include <vtkErrorCode.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridWriter.h>
#include <vtkXMLWriter.h>

#include "BaseLib/Logging.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtkBufferedBase64Stream.h"
#include "MeshLib/Vtk/VtkMappedMeshSource.h"

#include <cstdlib>
#include <type_traits>

namespace MeshLib
{
VtuCells::VtuCells(std::unique_ptr<VtuCellArrays> arrays) : arrays_(std::move(arrays)) {}
VtuCells::~VtuCells() = default;

static_assert(std::is_same_v<VtuCellsBuilder::Index, vtkIdType>);

struct VtuCellsBuilder::Arrays
{
    vtkNew<vtkIdTypeArray> offsets;
    vtkNew<vtkIdTypeArray> connectivity;
    vtkSmartPointer<vtkUnsignedCharArray> types = vtkSmartPointer<vtkUnsignedCharArray>::New();
    std::size_t cell_count = 0;
};

VtuCellsBuilder::VtuCellsBuilder(std::size_t const cell_count,
                                 std::size_t const connectivity_size)
    : arrays_(std::make_unique<Arrays>())
{
    arrays_->cell_count = cell_count;
    arrays_->offsets->SetNumberOfValues(static_cast<vtkIdType>(cell_count + 1));
    arrays_->connectivity->SetNumberOfValues(static_cast<vtkIdType>(connectivity_size));
    arrays_->types->SetNumberOfValues(static_cast<vtkIdType>(cell_count));
    offsets_ = arrays_->offsets->GetPointer(0);
    connectivity_ = arrays_->connectivity->GetPointer(0);
    types_ = arrays_->types->GetPointer(0);
}

VtuCellsBuilder::~VtuCellsBuilder() = default;

std::shared_ptr<VtuCells const> VtuCellsBuilder::finish()
{
    // Handed to the cell array once filled, as for a mesh's own cells.
    auto cells = std::make_unique<VtuCellArrays>();
    cells->types = arrays_->types;
    cells->cells = vtkSmartPointer<vtkCellArray>::New();
    cells->cells->SetData(arrays_->offsets, arrays_->connectivity);
    cells->element_count = arrays_->cell_count;
    return std::make_shared<VtuCells const>(std::move(cells));
}

VtuInterface::VtuInterface(Mesh const* mesh, int data_mode, bool compress)
    : mesh_(mesh), data_mode_(data_mode), use_compressor_(compress)
{
}

bool VtuInterface::write(std::string const& file_name)
{
    if (mesh_ == nullptr)
    {
        ZEB_ERR("VtuInterface::write(): No mesh specified.");
        return false;
    }

    vtkNew<VtkMappedMeshSource> source;
    source->setMesh(mesh_);
    if (cells_ != nullptr)
    {
        source->setCells(&cells_->arrays());
    }
    source->Modified();

    vtkNew<VtkBufferedXMLUnstructuredGridWriter> writer;
    source->Update();
    writer->SetInputConnection(source->GetOutputPort());

    if (use_compressor_)
    {
        writer->SetCompressorTypeToZLib();
    }
    else
    {
        writer->SetCompressorTypeToNone();
    }
    writer->SetDataMode(data_mode_);
    if (data_mode_ == vtkXMLWriter::Appended)
    {
        writer->SetEncodeAppendedData(1);
    }
    vtkNew<vtkUnstructuredGrid> copy;
    if (data_mode_ == vtkXMLWriter::Ascii)
    {
        // ASCII output is written from ordinary arrays.
        source->Update();
        copy->DeepCopy(source->GetOutput());
        writer->SetInputData(copy);
    }
    writer->SetFileName(file_name.c_str());
    writer->SetHeaderTypeToUInt64();

    // Some VTK versions report success from Write() even when the file
    // could not be opened; the error code tells.
    int const result = writer->Write();
    if (kept_cells_ != nullptr)
    {
        auto* const grid = source->GetOutput();
        auto arrays = std::make_unique<VtuCellArrays>();
        arrays->types = grid->GetCellTypesArray();
        arrays->cells = grid->GetCells();
        arrays->element_count = mesh_->getElementCount();
        *kept_cells_ = std::make_shared<VtuCells const>(std::move(arrays));
    }
    return result > 0 && writer->GetErrorCode() == vtkErrorCode::NoError;
}

bool VtuInterface::write(std::filesystem::path const& file_path)
{
    return write(file_path.string());
}

void announceVtuWrite(std::string const& path)
{
    ZEB_INFO("Writing VTU file: {:s}", path);
}

bool writeVtuData(Mesh const& mesh, std::string const& path, VtuCells const* cells,
                  std::shared_ptr<VtuCells const>* kept_cells)
{
    VtuInterface vtu(&mesh, vtkXMLWriter::Appended, false);
    vtu.useCells(cells);
    vtu.keepCells(kept_cells);
    return vtu.write(std::filesystem::path(path));
}

void runVtkLoopsOnCallingThread()
{
    // VTK picks its loop backend from this variable when it first runs a
    // loop; a choice the user made stays.
    setenv("VTK_SMP_BACKEND_IN_USE", "Sequential", 0);
}

bool writeVtuFile(Mesh const& mesh, std::string const& path,
                  std::shared_ptr<VtuCells const>* kept_cells)
{
    announceVtuWrite(path);
    return writeVtuData(mesh, path, nullptr, kept_cells);
}
}  // namespace MeshLib
