/*
 * Gathers what a conversion kept and lost into one record, then renders it as log lines or as
 * JSON. reportOf() fills the part that follows from the model and the element tally; run data such
 * as files, stages, warning counts and the dry-run flag keep their defaults until the caller sets
 * them, so that has to happen before logRunReport() or reportJson() reads the record. Both
 * renderers take it as const and work from the same fields. The skipped-element total and the
 * closing verdict are computed on demand from those fields, so they cannot drift from them.
 */
#include "converter/RunReport.h"

#include "BaseLib/LogReport.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>

// Sums over the tally at each call. One type may have both converted and skipped elements, so the
// converted count plays no part here.
std::size_t RunReport::elementsSkipped() const
{
    std::size_t skipped = 0;
    for (auto const& [type, count] : elements)
        skipped += count.skipped;
    return skipped;
}

// Warning and error counts are deliberately not consulted: a run that logged warnings but lost
// nothing gives false. A condition that changes between steps counts as a loss even though the
// condition itself is in the project.
bool RunReport::somethingLeftOut() const
{
    return elementsSkipped() > 0 || !skipped_keywords.empty() || !skipped_parameters.empty() ||
           unconverted_procedures > 0 || !conditions_left_out.empty() ||
           conditions_changed_between_steps > 0;
}

// Takes the tally by value so that a caller who no longer needs it can move it in; the model is
// only read and its lists are copied, so the report does not depend on the model's lifetime.
RunReport reportOf(InpModel const& model, ElementTally elements)
{
    RunReport report;
    report.elements = std::move(elements);
    report.skipped_keywords = model.skipped_keywords;
    report.skipped_parameters = model.skipped_parameters;
    report.conditions_changed_between_steps = model.conditions_changed.size();
    // The mesh name stays empty for these, which is how logRunReport() later tells them from
    // conditions whose mesh was not written.
    for (auto const& left_out : model.conditions_left_out)
        report.conditions_left_out.push_back({left_out.condition, "", left_out.reason});
    for (auto const& step : model.steps)
    {
        // Counts steps, not distinct procedures: two steps with the same unconverted procedure add
        // 2.
        if (!step.unconverted_procedure.empty())
            ++report.unconverted_procedures;
    }
    return report;
}

// Sections without anything to tell are skipped, except the element, mesh and warning totals,
// which are logged even when they are zero.
void logRunReport(RunReport const& report)
{
    BaseLib::logCappedCounts();
    ZEB_REPORT("=== Conversion report ===");
    std::size_t converted = 0;
    std::string types;
    for (auto const& [type, count] : report.elements)
    {
        // A type with only skipped elements would show up as "type: 0" here; it gets its own
        // warning in the next loop instead.
        if (count.converted == 0)
            continue;
        converted += count.converted;
        // The still empty string marks the first entry, so separators fall only between entries:
        // counts of 3 and 2 for types A and B give "A: 3, B: 2".
        types += fmt::format("{:s}{:s}: {:d}", types.empty() ? "" : ", ", type, count.converted);
    }
    ZEB_REPORT("Elements converted: {:d}{:s}", converted,
               types.empty() ? std::string{} : " (" + types + ")");
    for (auto const& [type, count] : report.elements)
    {
        // One line per type, because the reason is kept per type; the counts of these lines add up
        // to elementsSkipped().
        if (count.skipped > 0)
        {
            ZEB_WARN("Elements skipped: {:d} of type {:s} ({:s})", count.skipped,
                     type.empty() ? std::string("without a type") : type, count.reason);
        }
    }
    if (!report.skipped_keywords.empty())
    {
        std::string names;
        for (auto const& keyword : report.skipped_keywords)
            names += fmt::format("{:s}*{:s}", names.empty() ? "" : ", ", keyword.name);
        ZEB_WARN("Keywords not converted: {:d} ({:s})", report.skipped_keywords.size(), names);
    }
    if (!report.skipped_parameters.empty())
    {
        std::string names;
        for (auto const& parameter : report.skipped_parameters)
            names += fmt::format("{:s}{:s} {:s}", names.empty() ? "" : ", ", parameter.keyword,
                                 parameter.parameter);
        ZEB_WARN("Parameters not honoured: {:d} ({:s})", report.skipped_parameters.size(), names);
    }
    if (report.unconverted_procedures > 0)
    {
        ZEB_WARN("Steps with a procedure that is not converted: {:d}",
                 report.unconverted_procedures);
    }
    if (!report.conditions_left_out.empty())
    {
        // count_if returns a signed difference; the cast lets it be compared with and subtracted
        // from size() without mixing signs.
        auto const with_mesh = static_cast<std::size_t>(
            std::count_if(report.conditions_left_out.begin(), report.conditions_left_out.end(),
                          [](LeftOutCondition const& c) { return !c.mesh.empty(); }));
        // The split is logged only when some condition has no mesh name. With 5 left out, 3 of
        // them naming a mesh, the other branch logs 5, 3 and 2.
        if (with_mesh == report.conditions_left_out.size())
        {
            ZEB_WARN("Conditions left out of the project: {:d} (their meshes were not written)",
                     report.conditions_left_out.size());
        }
        else
        {
            ZEB_WARN("Conditions left out of the project: {:d} ({:d} whose meshes were not "
                     "written, {:d} the project cannot express)",
                     report.conditions_left_out.size(), with_mesh,
                     report.conditions_left_out.size() - with_mesh);
        }
    }
    if (report.conditions_changed_between_steps > 0)
    {
        ZEB_WARN("Conditions that change between steps, applied as first given: {:d}",
                 report.conditions_changed_between_steps);
    }
    ZEB_REPORT("Meshes {:s}: the domain and {:d} sub-meshes",
               report.dry_run ? "to write" : "written", report.sub_meshes_written);
    // These are the stored counts, so the warnings logged by this function do not change the
    // numbers it prints.
    if (report.warnings > 0 || report.errors > 0)
    {
        ZEB_WARN("Warnings: {:d}, errors: {:d}", report.warnings, report.errors);
    }
    else
    {
        ZEB_REPORT("Warnings: 0, errors: 0");
    }
    if (report.somethingLeftOut())
    {
        ZEB_WARN("Not everything in the deck was converted: {:d} elements skipped, {:d} keywords "
                 "and {:d} step procedures not converted, {:d} parameters not honoured, {:d} "
                 "conditions left out; see the warnings above",
                 report.elementsSkipped(), report.skipped_keywords.size(),
                 report.unconverted_procedures, report.skipped_parameters.size(),
                 report.conditions_left_out.size());
    }
}

// Gives 0 when the system call fails, so 0 means "not known". A reading of 2048 kilobytes comes
// out as 2.0.
double peakMemoryMiB()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    // Kilobytes on Linux; glibc declares the field inside a union.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Uses the ordered JSON type so that keys appear in the order they are written here; the plain
// type would sort them by name.
std::string reportJson(RunReport const& report)
{
    using Json = nlohmann::ordered_json;
    // Each list starts as an explicit array: a default-constructed value is null, and an empty
    // list would then be printed as null instead of [].
    Json files = Json::array();
    for (auto const& file : report.files)
    {
        files.push_back({{"file", file.file},
                         {"kind", file.kind},
                         {"points", file.points},
                         {"cells", file.cells},
                         {"listed", file.listed},
                         {"conditions", file.conditions}});
    }
    Json elements = Json::array();
    for (auto const& [type, count] : report.elements)
    {
        elements.push_back({{"type", type},
                            {"converted", count.converted},
                            {"skipped", count.skipped},
                            {"reason", count.reason}});
    }
    Json keywords = Json::array();
    for (auto const& keyword : report.skipped_keywords)
    {
        // The star is put back in front of the keyword name, as in the log, since the model's name
        // is used without it there too.
        keywords.push_back({{"keyword", "*" + keyword.name},
                            {"count", keyword.count},
                            {"first", keyword.first_location}});
    }
    Json parameters = Json::array();
    for (auto const& parameter : report.skipped_parameters)
    {
        parameters.push_back({{"keyword", parameter.keyword},
                              {"parameter", parameter.parameter},
                              {"count", parameter.count},
                              {"first", parameter.first_location}});
    }
    Json conditions = Json::array();
    for (auto const& condition : report.conditions_left_out)
    {
        conditions.push_back({{"condition", condition.condition},
                              {"mesh", condition.mesh},
                              {"reason", condition.reason}});
    }
    Json stages = Json::array();
    for (auto const& stage : report.stages)
        stages.push_back({{"stage", stage.stage}, {"seconds", stage.seconds}});

    // Programs read these keys, so renaming or dropping one changes the format. The lists are
    // built beforehand and copied in, and the third argument of dump() keeps valid non-ASCII text
    // as it is instead of escaping it.
    Json const document = {
        {"format", 1},
        {"input", report.input},
        {"output_directory", report.output_directory},
        {"dry_run", report.dry_run},
        {"status", report.status},
        {"completed", report.completed},
        {"failure", report.failure},
        {"files", files},
        {"elements", elements},
        {"keywords_not_converted", keywords},
        {"parameters_not_converted", parameters},
        {"procedures_not_converted", report.unconverted_procedures},
        {"conditions_left_out", conditions},
        {"conditions_changed_between_steps", report.conditions_changed_between_steps},
        {"warnings", report.warnings},
        {"errors", report.errors},
        {"stages", stages},
        {"wall_seconds", report.wall_seconds},
        {"peak_memory_mib", report.peak_memory_mib},
    };
    // Names from the deck need not be UTF-8: their bytes are replaced, not
    // refused.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
