#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace MeshLib
{
class Mesh;
struct VtuCellArrays;

/// The cell arrays (types, offsets, connectivity) VTK writes for a mesh,
/// built once and kept to write another mesh of the same elements in the
/// same order, such as a view of it, without building them again.
class VtuCells
{
public:
    explicit VtuCells(std::unique_ptr<VtuCellArrays> arrays);
    ~VtuCells();
    VtuCells(VtuCells const&) = delete;
    VtuCells& operator=(VtuCells const&) = delete;

    VtuCellArrays const& arrays() const { return *arrays_; }

private:
    std::unique_ptr<VtuCellArrays> arrays_;
};

/// Fills the cell arrays of a mesh whose elements the caller knows well
/// enough to list them directly: for each element in order, its VTK cell
/// type and its node indices in VTK's node order.
class VtuCellsBuilder
{
public:
    using Index = long long; ///< VTK's index type

    VtuCellsBuilder(std::size_t cell_count, std::size_t connectivity_size);
    ~VtuCellsBuilder();
    VtuCellsBuilder(VtuCellsBuilder const&) = delete;
    VtuCellsBuilder& operator=(VtuCellsBuilder const&) = delete;

    /// cell_count + 1 entries: where each cell's nodes start, then the end.
    Index* offsets() { return offsets_; }
    Index* connectivity() { return connectivity_; }
    unsigned char* types() { return types_; }

    /// The arrays, for a mesh of `cell_count` elements.
    std::shared_ptr<VtuCells const> finish();

private:
    struct Arrays;
    std::unique_ptr<Arrays> arrays_;
    Index* offsets_;
    Index* connectivity_;
    unsigned char* types_;
};

/// Writes one mesh to a VTK XML unstructured-grid file (.vtu).
class VtuInterface
{
public:
    /// data_mode: 0 ASCII, 1 inline binary, 2 appended (Base64-encoded).
    explicit VtuInterface(Mesh const* mesh, int data_mode = 2, bool compress = false);

    /// Cell arrays to write instead of building them (see VtuCells).
    void useCells(VtuCells const* cells) { cells_ = cells; }
    /// Keeps the cell arrays of the next write there.
    void keepCells(std::shared_ptr<VtuCells const>* kept) { kept_cells_ = kept; }

    /// True when the file was written.
    bool write(std::string const& file_name);
    bool write(char const* file_name) { return write(std::string(file_name)); }
    bool write(std::filesystem::path const& file_path);

private:
    Mesh const* mesh_;
    int data_mode_;
    bool use_compressor_;
    VtuCells const* cells_ = nullptr;
    std::shared_ptr<VtuCells const>* kept_cells_ = nullptr;
};

/// Writes `mesh` to `path` appended, Base64-encoded, with UInt64 block
/// headers, uncompressed unless `compress` asks for zlib. True when the file
/// was written. With `kept_cells`, the cell arrays built for the file are
/// also kept there.
bool writeVtuFile(Mesh const& mesh, std::string const& path,
                  std::shared_ptr<VtuCells const>* kept_cells = nullptr, bool compress = false);

/// The two halves of writeVtuFile(): the log line that announces the file,
/// and the write itself. `cells`, when given, are the cell arrays of a mesh
/// with the same elements in the same order.
void announceVtuWrite(std::string const& path);
bool writeVtuData(Mesh const& mesh, std::string const& path, VtuCells const* cells = nullptr,
                  std::shared_ptr<VtuCells const>* kept_cells = nullptr, bool compress = false);

/// Makes VTK run its own parallel loops (array ranges and the like) on the
/// calling thread. The converter writes several files at once on threads
/// of its own; VTK's worker threads would only compete with them for the
/// cores. Call before any VTK work starts.
void runVtkLoopsOnCallingThread();

/// Makes every message VTK reports outside a write (errors, warnings) one
/// line of the console log, without VTK's source location and without
/// anything written to standard error. Call once at start-up.
void sendVtkMessagesToLog();

/// A report of VTK's output window or error event as one line: its message,
/// without the source location, the reporting object's class and address,
/// and any dump of the object on the lines after.
std::string conciseVtkMessage(std::string_view text);
} // namespace MeshLib

using MeshLib::VtuInterface;
using MeshLib::writeVtuFile;
