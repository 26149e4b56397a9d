#pragma once

// The section writers of the project file. Each writes complete lines to the
// stream; all numbers go through formatNumber and all deck names through
// escapeXmlText, so the stream's own formatting state does not matter.

#include "converter/model/InpModel.h"
#include "converter/project/ProjectFile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace ProjectFile
{
/// Everything a section needs to know about the document being written.
struct Document
{
    InpModel const& model;
    std::string const& stem;
    std::map<std::string, std::int32_t> const& material_ids;
    std::string process_type;
    int dimension = 3;
    bool quadratic = false;
    ExportPlan const& plan;
    bool temperature_ic_from_conditions = false;
};

/// The name of the mesh a condition uses, when that mesh was written;
/// otherwise nothing, after a warning that the condition is left out.
std::optional<std::string> writtenMeshOf(Document const& document, ConditionRef const& ref);

/// Parameter names of the loads, as the parameters and the conditions
/// refer to them.
std::string cloadParameter(InpCload const& cload);
std::string dsloadParameter(InpSurfaceLoad const& dsload);
std::string dsfluxParameter(InpSurfaceLoad const& dsflux);
std::string cfluxParameter(InpCflux const& cflux);

/// True when the deck defines the curve `amplitude` with at least one point.
bool definesCurve(InpModel const& model, std::string const& amplitude);

/// The first value each node set's DOF takes, in the order the boundary
/// conditions are given: a later condition on the same DOF with another
/// value is not applied (the reader has named it).
class FirstBoundaryValues
{
public:
    /// True when the condition's value on `dof` is the first one given.
    bool isFirst(InpBoundary const& boundary, std::int32_t dof);

private:
    std::map<std::string, std::pair<double, std::string>> first_;
};

/// Writes indent(level), the text and a line end.
void writeLine(std::ostream& out, int level, std::string_view text);

/// "<tag>" + escaped text + "</tag>" at the given level.
void writeTextElement(std::ostream& out, int level, std::string_view tag, std::string_view text);

/// Material id from the index map, 0 when the material is not in it.
std::int32_t materialId(Document const& document, std::string const& name);

bool isMechanical(std::string const& process_type);

void writeMeshesSection(std::ostream& out, ProjectFileContext const& context);
void writeProcessesSection(std::ostream& out, Document const& document);
void writeTimeLoopSection(std::ostream& out, Document const& document);
void writeMediaSection(std::ostream& out, Document const& document);
void writeParametersSection(std::ostream& out, Document const& document);
void writeCurvesSection(std::ostream& out, Document const& document);
void writeProcessVariablesSection(std::ostream& out, Document const& document);
void writeSolversSections(std::ostream& out, Document const& document);
} // namespace ProjectFile
