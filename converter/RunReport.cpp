#include "converter/RunReport.h"

#include "BaseLib/LogReport.h"

#include <algorithm>
#include <string>

std::size_t RunReport::elementsSkipped() const
{
    std::size_t skipped = 0;
    for (auto const& [type, count] : elements)
        skipped += count.skipped;
    return skipped;
}

bool RunReport::somethingLeftOut() const
{
    return elementsSkipped() > 0 || !skipped_keywords.empty() || !skipped_parameters.empty() ||
           unconverted_procedures > 0 || !conditions_left_out.empty() ||
           conditions_changed_between_steps > 0;
}

RunReport reportOf(InpModel const& model, ElementTally elements)
{
    RunReport report;
    report.elements = std::move(elements);
    report.skipped_keywords = model.skipped_keywords;
    report.skipped_parameters = model.skipped_parameters;
    report.conditions_changed_between_steps = model.conditions_changed.size();
    for (auto const& left_out : model.conditions_left_out)
        report.conditions_left_out.push_back({left_out.condition, "", left_out.reason});
    for (auto const& step : model.steps)
    {
        if (!step.unconverted_procedure.empty())
            ++report.unconverted_procedures;
    }
    return report;
}

void logRunReport(RunReport const& report)
{
    ZEB_REPORT("=== Conversion report ===");
    std::size_t converted = 0;
    std::string types;
    for (auto const& [type, count] : report.elements)
    {
        if (count.converted == 0)
            continue;
        converted += count.converted;
        types += fmt::format("{:s}{:s}: {:d}", types.empty() ? "" : ", ", type, count.converted);
    }
    ZEB_REPORT("Elements converted: {:d}{:s}", converted,
               types.empty() ? std::string{} : " (" + types + ")");
    for (auto const& [type, count] : report.elements)
    {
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
        std::size_t const with_mesh = static_cast<std::size_t>(
            std::count_if(report.conditions_left_out.begin(), report.conditions_left_out.end(),
                          [](LeftOutCondition const& c) { return !c.mesh.empty(); }));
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
    ZEB_REPORT("Meshes written: the domain and {:d} sub-meshes", report.sub_meshes_written);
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
