#include "MeshLib/Vtk/VtuInterface.h"

#include "BaseLib/Logging.h"
#include "BaseLib/OutputFile.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtkBufferedBase64Stream.h"
#include "MeshLib/Vtk/VtkMappedMeshSource.h"

#include <cerrno>
#include <cstdlib>
#include <type_traits>
#include <vtkCommand.h>
#include <vtkErrorCode.h>
#include <vtkExecutive.h>
#include <vtkIdTypeArray.h>
#include <vtkLogger.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkOutputWindow.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridWriter.h>
#include <vtkXMLWriter.h>

namespace MeshLib
{
namespace
{
/// Keeps the first error a VTK object reports. Observing its ErrorEvent
/// also keeps the report out of VTK's output window.
class VtkErrorRecorder : public vtkCommand
{
public:
    static VtkErrorRecorder* New() { return new VtkErrorRecorder; }

    void Execute(vtkObject* /*caller*/, unsigned long /*event*/, void* data) override
    {
        if (!failed)
        {
            failed = true;
            message = data != nullptr ? conciseVtkMessage(static_cast<char const*>(data)) : "";
        }
    }

    bool failed = false;
    std::string message;
};

/// Why a write failed, as far as VTK tells: the system's reason when its
/// error code is one, else VTK's own message.
std::string vtkWriteFailure(unsigned long const code, VtkErrorRecorder const& errors)
{
    if (code != vtkErrorCode::NoError && code < vtkErrorCode::FirstVTKErrorCode)
    {
        return BaseLib::systemErrorText(static_cast<int>(code));
    }
    if (code == vtkErrorCode::OutOfDiskSpaceError)
    {
        return BaseLib::systemErrorText(ENOSPC);
    }
    if (!errors.message.empty())
    {
        return errors.message;
    }
    if (code != vtkErrorCode::NoError)
    {
        return "VTK error code " + std::to_string(code);
    }
    return "VTK's writer failed";
}

/// VTK's messages as one line each through the console: errors as errors,
/// warnings as warnings.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): VTK objects die by Delete()
class VtkLogWindow : public vtkOutputWindow
{
public:
    VtkLogWindow(VtkLogWindow const&) = delete;
    void operator=(VtkLogWindow const&) = delete;
    static VtkLogWindow* New();
    vtkTypeMacro(VtkLogWindow, vtkOutputWindow)

        void DisplayText(char const* text) override
    {
        ZEB_INFO("VTK: {:s}", conciseVtkMessage(text));
    }
    void DisplayErrorText(char const* text) override
    {
        ZEB_ERR("VTK: {:s}", conciseVtkMessage(text));
    }
    void DisplayWarningText(char const* text) override
    {
        ZEB_WARN("VTK: {:s}", conciseVtkMessage(text));
    }
    void DisplayGenericWarningText(char const* text) override
    {
        ZEB_WARN("VTK: {:s}", conciseVtkMessage(text));
    }
    void DisplayDebugText(char const* text) override
    {
        ZEB_DBUG("VTK: {:s}", conciseVtkMessage(text));
    }

protected:
    VtkLogWindow() = default;
    ~VtkLogWindow() override = default;
};
vtkStandardNewMacro(VtkLogWindow);
} // namespace

std::string conciseVtkMessage(std::string_view text)
{
    // "ERROR: In <source file>, line <n>\n<class> (<address>): <message>\n"
    // and, after some messages, a dump of the object over further lines.
    bool first = true;
    while (!text.empty())
    {
        auto const end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        bool const location = first && line.find(": In ") != std::string_view::npos &&
                              line.find(", line ") != std::string_view::npos;
        first = false;
        if (location)
        {
            continue;
        }
        if (auto const open = line.find(" (0x"); open != std::string_view::npos)
        {
            if (auto const close = line.find("): ", open); close != std::string_view::npos)
            {
                line.remove_prefix(close + 3); // the object that reported
            }
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        {
            line.remove_suffix(1);
        }
        if (!line.empty())
        {
            return std::string(line);
        }
    }
    return {};
}

void sendVtkMessagesToLog()
{
    // VTK's logger would print the same messages to standard error itself.
    vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
    vtkOutputWindow::SetInstance(vtkSmartPointer<VtkLogWindow>::New());
}

VtuCells::VtuCells(std::unique_ptr<VtuCellArrays> arrays) : arrays_(std::move(arrays)) {}
VtuCells::~VtuCells() = default;

static_assert(std::is_same_v<VtuCellsBuilder::Index, vtkIdType>);

struct VtuCellsBuilder::Arrays
{
    Arrays(std::size_t const cells, std::size_t const connectivity_size) : cell_count(cells)
    {
        offsets->SetNumberOfValues(static_cast<vtkIdType>(cell_count) + 1);
        connectivity->SetNumberOfValues(static_cast<vtkIdType>(connectivity_size));
        types->SetNumberOfValues(static_cast<vtkIdType>(cell_count));
    }

    vtkNew<vtkIdTypeArray> offsets;
    vtkNew<vtkIdTypeArray> connectivity;
    vtkSmartPointer<vtkUnsignedCharArray> types = vtkSmartPointer<vtkUnsignedCharArray>::New();
    std::size_t cell_count = 0;
};

VtuCellsBuilder::VtuCellsBuilder(std::size_t const cell_count, std::size_t const connectivity_size)
    : arrays_(std::make_unique<Arrays>(cell_count, connectivity_size)),
      offsets_(arrays_->offsets->GetPointer(0)),
      connectivity_(arrays_->connectivity->GetPointer(0)), types_(arrays_->types->GetPointer(0))
{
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

    BaseLib::OutputFile file{std::filesystem::path(file_name)};
    if (!file.isOpen())
    {
        return false;
    }
    if (BaseLib::OutputFile::discarding())
    {
        return true; // nothing is written: the mesh needs no encoding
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
        writer->SetEncodeAppendedData(true);
    }
    vtkNew<vtkUnstructuredGrid> copy;
    if (data_mode_ == vtkXMLWriter::Ascii)
    {
        // ASCII output is written from ordinary arrays.
        source->Update();
        copy->DeepCopy(source->GetOutput());
        writer->SetInputData(copy);
    }
    // The writer writes into the file created exclusively for it; opening
    // that file again by name would truncate it, which costs ext4 a flush
    // of the whole file when it is closed.
    writer->setOutputStream(&file.stream());
    writer->SetHeaderTypeToUInt64();
    // The writer's executive adds its own report of the failed request.
    vtkNew<VtkErrorRecorder> errors;
    writer->AddObserver(vtkCommand::ErrorEvent, errors);
    writer->GetExecutive()->AddObserver(vtkCommand::ErrorEvent, errors);

    // VTK may report success from Write() after a failed write; its error
    // code, the errors it reported and the end of the file tell.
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
    auto const code = writer->GetErrorCode();
    if (result <= 0 || code != vtkErrorCode::NoError || errors->failed)
    {
        file.abandon(vtkWriteFailure(code, *errors));
        return false;
    }
    if (!file.endsWith("</VTKFile>\n"))
    {
        file.abandon("VTK's writer stopped before the end of the file");
        return false;
    }
    return file.commit();
}

bool VtuInterface::write(std::filesystem::path const& file_path)
{
    return write(file_path.string());
}

void announceVtuWrite(std::string const& path)
{
    if (BaseLib::OutputFile::discarding())
    {
        ZEB_INFO("Would write VTU file: {:s}", path);
        return;
    }
    ZEB_INFO("Writing VTU file: {:s}", path);
}

bool writeVtuData(Mesh const& mesh, std::string const& path, VtuCells const* cells,
                  std::shared_ptr<VtuCells const>* kept_cells, bool compress)
{
    VtuInterface vtu(&mesh, vtkXMLWriter::Appended, compress);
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
                  std::shared_ptr<VtuCells const>* kept_cells, bool compress)
{
    announceVtuWrite(path);
    return writeVtuData(mesh, path, nullptr, kept_cells, compress);
}
} // namespace MeshLib
