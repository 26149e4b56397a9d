#pragma once

// The closing report of a conversion: what went into the domain, what was
// left out and why, what was written, and how many warnings and errors the
// run logged. It comes last, just before "=== Conversion complete ===", so
// that a run that lost something cannot look like one that did not.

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

    std::size_t elementsSkipped() const;
    /// True when any element, keyword, parameter, procedure or condition of
    /// the deck was left out, or a condition's change between steps was not
    /// kept.
    bool somethingLeftOut() const;
};

/// The parts of the report that come from the deck model.
RunReport reportOf(InpModel const& model, ElementTally elements);

/// Logs the report: info lines for what was done, warning lines for what
/// was left out.
void logRunReport(RunReport const& report);
