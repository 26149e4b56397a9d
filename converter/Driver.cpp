#include "converter/Driver.h"

#include "BaseLib/LogReport.h"
#include "BaseLib/Logging.h"
#include "BaseLib/OutputFile.h"
#include "MeshLib/Mesh.h"
#include "converter/CommandLine.h"
#include "converter/RunReport.h"
#include "converter/assemble/DomainMesh.h"
#include "converter/export/DomainExport.h"
#include "converter/export/EarlierOutputs.h"
#include "converter/export/ExportPlan.h"
#include "converter/export/MeshNames.h"
#include "converter/export/SubMeshExport.h"
#include "converter/project/ProjectFile.h"
#include "converter/read/InpReader.h"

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
    std::size_t const warnings_before = BaseLib::warningsLogged();
    std::size_t const errors_before = BaseLib::errorsLogged();
    std::string const stem = fileStem(input_path);
    for (auto const& output : {outputPath(output_directory, domainMeshFileName(stem)),
                               outputPath(output_directory, stem + ".prj")})
    {
        if (BaseLib::refuseOutputOverInput(output, input_path))
        {
            return 1;
        }
    }

    InpModel model = readInpFile(input_path, options.reader_limits);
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
    DomainExportResult const domain_file =
        exportDomainMesh(*assembly.mesh, model, assembly.node_numbers, stem, output_directory,
                         &domain_cells, options.compress);
    if (!domain_file.written)
    {
        ZEB_ERR("Failed to write domain VTU.");
        return 1;
    }

    ExportPlan plan = planExport(model, stem, options.all_sets);
    exportSubMeshes(plan, *assembly.mesh, model, assembly.node_numbers, assembly.element_numbers,
                    output_directory, std::move(domain_cells), options.compress);

    ProjectFileContext const context{stem,
                                     output_directory,
                                     domainMeshFileName(stem),
                                     plan,
                                     domain_file.temperature_ic_from_conditions,
                                     &assembly.element_types};
    writeProjectFile(model, context, assembly.material_ids);
    for (auto& condition : conditionsOffTheProcess(model, context))
        model.conditions_left_out.push_back(std::move(condition));

    std::vector<std::string> written{domainMeshFileName(stem)};
    for (auto const& mesh : plan.meshes)
    {
        if (mesh.state == MeshState::Written)
            written.push_back(mesh.file);
    }
    warnAboutEarlierOutputs(output_directory, stem, written);

    RunReport report = reportOf(model, std::move(assembly.elements));
    for (auto const& load : loadsOutsideTheProcess(model))
        report.conditions_left_out.push_back({load.condition, "", load.reason});
    report.sub_meshes_written = plan.written();
    for (auto const& mesh : plan.meshes)
    {
        if (mesh.state == MeshState::Written)
            continue;
        for (auto const& condition : mesh.conditions)
            report.conditions_left_out.push_back(
                {condition.description, mesh.name, describeState(mesh)});
    }
    report.warnings = BaseLib::warningsLogged() - warnings_before;
    report.errors = BaseLib::errorsLogged() - errors_before;
    logRunReport(report);
    // The closing lines show in a quiet run too. Stages report what they
    // could not write in the log and go on: any error line fails the run.
    if (report.errors > 0)
    {
        ZEB_ERR("Conversion finished with {:d} error(s)", report.errors);
    }
    else
    {
        ZEB_REPORT("=== Conversion complete ===");
    }
    ZEB_REPORT("Domain:    {:s}", outputPath(output_directory, domainMeshFileName(stem)));
    ZEB_REPORT("Sub-meshes: {:d} written, {:d} listed in the project", plan.written(),
               plan.listedAndWritten());
    ZEB_REPORT("PRJ:       {:s}", outputPath(output_directory, stem + ".prj"));
    if (report.errors > 0)
    {
        return 1;
    }
    return finishedStatus(ConversionReport{report.somethingLeftOut()}, options);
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
