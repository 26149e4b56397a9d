/*
 * Carries a conversion from the command line to the exit status. runInp2veld parses the arguments,
 * opens the optional log and report files and calls convertDeck, which puts the timing, the
 * dry-run switch and the exception handler around convert. convert runs the stages in order: read,
 * assemble, domain, sub-meshes, project. They share one RunReport that is filled along the way, so
 * a run that stops early still leaves its stages and failure text there. Errors that stages merely
 * log are found by comparing the logger's counters before and after.
 */
#include "converter/Driver.h"

#include "BaseLib/LogReport.h"
#include "BaseLib/Logging.h"
#include "BaseLib/OutputFile.h"
#include "BaseLib/Progress.h"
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>

std::string fileStem(std::string const& path)
{
    std::filesystem::path name = std::filesystem::path(path).filename();
    // After the compression suffix one more extension goes, and no further ones: "deck.v2.inp"
    // gives "deck.v2".
    if (name.extension() == ".gz" || name.extension() == ".GZ")
    {
        name = name.stem();
    }
    return name.stem().string();
}

int finishedStatus(ConversionReport const& report, ConversionOptions const& options)
{
    // Status 3 is kept apart from the 1 of a failed run, so a caller can tell an incomplete
    // conversion from a broken one.
    return options.strict && report.left_out ? 3 : 0;
}

namespace
{
using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time cannot make a duration
// negative.
double secondsSince(Clock::time_point const start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Times the stages of a run into the report, one after the other.
class StageClock
{
public:
    explicit StageClock(RunReport& report) : report_(report) {}
    // Records the running stage on an early return or an exception too. Unwinding reaches this
    // before the handler in convertDeck, so the report there already has the stage that failed.
    ~StageClock() { end(); }
    // A copy would record the same stage a second time when it is destroyed.
    StageClock(StageClock const&) = delete;
    StageClock& operator=(StageClock const&) = delete;

    /// Ends the stage running and starts `stage`, shown on the progress
    /// line as `shown` with `total` files to write (0: no count).
    void begin(char const* stage, char const* shown, std::uint64_t total = 0)
    {
        end();
        stage_ = stage;
        started_ = Clock::now();
        BaseLib::Progress::stage(shown, total);
    }
    void end()
    {
        // Null means that no stage is running. An explicit end() followed by the destructor
        // therefore adds one entry, not two.
        if (stage_ != nullptr)
            report_.stages.push_back({stage_, secondsSince(started_)});
        stage_ = nullptr;
    }

private:
    // The report must outlive the clock, whose destructor still writes to it.
    RunReport& report_;
    // Just the pointer is kept, so a stage name has to outlive the clock; the string literals
    // passed by convert do.
    char const* stage_ = nullptr;
    Clock::time_point started_;
};

char const* fileKind(PlannedMesh const& mesh)
{
    switch (mesh.source)
    {
    case MeshSource::NodeSet:
        return "node set";
    case MeshSource::ElementSet:
        // An element set written as a whole is reported differently from a volume taken from one.
        return mesh.whole_set ? "element set" : "volume";
    case MeshSource::Surface:
        return "surface";
    case MeshSource::AllNodes:
        return "all nodes";
    case MeshSource::BodyFlux:
        return "body flux";
    }
    // Stands outside the switch, without a default case, so that compilers can still warn about an
    // enumerator that is not handled.
    return "";
}

// Returns 1 with report.failure set when it stops early. Past the domain file it carries on to the
// closing report and derives the status from the errors logged and, in strict mode, from what was
// left out.
int convert(std::string const& input_path, std::string const& output_directory,
            ConversionOptions const& options, RunReport& report)
{
    // The counters are not reset here, so the run's own count is a difference: 2 before and 5
    // after makes 3.
    std::size_t const warnings_before = BaseLib::warningsLogged();
    std::size_t const errors_before = BaseLib::errorsLogged();
    std::string const stem = fileStem(input_path);
    // These two names follow from the stem alone, so they can be checked before the deck is read
    // and before anything is written.
    for (auto const& output : {outputPath(output_directory, domainMeshFileName(stem)),
                               outputPath(output_directory, stem + ".prj")})
    {
        if (BaseLib::refuseOutputOverInput(output, input_path))
        {
            report.failure = "an output would replace the input deck";
            return 1;
        }
    }

    StageClock clock(report);
    clock.begin("read", "Reading");
    InpModel model = readInpFile(input_path, options.reader_limits);
    // The assembly takes the deck's own node and element lists, and frees
    // them once the domain is built; every later stage reads the rest of
    // the model as the reader made it.
    clock.begin("assemble", "Assembling");
    DeckMesh deck_mesh = takeDeckMesh(model);
    DomainAssembly assembly =
        assembleDomain(model, std::move(deck_mesh), MeshNames::domainMeshName(stem));
    if (!assembly.mesh)
    {
        ZEB_ERR("Failed to create domain mesh.");
        report.failure = "Failed to create domain mesh.";
        return 1;
    }

    // A dry run makes no folder; every output file it opens takes its
    // content and forgets it.
    if (!options.dry_run)
    {
        // An existing folder is no error. A folder that cannot be created throws, and convertDeck
        // turns that into status 1. Coming after the assembly, this leaves no new folder behind
        // for a deck without a usable mesh.
        std::filesystem::create_directories(output_directory);
    }

    // The domain file's cell arrays serve again for a volume of the whole
    // domain.
    clock.begin("domain", "Writing");
    // Filled by the domain export and handed on to the sub-mesh export, so it has to live across
    // both stages.
    std::shared_ptr<MeshLib::VtuCells const> domain_cells;
    DomainExportResult const domain_file =
        exportDomainMesh(*assembly.mesh, model, assembly.node_numbers, stem, output_directory,
                         &domain_cells, options.compress);
    if (!domain_file.written)
    {
        ZEB_ERR("Failed to write domain VTU.");
        report.failure = "Failed to write domain VTU.";
        return 1;
    }
    report.files.push_back({domainMeshFileName(stem),
                            "domain",
                            assembly.mesh->getNodeCount(),
                            assembly.mesh->getElementCount(),
                            true,
                            {}});

    ExportPlan plan = planExport(model, stem, options.all_sets);
    // The 2 stands for the domain file and the project file. With 5 planned sub-meshes the total
    // is 7: the domain makes 1 done, the project stage starts at 6, and the closing advance
    // reaches 7.
    auto const planned_files = static_cast<std::uint64_t>(
        2 + std::count_if(plan.meshes.begin(), plan.meshes.end(),
                          [](PlannedMesh const& m) { return m.state == MeshState::Planned; }));
    clock.begin("sub-meshes", "Writing", planned_files);
    BaseLib::Progress::done(1);
    exportSubMeshes(plan, *assembly.mesh, model, assembly.node_numbers, assembly.element_numbers,
                    output_directory, std::move(domain_cells), options.compress);

    clock.begin("project", "Writing", planned_files);
    // Each stage sets its count anew. Everything except the project file counts as done here, even
    // if a planned sub-mesh was not written.
    BaseLib::Progress::done(planned_files - 1);
    ProjectFileContext const context{stem,
                                     output_directory,
                                     domainMeshFileName(stem),
                                     plan,
                                     domain_file.temperature_ic_from_conditions,
                                     &assembly.element_types};
    // The result does not stop the run; it decides further down whether the project file is
    // entered in the report.
    bool const project_written = writeProjectFile(model, context, assembly.material_ids);
    // The project names the conditions of unwritten meshes as it reaches
    // them; those it passes by for another reason (a DOF it leaves out) are
    // named here, so that every condition counted as left out is named.
    for (auto const& mesh : plan.meshes)
    {
        if (mesh.state == MeshState::Written)
            continue;
        for (auto const& condition : mesh.conditions)
            warnLeftOutWithItsMesh(condition, mesh);
    }
    // Has to happen before reportOf, which takes the deck's part of the report from the model.
    for (auto& condition : conditionsOffTheProcess(model, context))
        model.conditions_left_out.push_back(std::move(condition));
    BaseLib::Progress::advance();
    // Ends the timing here so that the reporting below is not charged to the project stage.
    clock.end();

    std::vector<std::string> written{domainMeshFileName(stem)};
    for (auto const& mesh : plan.meshes)
    {
        if (mesh.state == MeshState::Written)
            written.push_back(mesh.file);
    }
    warnAboutEarlierOutputs(output_directory, stem, written);

    // Fields are taken over one by one because report already holds the input, stages and files of
    // this run; assigning the whole object would wipe them.
    RunReport deck_report = reportOf(model, std::move(assembly.elements));
    report.elements = std::move(deck_report.elements);
    report.skipped_keywords = std::move(deck_report.skipped_keywords);
    report.skipped_parameters = std::move(deck_report.skipped_parameters);
    report.unconverted_procedures = deck_report.unconverted_procedures;
    report.conditions_left_out = std::move(deck_report.conditions_left_out);
    report.conditions_changed_between_steps = deck_report.conditions_changed_between_steps;
    // Appended after the assignment to conditions_left_out above, which would otherwise overwrite
    // these entries.
    for (auto const& load : loadsOutsideTheProcess(model))
        report.conditions_left_out.push_back({load.condition, "", load.reason});
    report.sub_meshes_written = plan.written();
    for (auto const& mesh : plan.meshes)
    {
        // A written mesh becomes a file entry that carries its conditions. For a mesh in another
        // state, its conditions are entered as left out, with the mesh name and the state as the
        // reason.
        if (mesh.state == MeshState::Written)
        {
            ReportedFile file{mesh.file, fileKind(mesh), mesh.points, mesh.cells, mesh.listed, {}};
            for (auto const& condition : mesh.conditions)
                file.conditions.push_back(condition.description);
            report.files.push_back(std::move(file));
            continue;
        }
        for (auto const& condition : mesh.conditions)
            report.conditions_left_out.push_back(
                {condition.description, mesh.name, describeState(mesh)});
    }
    if (project_written)
    {
        report.files.push_back({stem + ".prj", "project", 0, 0, false, {}});
    }
    // Taken after the last stage and after the check for earlier outputs, so that their messages
    // count as well.
    report.warnings = BaseLib::warningsLogged() - warnings_before;
    report.errors = BaseLib::errorsLogged() - errors_before;
    // Means that the run reached its closing report, not that it succeeded: it is set even when
    // errors were logged, and convertDeck then still prints time and memory.
    report.completed = true;
    logRunReport(report);
    // The closing lines show in a quiet run too. Stages report what they
    // could not write in the log and go on: any error line fails the run.
    if (report.errors > 0)
    {
        ZEB_ERR("Conversion finished with {:d} error(s)", report.errors);
    }
    else if (options.dry_run)
    {
        ZEB_REPORT("=== Dry run complete: nothing was written ===");
    }
    else
    {
        ZEB_REPORT("=== Conversion complete ===");
    }
    ZEB_REPORT("Domain:    {:s}", outputPath(output_directory, domainMeshFileName(stem)));
    ZEB_REPORT("Sub-meshes: {:d} {:s}, {:d} listed in the project", plan.written(),
               options.dry_run ? "to write" : "written", plan.listedAndWritten());
    ZEB_REPORT("PRJ:       {:s}", outputPath(output_directory, stem + ".prj"));
    // Errors are tested first, so status 1 wins over the 3 of a strict run.
    if (report.errors > 0)
    {
        return 1;
    }
    // somethingLeftOut is asked last, once the lists of the report have been filled.
    return finishedStatus(ConversionReport{report.somethingLeftOut()}, options);
}
} // namespace

int convertDeck(std::string const& input_path, std::string const& output_directory,
                ConversionOptions const& options, RunReport* run_report)
{
    auto const started = Clock::now();
    RunReport own_report;
    // Callers that pass no report get a local one, so the code below need not test for null.
    RunReport& report = run_report != nullptr ? *run_report : own_report;
    report.input = input_path;
    report.output_directory = output_directory;
    report.dry_run = options.dry_run;
    // The switch belongs to the OutputFile class, not to one file, so it reaches the files that
    // the stages open on their own.
    BaseLib::OutputFile::setDiscarding(options.dry_run);
    int status = 1;
    try
    {
        status = convert(input_path, output_directory, options, report);
    }
    catch (std::exception const& e)
    {
        ZEB_ERR("Error: {:s}", e.what());
        report.failure = e.what();
        status = 1;
    }
    // Reached after success and after a caught exception alike. It has to be off again before the
    // caller commits the log and report files, which a dry run still produces.
    BaseLib::OutputFile::setDiscarding(false);
    // A run that stopped before its closing report still says how many
    // messages the console left out.
    BaseLib::logCappedCounts();
    // Filled in outside the try block so that a failed run reports its status, time and memory
    // too.
    report.status = status;
    report.wall_seconds = secondsSince(started);
    report.peak_memory_mib = peakMemoryMiB();
    if (report.completed)
    {
        ZEB_REPORT("Converted in {:.2f} s, peak memory {:.0f} MiB", report.wall_seconds,
                   report.peak_memory_mib);
    }
    return status;
}

namespace
{
/// An output named on the command line beside the conversion's own (the
/// log, the report): refused over the input deck, created before the run
/// so that a name that cannot be written fails it at once.
std::unique_ptr<BaseLib::OutputFile> openSideOutput(std::string const& path,
                                                    std::string const& input_path)
{
    // Null stands for "not asked for" as well as for "failed"; the caller tells them apart by
    // looking at the path again.
    if (path.empty())
        return nullptr;
    if (BaseLib::refuseOutputOverInput(path, input_path))
        return nullptr;
    auto file = std::make_unique<BaseLib::OutputFile>(std::filesystem::path(path));
    if (!file->isOpen())
        return nullptr;
    return file;
}
} // namespace

int runInp2veld(int argc, char const* const* argv)
{
    BaseLib::initZEBLogger("info");
    auto const command_line = parseCommandLine(argc, argv);
    switch (command_line.action)
    {
    case CommandLine::Action::Usage:
        // The usage line goes to the error stream with status 1, with the problem before it if
        // there is one. Requested help goes to standard output with status 0.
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
        // The console shows less; a full log still gets every line.
        BaseLib::setConsoleSinkLevel("warn");
    }
    std::string const& input_path = command_line.input_path;
    std::string const& output_directory = command_line.output_directory;

    auto log_file = openSideOutput(command_line.log_path, input_path);
    auto report_file = openSideOutput(command_line.report_path, input_path);
    // A null file with a non-empty path means it was refused or could not be opened, and the run
    // ends before the deck is touched.
    if ((!command_line.log_path.empty() && !log_file) ||
        (!command_line.report_path.empty() && !report_file))
    {
        return 1;
    }
    if (log_file)
    {
        // The logger gets a pointer to a stream that log_file owns, so it must be detached before
        // that file is committed or destroyed.
        BaseLib::setFullLog(&log_file->stream());
    }
    BaseLib::Progress::start(!command_line.quiet);

    ZEB_INFO("=== INP to VELD Converter ===");
    ZEB_INFO("Input:  {:s}", input_path);
    ZEB_INFO("Output: {:s}", output_directory);

    RunReport report;
    // The report is filled even if the conversion fails, so the JSON below is written for failed
    // runs too.
    int status = convertDeck(input_path, output_directory, command_line.conversion, &report);
    BaseLib::Progress::stop();
    if (report_file)
    {
        // Written while the full log is still attached, so that messages from this step can reach
        // it. A failed commit turns even a successful conversion into status 1.
        report_file->stream() << reportJson(report);
        if (!report_file->commit())
            status = 1;
    }
    if (log_file)
    {
        // Detach first: nothing may be logged to the stream once the file is being committed.
        BaseLib::setFullLog(nullptr);
        if (!log_file->commit())
            status = 1;
    }
    return status;
}
