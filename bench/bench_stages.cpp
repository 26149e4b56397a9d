// Times each stage of one conversion separately, calling the stages as the
// driver does: reading, domain assembly, domain write, sub-meshes, project file.
//   bench_stages deck.inp [output_directory]
// Prints one line per stage: name and seconds.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "BaseLib/Logging.h"
#include "MeshLib/Mesh.h"
#include "converter/DomainExport.h"
#include "converter/DomainMesh.h"
#include "converter/Driver.h"
#include "converter/InpReader.h"
#include "converter/MeshNames.h"
#include "converter/ProjectFile.h"
#include "converter/SubMeshExport.h"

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
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "Usage: bench_stages deck.inp [output_directory]\n");
        return 1;
    }
    BaseLib::setConsoleLogLevel("warn");
    std::string const deck = argv[1];
    std::string const out = argc > 2 ? argv[2]
                                     : (std::filesystem::temp_directory_path() /
                                        "inp2veld_bench_stages")
                                           .string();
    std::filesystem::create_directories(out);
    std::string const stem = fileStem(deck);

    Stopwatch clock;
    InpModel model = readInpFile(deck);
    double const t_read = clock.lap();

    std::map<std::uint64_t, std::uint64_t> node_map, element_map;
    auto domain = buildDomainMesh(model, MeshNames::domainMeshName(stem), &node_map, &element_map);
    if (!domain)
    {
        std::fprintf(stderr, "no domain mesh\n");
        return 1;
    }
    double const t_domain = clock.lap();

    exportDomainMesh(*domain, model, node_map, stem, out);
    double const t_write = clock.lap();

    auto const sub = exportSubMeshes(*domain, model, node_map, element_map, stem, out);
    double const t_sub = clock.lap();

    ProjectFileContext const context{stem, out, domainMeshFileName(stem), sub.written_meshes};
    writeProjectFile(model, context, sub.material_ids);
    double const t_prj = clock.lap();

    std::printf("read %.3f\ndomain %.3f\ndomain_write %.3f\nsub_meshes %.3f\nproject %.3f\n",
                t_read, t_domain, t_write, t_sub, t_prj);
    std::printf("elements %zu nodes %zu\n", domain->getElementCount(), domain->getNodeCount());
    return 0;
}
