#pragma once

// The solver project file <stem>.prj: one XML document naming the meshes the
// conversion wrote and describing the process, its parameters, curves,
// media, process variables, time loop and solvers.

#include "converter/export/ExportPlan.h"
#include "converter/model/InpModel.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// What the driver knows about the files it wrote before the project.
struct ProjectFileContext
{
    std::string stem;
    std::filesystem::path output_directory;
    /// File name (no directory) of the domain mesh, "<stem>_domain.vtu".
    std::string domain_mesh_file;
    /// The sub-meshes with their state: the project lists the written ones
    /// and leaves out every condition whose mesh was not written.
    ExportPlan const& plan;
    /// The domain mesh carries temperature_ic made from TEMPERATURE initial
    /// conditions (the project's initial temperature then refers to it).
    bool temperature_ic_from_conditions = false;
    /// The deck's element types in the order parts, instances, deck (see
    /// elementTypesOf); null to take them from the model's own lists.
    std::vector<std::string> const* element_types = nullptr;
};

/// Writes <output_directory>/<stem>.prj, whole or not at all (see
/// BaseLib::OutputFile). Returns false, after logging the error with the
/// system's reason, when it could not be written. `material_ids` numbers the
/// materials as the domain mesh's MaterialIDs do; a material missing from it
/// counts as id 0. A condition whose mesh the plan did not write is left
/// out with a warning naming it.
bool writeProjectFile(InpModel const& model, ProjectFileContext const& context,
                      std::map<std::string, std::int32_t> const& material_ids);

/// The boundary conditions and concentrated loads on DOFs that the solid
/// domain does not have (rotations, a third direction in a plane model) or
/// that the process does not solve: one entry per condition and range of
/// DOFs left out, as the project writer leaves them out. A condition whose
/// mesh was not written is not among them (it is counted with its mesh).
/// Logs one warning per reason, with the count and the first condition.
std::vector<InpLeftOutCondition> conditionsOffTheProcess(InpModel const& model,
                                                         ProjectFileContext const& context);

/// Process type for the procedure of the first step (any case) and the
/// thermal flag: "THERMO_MECHANICS", "STEADY_STATE_DIFFUSION",
/// "HYDRO_MECHANICS" or "SMALL_DEFORMATION".
std::string selectProcessType(std::string const& procedure, bool thermal);

/// The process type of the deck (selectProcessType of its first step's
/// procedure and isThermalModel).
std::string processTypeOf(InpModel const& model);

/// The surface pressures and fluxes and the concentrated fluxes whose field
/// the deck's process does not solve; the project leaves them out (and
/// names them when it is written).
std::vector<InpLeftOutCondition> loadsOutsideTheProcess(InpModel const& model);

/// True when any element type of the model is a quadratic type of the
/// element catalogue.
bool hasQuadraticElements(InpModel const& model);
bool hasQuadraticElements(std::vector<std::string> const& element_types);

/// 4 * level spaces.
std::string indent(int level);

/// The thermal flag: a temperature boundary condition (DOF 11), a surface
/// film, film or flux in the first step, or a material with non-zero
/// expansion.
bool isThermalModel(InpModel const& model);

/// 3 when any element type of the model is a three-dimensional type of the
/// element catalogue, otherwise 2.
int modelDimension(InpModel const& model);
int modelDimension(std::vector<std::string> const& element_types);

/// Fixed time stepping of the time loop, taken from the first step.
struct TimeStepping
{
    double delta_t = 1.0;
    double t_end = 1.0;
    std::int32_t repeat = 1;
};
TimeStepping timeStepping(InpModel const& model, std::string const& process_type);

/// A number as printf "%g" writes it (6 significant digits, "C" locale).
std::string formatNumber(double value);

/// Text from the deck made safe as XML character data: '&', '<' and '>'
/// become entity references, and the control characters XML does not allow
/// (all below 0x20 but tab, line feed and carriage return) become '_' with
/// a warning naming the text; everything else is kept as it is.
std::string escapeXmlText(std::string_view text);
