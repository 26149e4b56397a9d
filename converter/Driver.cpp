#include "converter/Driver.h"

#include "BaseLib/LogReport.h"
#include "BaseLib/Logging.h"
#include "MeshLib/Mesh.h"
#include "converter/CommandLine.h"
#include "converter/DomainExport.h"
#include "converter/DomainMesh.h"
#include "converter/EarlierOutputs.h"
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
    std::filesystem::path name = std::filesystem::path(path).filename();
    if (name.extension() == ".gz" || name.extension() == ".GZ")
    {
        name = name.stem();
    }
    return name.stem().string();
}

int finishedStatus(ConversionReport const& report, ConversionOptions const& options)
{
    return options.strict && report.left_out ? 3 : 0;
}

namespace
{
int convert(std::string const& input_path, std::string const& output_directory,
            ConversionOptions const& options)
{
    std::string const stem = fileStem(input_path);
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
    auto const mesh_files_before = stemMeshFiles(output_directory, stem);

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

    auto written = stemMeshFilesWrittenSince(output_directory, stem, mesh_files_before);
    written.push_back(domainMeshFileName(stem));
    written.insert(written.end(), sub_meshes.written_meshes.begin(),
                   sub_meshes.written_meshes.end());
    warnAboutEarlierOutputs(output_directory, stem, written);

    // The closing report shows in a quiet run too.
    ZEB_REPORT("=== Conversion complete ===");
    ZEB_REPORT("Domain:    {:s}", outputPath(output_directory, domainMeshFileName(stem)));
    ZEB_REPORT("Sub-meshes: {:d}", sub_meshes.written_meshes.size());
    ZEB_REPORT("PRJ:       {:s}", outputPath(output_directory, stem + ".prj"));

    // What the stages left out of the output, for --strict.
    ConversionReport const report;
    return finishedStatus(report, options);
}
} // namespace

int convertDeck(std::string const& input_path, std::string const& output_directory,
                ConversionOptions const& options)
{
    try
    {
        return convert(input_path, output_directory, options);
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
    auto const command_line = parseCommandLine(argc, argv);
    switch (command_line.action)
    {
    case CommandLine::Action::Usage:
        if (!command_line.problem.empty())
        {
            fmt::print(stderr, "inp2veld: {:s}\n", command_line.problem);
        }
        fmt::print(stderr, "{:s}", usageLine());
        return 1;
    case CommandLine::Action::Help:
        fmt::print("{:s}", helpText());
        return 0;
    case CommandLine::Action::Version:
        fmt::print("inp2veld {:s}\n", programVersion());
        return 0;
    case CommandLine::Action::Convert:
        break;
    }
    if (command_line.quiet)
    {
        BaseLib::setConsoleLogLevel("warn");
    }
    std::string const& input_path = command_line.input_path;
    std::string const& output_directory = command_line.output_directory;

    ZEB_INFO("=== INP to VELD Converter ===");
    ZEB_INFO("Input:  {:s}", input_path);
    ZEB_INFO("Output: {:s}", output_directory);

    return convertDeck(input_path, output_directory, command_line.conversion);
}
