// Times each stage of one conversion separately, calling the stages as the
// driver does: reading, domain assembly, domain write, sub-meshes, project file,
// and the teardown of what the driver holds.
//   bench_stages deck.inp [output_directory]
// Prints one line per stage: name, seconds, resident and peak resident
// memory (MiB) after the stage, and the processor time of all threads
// during the stage.

#include "BaseLib/Allocator.h"
#include "BaseLib/Logging.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "converter/Driver.h"
#include "converter/assemble/DomainMesh.h"
#include "converter/export/DomainExport.h"
#include "converter/export/ExportPlan.h"
#include "converter/export/MeshNames.h"
#include "converter/export/SubMeshExport.h"
#include "converter/project/ProjectFile.h"
#include "converter/read/InpReader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
class Stopwatch
{
public:
    double lap()
    {
        auto const now = std::chrono::steady_clock::now();
        double const s = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return s;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};
/// Resident and peak resident memory of this process in MiB.
std::pair<double, double> residentMiB()
{
    std::ifstream status("/proc/self/status");
    double rss = 0;
    double hwm = 0;
    for (std::string line; std::getline(status, line);)
    {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::stod(line.substr(6)) / 1024.0;
        else if (line.rfind("VmHWM:", 0) == 0)
            hwm = std::stod(line.substr(6)) / 1024.0;
    }
    return {rss, hwm};
}

/// User and system time of the whole process so far, in seconds.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto const seconds = [](timeval const& t)
    { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void report(char const* stage, double seconds)
{
    static double processor_before = 0;
    double const processor = processorSeconds();
    auto const [rss, hwm] = residentMiB();
    std::printf("%s %.3f rss_MiB %.0f peak_MiB %.0f cpu_s %.3f", stage, seconds, rss, hwm,
                processor - processor_before);
#if defined(__GLIBC__)
    // What the heap holds for live objects, apart from what it keeps free.
    std::printf(" heap_in_use_MiB %.0f",
                static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0));
#endif
    std::printf("\n");
    processor_before = processor;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "Usage: bench_stages deck.inp [output_directory]\n");
        return 1;
    }
    // As the converter's main() does.
    BaseLib::keepFreedMemoryForReuse();
    MeshLib::runVtkLoopsOnCallingThread();
    // INP2VELD_BENCH_LOG=1 shows the converter's own log with time stamps.
    BaseLib::setConsoleLogLevel(std::getenv("INP2VELD_BENCH_LOG") ? "info" : "warn");
    std::string const deck = argv[1];
    std::string const out =
        argc > 2 ? argv[2]
                 : (std::filesystem::temp_directory_path() / "inp2veld_bench_stages").string();
    std::filesystem::create_directories(out);
    std::string const stem = fileStem(deck);

    Stopwatch clock;
    InpModel model = readInpFile(deck);
    report("read", clock.lap());

    DeckMesh deck_mesh = takeDeckMesh(model);
    DomainAssembly assembly =
        assembleDomain(model, std::move(deck_mesh), MeshNames::domainMeshName(stem));
    if (!assembly.mesh)
    {
        std::fprintf(stderr, "no domain mesh\n");
        return 1;
    }
    report("domain", clock.lap());

    std::shared_ptr<MeshLib::VtuCells const> domain_cells;
    auto const domain_file =
        exportDomainMesh(*assembly.mesh, model, assembly.node_numbers, stem, out, &domain_cells);
    report("domain_write", clock.lap());

    ExportPlan plan = planExport(model, stem);
    exportSubMeshes(plan, *assembly.mesh, model, assembly.node_numbers, assembly.element_numbers,
                    out, std::move(domain_cells));
    report("sub_meshes", clock.lap());

    ProjectFileContext const context{stem,
                                     out,
                                     domainMeshFileName(stem),
                                     plan,
                                     domain_file.temperature_ic_from_conditions,
                                     &assembly.element_types};
    writeProjectFile(model, context, assembly.material_ids);
    report("project", clock.lap());
    std::size_t const elements = assembly.mesh->getElementCount();
    std::size_t const nodes = assembly.mesh->getNodeCount();

    // What the driver frees on its way out.
    assembly = DomainAssembly{};
    model = InpModel{};
    report("teardown", clock.lap());
    std::printf("elements %zu nodes %zu\n", elements, nodes);
    return 0;
}
