#pragma once

// The closing report of a conversion: what went into the domain, what was
// left out and why, what was written, and how many warnings and errors the
// run logged. It comes last, just before "=== Conversion complete ===", so
// that a run that lost something cannot look like one that did not. The same
// report is written as JSON for programs (--report; its schema is in the
// README).

#include "converter/assemble/DomainMesh.h"
#include "converter/model/InpModel.h"

#include <cstddef>
#include <string>
#include <vector>

/// A condition of the deck that the project does not hold: the mesh it
/// would have used (empty when it never got one) and why it is left out.
struct LeftOutCondition
{
    std::string condition;
    std::string mesh;
    std::string reason;
};

/// A file the run wrote (or, in a dry run, would have written).
struct ReportedFile
{
    std::string file; ///< without the output directory
    /// "domain", "node set", "element set", "surface", "volume",
    /// "all nodes", "body flux" or "project".
    std::string kind;
    std::size_t points = 0;
    std::size_t cells = 0;
    /// Listed in the project's meshes section.
    bool listed = false;
    /// The conditions of the deck that use it.
    std::vector<std::string> conditions;
};

/// How long one stage of the run took.
struct StageTime
{
    std::string stage; ///< "read", "assemble", "domain", "sub-meshes", "project"
    double seconds = 0;
};

struct RunReport
{
    ElementTally elements;
    std::vector<InpSkippedKeyword> skipped_keywords;
    std::vector<InpSkippedParameter> skipped_parameters;
    std::size_t unconverted_procedures = 0;
    std::size_t sub_meshes_written = 0;
    std::vector<LeftOutCondition> conditions_left_out;
    /// Conditions that a later step changes or an OP=NEW removes: the
    /// project applies every step from the start.
    std::size_t conditions_changed_between_steps = 0;
    std::size_t warnings = 0; ///< logged during the run, before the report
    std::size_t errors = 0;

    // What the driver adds: the run itself.
    std::string input;
    std::string output_directory;
    bool dry_run = false;
    /// The exit status of the run.
    int status = 0;
    /// The run reached its closing report (false: it stopped on the way,
    /// `failure` says why).
    bool completed = false;
    std::string failure;
    std::vector<ReportedFile> files;
    std::vector<StageTime> stages;
    double wall_seconds = 0;
    double peak_memory_mib = 0;

    std::size_t elementsSkipped() const;
    /// True when any element, keyword, parameter, procedure or condition of
    /// the deck was left out, or a condition's change between steps was not
    /// kept.
    bool somethingLeftOut() const;
};

/// The parts of the report that come from the deck model.
RunReport reportOf(InpModel const& model, ElementTally elements);

/// Logs the report: info lines for what was done, warning lines for what
/// was left out. Before it, the count of each form of capped message the
/// console did not show in full.
void logRunReport(RunReport const& report);

/// The report as the JSON document of --report (format 1, see the README).
std::string reportJson(RunReport const& report);

/// The peak resident memory of the process so far, in MiB, as the system
/// counts it.
double peakMemoryMiB();
