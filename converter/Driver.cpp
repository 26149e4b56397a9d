#include "converter/Driver.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Mesh.h"
#include "converter/DomainExport.h"
#include "converter/DomainMesh.h"
#include "converter/ExportPlan.h"
#include "converter/InpReader.h"
#include "converter/MeshNames.h"
#include "converter/ProjectFile.h"
#include "converter/RunReport.h"
#include "converter/SubMeshExport.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>

std::string fileStem(std::string const& path)
{
    return std::filesystem::path(path).stem().string();
}

namespace
{
int convert(std::string const& input_path, std::string const& output_directory)
{
    std::string const stem = fileStem(input_path);
    std::size_t const warnings_before = BaseLib::warningsLogged();
    std::size_t const errors_before = BaseLib::errorsLogged();

    InpModel model = readInpFile(input_path);
    // The assembly takes the deck's own node and element lists, and frees
    // them once the domain is built; every later stage reads the rest of
    // the model as the reader made it.
    DeckMesh deck_mesh = takeDeckMesh(model);
    DomainAssembly assembly =
        assembleDomain(model, std::move(deck_mesh), MeshNames::domainMeshName(stem));
    if (!assembly.mesh)
    {
        ZEB_ERR("Failed to create domain mesh.");
        return 1;
    }

    std::filesystem::create_directories(output_directory);

    // The domain file's cell arrays serve again for a volume of the whole
    // domain.
    std::shared_ptr<MeshLib::VtuCells const> domain_cells;
    DomainExportResult const domain_file = exportDomainMesh(
        *assembly.mesh, model, assembly.node_numbers, stem, output_directory, &domain_cells);
    if (!domain_file.written)
    {
        ZEB_ERR("Failed to write domain VTU.");
        return 1;
    }

    ExportPlan plan = planExport(model, stem);
    exportSubMeshes(plan, *assembly.mesh, model, assembly.node_numbers,
                    assembly.element_numbers, output_directory, std::move(domain_cells));

    ProjectFileContext const context{stem, output_directory, domainMeshFileName(stem), plan,
                                     domain_file.temperature_ic_from_conditions,
                                     &assembly.element_types};
    writeProjectFile(model, context, assembly.material_ids);

    RunReport report = reportOf(model, std::move(assembly.elements));
    report.sub_meshes_written = plan.written();
    report.warnings = BaseLib::warningsLogged() - warnings_before;
    report.errors = BaseLib::errorsLogged() - errors_before;
    logRunReport(report);
    ZEB_INFO("=== Conversion complete ===");
    ZEB_INFO("Domain:    {:s}", outputPath(output_directory, domainMeshFileName(stem)));
    ZEB_INFO("Sub-meshes: {:d} written, {:d} listed in the project", plan.written(),
             plan.listedAndWritten());
    ZEB_INFO("PRJ:       {:s}", outputPath(output_directory, stem + ".prj"));
    return 0;
}
} // namespace

int convertDeck(std::string const& input_path, std::string const& output_directory)
{
    try
    {
        return convert(input_path, output_directory);
    }
    catch (std::exception const& e)
    {
        ZEB_ERR("Error: {:s}", e.what());
        return 1;
    }
}

int runInp2veld(int argc, char const* const* argv)
{
    BaseLib::initZEBLogger("info");
    if (argc < 2)
    {
        std::fputs("Usage: inp2veld <input.inp> [output_directory]\n", stderr);
        return 1;
    }
    std::string const input_path = argv[1];
    std::string const output_directory = argc > 2 ? argv[2] : ".";

    ZEB_INFO("=== INP to VELD Converter ===");
    ZEB_INFO("Input:  {:s}", input_path);
    ZEB_INFO("Output: {:s}", output_directory);

    return convertDeck(input_path, output_directory);
}
