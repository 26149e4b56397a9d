#include "converter/Driver.h"

#include "BaseLib/Logging.h"
#include "BaseLib/OutputFile.h"
#include "MeshLib/Mesh.h"
#include "converter/DomainExport.h"
#include "converter/DomainMesh.h"
#include "converter/InpReader.h"
#include "converter/MeshNames.h"
#include "converter/ProjectFile.h"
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
    auto const errors_before = BaseLib::loggedErrorCount();
    std::string const stem = fileStem(input_path);
    for (auto const& output : {outputPath(output_directory, domainMeshFileName(stem)),
                               outputPath(output_directory, stem + ".prj")})
    {
        if (BaseLib::refuseOutputOverInput(output, input_path))
        {
            return 1;
        }
    }
    InpModel model = readInpFile(input_path);

    NumberMap node_number_map;
    NumberMap element_number_map;
    auto domain = buildDomainMesh(model, MeshNames::domainMeshName(stem), &node_number_map,
                                  &element_number_map);
    if (!domain)
    {
        ZEB_ERR("Failed to create domain mesh.");
        return 1;
    }
    releaseDeckMeshLists(model);

    std::filesystem::create_directories(output_directory);

    // The domain file's cell arrays serve again for a volume of the whole
    // domain.
    std::shared_ptr<MeshLib::VtuCells const> domain_cells;
    if (!exportDomainMesh(*domain, model, node_number_map, stem, output_directory,
                          &domain_cells))
    {
        ZEB_ERR("Failed to write domain VTU.");
        return 1;
    }

    auto const sub_meshes = exportSubMeshes(*domain, model, node_number_map, element_number_map,
                                            stem, output_directory, std::move(domain_cells));

    ProjectFileContext const context{stem, output_directory, domainMeshFileName(stem),
                                     sub_meshes.written_meshes};
    writeProjectFile(model, context, sub_meshes.material_ids);

    // Stages report what they could not write in the log and go on.
    auto const errors = BaseLib::loggedErrorCount() - errors_before;
    if (errors > 0)
    {
        ZEB_ERR("Conversion finished with {:d} error(s)", errors);
    }
    else
    {
        ZEB_INFO("=== Conversion complete ===");
    }
    ZEB_INFO("Domain:    {:s}", outputPath(output_directory, domainMeshFileName(stem)));
    ZEB_INFO("Sub-meshes: {:d}", sub_meshes.written_meshes.size());
    ZEB_INFO("PRJ:       {:s}", outputPath(output_directory, stem + ".prj"));
    return errors > 0 ? 1 : 0;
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
