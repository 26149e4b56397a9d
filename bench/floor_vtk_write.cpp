// Floor (b) for a conversion: the time VTK's XML writer needs to write grids
// of exactly the bytes a conversion wrote, from ordinary in-memory arrays,
// with the same settings (appended, base64, uncompressed, UInt64 headers).
//   floor_vtk_write <directory with the .vtu files of a conversion>
// The files are read back first (not timed), then written to a temporary
// directory (timed). Prints: seconds, files, bytes written.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <vtkNew.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridReader.h>
#include <vtkXMLUnstructuredGridWriter.h>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: floor_vtk_write <directory>\n");
        return 1;
    }
    std::vector<std::pair<std::string, vtkSmartPointer<vtkUnstructuredGrid>>> grids;
    for (auto const& entry : fs::directory_iterator(argv[1]))
    {
        if (entry.path().extension() != ".vtu")
            continue;
        vtkNew<vtkXMLUnstructuredGridReader> reader;
        reader->SetFileName(entry.path().c_str());
        reader->Update();
        vtkSmartPointer<vtkUnstructuredGrid> grid = reader->GetOutput();
        grids.emplace_back(entry.path().filename().string(), grid);
    }
    auto const out = fs::temp_directory_path() / "inp2veld_floor_vtk_write";
    fs::create_directories(out);

    auto const start = std::chrono::steady_clock::now();
    for (auto const& [name, grid] : grids)
    {
        vtkNew<vtkXMLUnstructuredGridWriter> writer;
        writer->SetInputData(grid);
        writer->SetCompressorTypeToNone();
        writer->SetDataModeToAppended();
        writer->EncodeAppendedDataOn();
        writer->SetFileName((out / name).c_str());
        writer->SetHeaderTypeToUInt64();
        writer->Write();
    }
    auto const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uintmax_t bytes = 0;
    for (auto const& [name, grid] : grids)
        bytes += fs::file_size(out / name);
    fs::remove_all(out);
    std::printf("%.3f %zu %ju\n", seconds, grids.size(), bytes);
    return 0;
}
