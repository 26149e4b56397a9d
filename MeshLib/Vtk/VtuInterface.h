#pragma once

#include <filesystem>
#include <string>

namespace MeshLib
{
class Mesh;

/// Writes one mesh to a VTK XML unstructured-grid file (.vtu).
class VtuInterface
{
public:
    /// data_mode: 0 ASCII, 1 inline binary, 2 appended (Base64-encoded).
    explicit VtuInterface(Mesh const* mesh, int data_mode = 2,
                          bool compress = false);

    /// True when the file was written.
    bool write(std::string const& file_name);
    bool write(char const* file_name) { return write(std::string(file_name)); }
    bool write(std::filesystem::path const& file_path);

private:
    Mesh const* mesh_;
    int data_mode_;
    bool use_compressor_;
};

/// Writes `mesh` to `path` appended, Base64-encoded, uncompressed, with
/// UInt64 block headers. True when the file was written.
bool writeVtuFile(Mesh const& mesh, std::string const& path);

/// The two halves of writeVtuFile(): the log line that announces the file,
/// and the write itself.
void announceVtuWrite(std::string const& path);
bool writeVtuData(Mesh const& mesh, std::string const& path);

/// Makes VTK run its own parallel loops (array ranges and the like) on the
/// calling thread. The converter writes several files at once on threads
/// of its own; VTK's worker threads would only compete with them for the
/// cores. Call before any VTK work starts.
void runVtkLoopsOnCallingThread();
}  // namespace MeshLib

using MeshLib::VtuInterface;
using MeshLib::writeVtuFile;
