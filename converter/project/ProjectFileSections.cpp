// The meshes, processes, media, parameters and curves sections.

#include "converter/project/ProjectFileSections.h"

#include "BaseLib/Logging.h"
#include "converter/export/MeshNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace ProjectFile
{
// Turns the deck model and the export plan into the meshes, processes, media, parameters and
// curves parts of the project XML, written line by line straight to the stream. The parts refer to
// each other by text: a constitutive relation names its E_ and nu_ parameters, a scaled parameter
// names its curve, and the process variables name parameters by strings that must match the ones
// built here. Materials are tied to the mesh by the id from materialId, used for constitutive
// relations and media alike. Where several conditions form one parameter name the first wins, so
// model conditions are visited before those of the steps.
void writeLine(std::ostream& out, int level, std::string_view text)
{
    out << indent(level) << text << '\n';
}

// Only the text is escaped, not the tag, so the tag must be a fixed name that is valid XML. A deck
// name such as A&B comes out as A&amp;B.
void writeTextElement(std::ostream& out, int level, std::string_view tag, std::string_view text)
{
    out << indent(level) << '<' << tag << '>' << escapeXmlText(text) << "</" << tag << ">\n";
}

std::int32_t materialId(Document const& document, std::string const& name)
{
    auto const it = document.material_ids.find(name);
    return it == document.material_ids.end() ? 0 : it->second;
}

// Nothing is returned in two cases. When the plan has no mesh for the condition the result is
// empty without a warning; when the mesh is planned but not written, the condition is named in a
// warning first. Callers test whether the condition concerns them before they call this, otherwise
// they would log warnings for conditions of another variable.
std::optional<std::string> writtenMeshOf(Document const& document, ConditionRef const& ref)
{
    PlannedMesh const* mesh = document.plan.meshOf(ref);
    if (mesh == nullptr)
    {
        return std::nullopt;
    }
    if (mesh->state == MeshState::Written)
    {
        return mesh->name;
    }
    // One mesh can serve several conditions, so the list is searched for the entry of this very
    // reference to let the warning name the right one.
    for (auto const& condition : mesh->conditions)
    {
        if (condition.ref == ref)
        {
            warnLeftOutWithItsMesh(condition, *mesh);
            break;
        }
    }
    return std::nullopt;
}

// The DOF is part of the name, so loads on DOFs 1 and 2 of one target get two parameters: target
// TIP with DOF 2 gives cload_TIP_dof2. The step is not part of it, so the same target and DOF in a
// later step forms the same name and the first magnitude stays.
std::string cloadParameter(InpCload const& cload)
{
    return "cload_" + cload.target + "_dof" + std::to_string(cload.dof);
}

// The label is part of the name, so two loads of different kinds on one surface keep separate
// values.
std::string dsloadParameter(InpSurfaceLoad const& dsload)
{
    return "dsload_" + dsload.surface + "_" + dsload.label;
}

std::string dsfluxParameter(InpSurfaceLoad const& dsflux)
{
    return "dsflux_" + dsflux.surface;
}

std::string cfluxParameter(InpCflux const& cflux)
{
    return "cflux_" + cflux.target;
}

// The process types that solve for displacement. They get constitutive relations, a displacement
// variable and the sigma and epsilon output; STEADY_STATE_DIFFUSION gets none of these.
bool isMechanical(std::string const& process_type)
{
    return process_type == "SMALL_DEFORMATION" || process_type == "THERMO_MECHANICS" ||
           process_type == "HYDRO_MECHANICS";
}

// A curve without points counts as undefined because writeCurvesSection leaves it out; a parameter
// scaled by it would refer to a curve that is not in the project.
bool definesCurve(InpModel const& model, std::string const& amplitude)
{
    auto const it = model.amplitudes.find(amplitude);
    return it != model.amplitudes.end() && !it->second.points.empty();
}

// True does not mean that the condition is new: a repeat with the same value and amplitude is
// accepted too. With 0.5, then 0.7, then 0.5 on DOF 2 of one set, the answers are true, false,
// true. Callers therefore need their own check against writing an entry twice.
bool FirstBoundaryValues::isFirst(InpBoundary const& boundary, std::int32_t dof)
{
    std::string const key = boundary.nset + "|" + std::to_string(dof);
    // try_emplace leaves an existing entry untouched, so the stored value stays the first one
    // however many conditions follow. The call has a lasting effect, so the order in which
    // conditions are passed decides which one wins.
    auto const [it, inserted] =
        first_.try_emplace(key, std::pair{boundary.value, boundary.amplitude});
    if (inserted)
    {
        return true;
    }
    auto const& [value, amplitude] = it->second;
    // NaN never compares equal to itself, so without the second test a repeated NaN condition
    // would be taken for one with another value.
    bool const same_value =
        value == boundary.value || (std::isnan(value) && std::isnan(boundary.value));
    return same_value && amplitude == boundary.amplitude;
}

namespace
{
// ---- parameter forms ------------------------------------------------------

void writeConstantText(std::ostream& out, std::string const& name, std::string const& value_text)
{
    // The name is escaped but the value text is written as given, so callers pass a formatted
    // number or a fixed literal.
    writeLine(out, 2, "<parameter>");
    writeTextElement(out, 3, "name", name);
    writeLine(out, 3, "<type>Constant</type>");
    writeLine(out, 3, "<value>" + value_text + "</value>");
    writeLine(out, 2, "</parameter>");
}

// Values pass through formatNumber and keep six significant digits: 7850.1234 is written as
// 7850.12.
void writeConstant(std::ostream& out, std::string const& name, double value)
{
    writeConstantText(out, name, formatNumber(value));
}

// The field read is temperature_ic whatever the parameter is called, so the initial temperature
// and temperature_bc differ only in name and in the mesh they read from.
void writeMeshField(std::ostream& out, std::string const& name, std::string const& mesh)
{
    writeLine(out, 2, "<parameter>");
    writeTextElement(out, 3, "name", name);
    writeLine(out, 3, "<type>MeshNode</type>");
    writeLine(out, 3, "<field_name>temperature_ic</field_name>");
    writeTextElement(out, 3, "mesh", mesh);
    writeLine(out, 2, "</parameter>");
}

/// A constant, or a constant "<name>_base" scaled by the named curve.
void writeMaybeScaled(std::ostream& out, std::string const& name, double value,
                      std::string const& amplitude)
{
    if (amplitude.empty())
    {
        writeConstant(out, name, value);
        return;
    }
    // The value goes into a helper parameter of its own, because the scaled one holds only
    // references: to the curve and to the parameter it multiplies. For bc_TOP_dof1 with value 0.2
    // this gives bc_TOP_dof1_base = 0.2 and bc_TOP_dof1 scaled by the curve.
    writeConstant(out, name + "_base", value);
    writeLine(out, 2, "<parameter>");
    writeTextElement(out, 3, "name", name);
    writeLine(out, 3, "<type>CurveScaled</type>");
    writeTextElement(out, 3, "curve", amplitude);
    writeTextElement(out, 3, "parameter", name + "_base");
    writeLine(out, 2, "</parameter>");
}

/// The parameters of the conditions, each name defined once: the first
/// condition that forms a name defines it (the reader has named every
/// condition whose value changes). A curve the deck does not define, or
/// defines without points, is named in a warning and the parameter is a
/// constant.
class ConditionParameters
{
public:
    ConditionParameters(std::ostream& out, Document const& document)
        : out_(out), document_(document)
    {
    }

    // An empty amplitude means no curve, so the value is written as a plain constant under the
    // same rule of one definition per name.
    void constant(std::string const& name, double value) { scaled(name, value, {}); }

    void scaled(std::string const& name, double value, std::string const& amplitude)
    {
        // The name is claimed before the curve is looked up. A later condition with the same name
        // is dropped whole, value and curve, and a warning about a missing curve appears at most
        // once per parameter.
        if (!written_.insert(name).second)
        {
            return;
        }
        writeMaybeScaled(out_, name, value, curveOf(name, amplitude));
    }

    // Defines the bc_ parameters that the Dirichlet entries refer to. The name pattern, the
    // treatment of zero and the DOF range must match DirichletWriter, or an entry would name a
    // parameter that does not exist.
    void boundary(InpBoundary const& boundary)
    {
        auto write = [&](std::int32_t dof)
        {
            // Only the first value of a DOF counts; a homogeneous one uses
            // dirichlet_zero (NaN is non-zero).
            if (firstBoundaryValue(boundary, dof) && boundary.value != 0.0)
            {
                scaled("bc_" + boundary.nset + "_dof" + std::to_string(dof), boundary.value,
                       boundary.amplitude);
            }
        };
        // The first DOF is written whatever its number, which covers the scalar DOFs 8 and 11.
        // Only a range starting at a displacement DOF is expanded further.
        write(boundary.first_dof);
        if (boundary.first_dof >= 1 && boundary.first_dof <= 3)
        {
            // Cuts the range at the model dimension: DOFs 1 to 6 give 1, 2 and 3 in a solid model
            // but only 1 and 2 in a plane one.
            std::int32_t const last = std::min(boundary.last_dof, document_.dimension);
            for (std::int32_t k = boundary.first_dof + 1; k <= last; ++k)
            {
                write(k);
            }
        }
    }

private:
    bool firstBoundaryValue(InpBoundary const& boundary, std::int32_t dof)
    {
        return boundary_values_.isFirst(boundary, dof);
    }

    std::string curveOf(std::string const& name, std::string const& amplitude) const
    {
        // An empty amplitude passes straight through without a warning, since it is the normal
        // case of a constant load.
        if (amplitude.empty() || definesCurve(document_.model, amplitude))
        {
            return amplitude;
        }
        ZEB_WARN("The amplitude '{:s}' of parameter '{:s}' {:s}: the parameter is a constant",
                 amplitude, name,
                 document_.model.amplitudes.contains(amplitude) ? "has no points"
                                                                : "is not defined in the deck");
        // The empty result makes writeMaybeScaled fall back to a constant, so the condition keeps
        // its full value for the whole run instead of being lost.
        return {};
    }

    std::ostream& out_;
    Document const& document_;
    std::set<std::string> written_;
    FirstBoundaryValues boundary_values_;
};

void writeTemperatureParameters(std::ostream& out, Document const& document)
{
    InpModel const& model = document.model;
    // The initial temperature has three sources in falling priority: the field on the domain mesh,
    // a plain 0 when the deck lists node temperatures, and otherwise the first TEMPERATURE initial
    // condition. With no such condition it is 0 as well.
    if (document.temperature_ic_from_conditions)
    {
        writeMeshField(out, "temperature0", MeshNames::domainMeshName(document.stem));
    }
    else if (!model.node_temperatures.empty())
    {
        writeConstantText(out, "temperature0", "0");
    }
    else
    {
        // Only a TEMPERATURE initial condition gives the initial temperature.
        auto const temperature = std::ranges::find(
            model.initial_conditions, std::string("TEMPERATURE"), &InpInitialCondition::type);
        writeConstant(out, "temperature0",
                      temperature == model.initial_conditions.end() ? 0.0 : temperature->value);
    }
    // temperature_bc is defined exactly when writeTemperatureVariable may refer to it, as both
    // test node_temperatures. The name from the plan is preferred so that both use the same mesh.
    if (!model.node_temperatures.empty())
    {
        PlannedMesh const* all_nodes =
            document.plan.meshOf({ConditionKind::NodeTemperatures, 0, 0});
        writeMeshField(out, "temperature_bc",
                       all_nodes ? all_nodes->name : MeshNames::allNodesMeshName(document.stem));
    }
}

void writePropertyBlock(std::ostream& out, int level, std::string const& name,
                        std::string const& value_text)
{
    writeLine(out, level, "<property>");
    writeLine(out, level + 1, "<name>" + name + "</name>");
    writeLine(out, level + 1, "<type>Constant</type>");
    writeLine(out, level + 1, "<value>" + value_text + "</value>");
    writeLine(out, level, "</property>");
}

// Only an exact zero is replaced; negative values and NaN pass through unchanged.
double orSubstitute(double value, double substitute)
{
    return value == 0.0 ? substitute : value;
}

void writeMedium(std::ostream& out, Document const& document, InpMaterial const& material)
{
    bool const thermo = document.process_type == "THERMO_MECHANICS";
    bool const expands = material.expansion != 0.0;
    bool const conducts = material.conductivity != 0.0 || (thermo && expands);

    writeLine(out, 3, "<phases>");
    writeLine(out, 4, "<phase>");
    writeLine(out, 5, "<type>Solid</type>");
    writeLine(out, 5, "<properties>");
    writePropertyBlock(out, 6, "density", formatNumber(orSubstitute(material.density, 1.0)));
    // A missing heat capacity becomes 1e15 and a missing conductivity 1e-10 further down. With
    // such a large capacity and so small a conductivity, conduction hardly changes the
    // temperature, while the equation still has both coefficients.
    if (material.specific_heat != 0.0 || (thermo && expands))
    {
        writePropertyBlock(out, 6, "specific_heat_capacity",
                           formatNumber(orSubstitute(material.specific_heat, 1e15)));
    }
    if (conducts)
    {
        writePropertyBlock(out, 6, "thermal_conductivity",
                           formatNumber(orSubstitute(material.conductivity, 1e-10)));
    }
    // In THERMO_MECHANICS the expansivity is written even when it is 0, so materials that do not
    // expand still carry the property.
    if (expands || thermo)
    {
        writePropertyBlock(out, 6, "thermal_expansivity", formatNumber(material.expansion));
    }
    writeLine(out, 5, "</properties>");
    writeLine(out, 4, "</phase>");
    writeLine(out, 3, "</phases>");
    if (conducts)
    {
        writeLine(out, 3, "<properties>");
        // No substitute is needed here: outside THERMO_MECHANICS the block is reached only with a
        // non-zero conductivity.
        if (document.process_type == "STEADY_STATE_DIFFUSION")
        {
            writePropertyBlock(out, 4, "diffusion", formatNumber(material.conductivity));
        }
        writePropertyBlock(out, 4, "reference_temperature", "0");
        writeLine(out, 3, "</properties>");
    }
}

/// Gravity magnitude for the fluid density: the last positive gravity load.
double gravityMagnitude(InpModel const& model)
{
    // Standard gravity in m/s², used when no gravity load has a positive magnitude. A deck in
    // other units has to bring its own gravity load for the density to come out in its units.
    double g = 9.80665;
    for (auto const& step : model.steps)
    {
        for (auto const& dload : step.dloads)
        {
            // There is no early exit, so a later load replaces an earlier one: magnitudes 9.81 and
            // then 10 give 10. Zero and negative magnitudes are ignored, which keeps the result
            // positive for the division in writePorousMedium.
            if (dload.is_gravity && dload.magnitude > 0.0)
            {
                g = dload.magnitude;
            }
        }
    }
    return g;
}

/// Porosity from the first positive initial void ratio, else 0.5.
double initialPorosity(InpModel const& model)
{
    for (auto const& condition : model.initial_conditions)
    {
        if (condition.type == "RATIO" && condition.value > 0.0)
        {
            // Void ratio is pore volume over solid volume and porosity is pore volume over total
            // volume, hence e / (1 + e). A ratio of 0.25 gives 0.2, and the result stays below 1.
            return condition.value / (1.0 + condition.value);
        }
    }
    return 0.5;
}

void writePorousMedium(std::ostream& out, Document const& document, InpMaterial const& material)
{
    double const sw = material.specific_weight;
    double const g = gravityMagnitude(document.model);

    writeLine(out, 3, "<phases>");
    writeLine(out, 4, "<phase>");
    writeLine(out, 5, "<type>AqueousLiquid</type>");
    writeLine(out, 5, "<properties>");
    writePropertyBlock(out, 6, "viscosity", formatNumber(1.0));
    // Specific weight is density times gravity, so 9810 with g = 9.81 gives a density of 1000.
    // Without a positive specific weight the density is 1.
    writePropertyBlock(out, 6, "density", formatNumber(sw > 0.0 ? sw / g : 1.0));
    writeLine(out, 5, "</properties>");
    writeLine(out, 4, "</phase>");
    writeLine(out, 4, "<phase>");
    writeLine(out, 5, "<type>Solid</type>");
    writeLine(out, 5, "<properties>");
    writePropertyBlock(out, 6, "density", formatNumber(orSubstitute(material.density, 1.0)));
    writeLine(out, 5, "</properties>");
    writeLine(out, 4, "</phase>");
    writeLine(out, 3, "</phases>");
    writeLine(out, 3, "<properties>");
    writePropertyBlock(out, 4, "porosity", formatNumber(initialPorosity(document.model)));
    writePropertyBlock(out, 4, "biot_coefficient", "1");
    writePropertyBlock(out, 4, "reference_temperature", "293.15");
    writePropertyBlock(out, 4, "permeability", formatNumber(material.permeability / sw));
    writeLine(out, 3, "</properties>");
}

std::string joinNumbers(std::vector<double> const& values)
{
    std::string joined;
    for (double const v : values)
    {
        // The separator goes before each number but the first, so the text has no leading or
        // trailing blank; an empty list gives an empty string.
        if (!joined.empty())
        {
            joined += ' ';
        }
        joined += formatNumber(v);
    }
    return joined;
}
} // namespace

void writeMeshesSection(std::ostream& out, ProjectFileContext const& context)
{
    writeLine(out, 1, "<meshes>");
    writeTextElement(out, 2, "mesh", context.domain_mesh_file);
    for (auto const& mesh : context.plan.meshes)
    {
        // Both conditions are needed: a mesh that was not written would be a reference to a file
        // that is not there, and a written one that is not marked as listed stays out too.
        if (mesh.listed && mesh.state == MeshState::Written)
        {
            writeTextElement(out, 2, "mesh", mesh.file);
        }
    }
    writeLine(out, 1, "</meshes>");
}

void writeProcessesSection(std::ostream& out, Document const& document)
{
    std::string const& type = document.process_type;
    bool const mechanical = isMechanical(type);

    writeLine(out, 1, "<processes>");
    writeLine(out, 2, "<process>");
    writeLine(out, 3, "<name>MainProcess</name>");
    writeLine(out, 3, "<type>" + type + "</type>");
    // Quadratic elements have shape functions of higher degree, so they get one integration order
    // more than linear ones.
    writeLine(out, 3,
              std::string("<integration_order>") + (document.quadratic ? "3" : "2") +
                  "</integration_order>");
    if (mechanical)
    {
        // One relation per material, with the same id as its medium. The parameter names E_ and
        // nu_ plus the material name must match those defined in writeParametersSection.
        for (auto const& [name, material] : document.model.materials)
        {
            writeLine(out, 3,
                      "<constitutive_relation id=\"" + std::to_string(materialId(document, name)) +
                          "\">");
            writeLine(out, 4, "<type>LinearElasticIsotropic</type>");
            writeTextElement(out, 4, "youngs_modulus", "E_" + name);
            writeTextElement(out, 4, "poissons_ratio", "nu_" + name);
            writeLine(out, 3, "</constitutive_relation>");
        }
    }
    if (type != "STEADY_STATE_DIFFUSION")
    {
        // The first gravity load of each step; the last step having one wins.
        std::array<double, 3> gravity{0.0, 0.0, 0.0};
        for (auto const& step : document.model.steps)
        {
            for (auto const& dload : step.dloads)
            {
                if (dload.is_gravity)
                {
                    for (std::size_t i = 0; i < 3; ++i)
                    {
                        // The direction is used as given, without normalising: magnitude 9.81
                        // along (0, 0, -1) gives (0, 0, -9.81).
                        gravity[i] = dload.magnitude * dload.direction[i];
                    }
                    // Leaves only the loop over this step's loads. Later steps are still visited
                    // and overwrite the vector if they have gravity; a step without it keeps the
                    // earlier one.
                    break;
                }
            }
        }
        // The vector must have as many components as the displacement. A plane model drops the
        // third, and a deck without gravity gets zeros rather than no element.
        std::vector<double> const components(gravity.begin(),
                                             gravity.begin() + (document.dimension == 3 ? 3 : 2));
        writeLine(out, 3,
                  "<specific_body_force>" + joinNumbers(components) + "</specific_body_force>");
    }
    // The values are the names of the variables written by writeProcessVariablesSection, so a
    // renamed variable has to be changed in both places.
    writeLine(out, 3, "<process_variables>");
    if (type == "THERMO_MECHANICS")
    {
        writeLine(out, 4, "<temperature>temperature</temperature>");
        writeLine(out, 4, "<displacement>displacement</displacement>");
    }
    else if (type == "HYDRO_MECHANICS")
    {
        writeLine(out, 4, "<pressure>pressure</pressure>");
        writeLine(out, 4, "<displacement>displacement</displacement>");
    }
    else if (type == "STEADY_STATE_DIFFUSION")
    {
        writeLine(out, 4, "<process_variable>temperature</process_variable>");
    }
    else
    {
        writeLine(out, 4, "<process_variable>displacement</process_variable>");
    }
    writeLine(out, 3, "</process_variables>");
    writeLine(out, 3, "<secondary_variables>");
    // The output names are listed again among the output variables in writeTimeLoopSection and
    // must stay the same there.
    if (mechanical)
    {
        writeLine(out, 4, R"(<secondary_variable internal_name="sigma" output_name="sigma"/>)");
        writeLine(out, 4, R"(<secondary_variable internal_name="epsilon" output_name="epsilon"/>)");
    }
    if (type == "HYDRO_MECHANICS")
    {
        writeLine(out, 4,
                  R"(<secondary_variable internal_name="velocity" output_name="velocity"/>)");
    }
    writeLine(out, 3, "</secondary_variables>");
    writeLine(out, 2, "</process>");
    writeLine(out, 1, "</processes>");
}

void writeMediaSection(std::ostream& out, Document const& document)
{
    writeLine(out, 1, "<media>");
    for (auto const& [name, material] : document.model.materials)
    {
        writeLine(out, 2, "<medium id=\"" + std::to_string(materialId(document, name)) + "\">");
        if (document.process_type == "HYDRO_MECHANICS")
        {
            writePorousMedium(out, document, material);
        }
        else
        {
            writeMedium(out, document, material);
        }
        writeLine(out, 2, "</medium>");
    }
    writeLine(out, 1, "</media>");
}

void writeParametersSection(std::ostream& out, Document const& document)
{
    InpModel const& model = document.model;
    std::string const& type = document.process_type;

    writeLine(out, 1, "<parameters>");
    for (auto const& [name, material] : model.materials)
    {
        // E_ and nu_ are written for every process type, even though only the mechanical ones
        // refer to them.
        writeConstant(out, "E_" + name, material.youngs_modulus);
        writeConstant(out, "nu_" + name, material.poisson_ratio);
        if (material.expansion != 0.0 && type == "THERMO_MECHANICS")
        {
            writeConstant(out, "alpha_" + name, material.expansion);
        }
    }

    // The number of zeros has to match the components of the displacement variable, so it follows
    // the model dimension.
    writeLine(out, 2, "<parameter>");
    writeLine(out, 3, "<name>displacement0</name>");
    writeLine(out, 3, "<type>Constant</type>");
    writeLine(out, 3,
              std::string("<values>") + (document.dimension == 3 ? "0 0 0" : "0 0") + "</values>");
    writeLine(out, 2, "</parameter>");
    // One shared parameter serves all homogeneous Dirichlet conditions, so those need no bc_
    // parameter of their own.
    writeConstantText(out, "dirichlet_zero", "0");
    if (type == "HYDRO_MECHANICS")
    {
        writeConstantText(out, "pressure0", "0");
    }
    if (type == "THERMO_MECHANICS" || type == "STEADY_STATE_DIFFUSION")
    {
        writeTemperatureParameters(out, document);
    }

    // One object handles all conditions, because its memory of names and first values must span
    // the model and every step. The boundary conditions are passed in the order the process
    // variables use: model first, then step by step.
    ConditionParameters parameters(out, document);
    for (auto const& boundary : model.boundaries)
    {
        parameters.boundary(boundary);
    }
    for (auto const& step : model.steps)
    {
        for (auto const& boundary : step.boundaries)
        {
            parameters.boundary(boundary);
        }
    }

    for (auto const& step : model.steps)
    {
        for (auto const& sfilm : step.sfilms)
        {
            // A film needs two parameters, the coefficient and the sink temperature.
            // EntryWriter::robin builds both names from the same key, so the prefixes must agree
            // with it.
            parameters.constant("film_coeff_" + sfilm.target, sfilm.film_coefficient);
            parameters.constant("film_temp_" + sfilm.target, sfilm.sink_temperature);
        }
        for (auto const& film : step.films)
        {
            std::string const key = MeshNames::filmSurfaceName(film.target, film.face);
            parameters.constant("film_coeff_" + key, film.film_coefficient);
            parameters.constant("film_temp_" + key, film.sink_temperature);
        }
        for (auto const& cload : step.cloads)
        {
            parameters.scaled(cloadParameter(cload), cload.magnitude, cload.amplitude);
        }
        for (auto const& dload : step.dloads)
        {
            if (!dload.is_gravity)
            {
                // The sign is turned because a positive pressure pushes into the surface while the
                // traction counts along the outward normal: a pressure of 100 is written as -100.
                // The surface loads below are turned in the same way; fluxes and concentrated
                // loads keep their sign.
                parameters.scaled("neumann_" + dload.elset + "_" +
                                      MeshNames::dloadLabel(dload.load_type),
                                  -dload.magnitude, dload.amplitude);
            }
        }
        for (auto const& dflux : step.dfluxes)
        {
            std::string const label = MeshNames::dfluxLabel(dflux.load_type);
            // Body fluxes and surface fluxes get different names, matching the split in
            // writeTemperatureVariable, where the former become volumetric source terms and the
            // latter Neumann conditions.
            std::string const name =
                MeshNames::isBodyFluxLabel(label)
                    ? "dflux_bf_" + dflux.elset
                    : MeshNames::dfluxSurfaceName(dflux.elset, dflux.load_type);
            parameters.scaled(name, dflux.magnitude, dflux.amplitude);
        }
        for (auto const& dsload : step.dsloads)
        {
            parameters.scaled(dsloadParameter(dsload), -dsload.magnitude, dsload.amplitude);
        }
        for (auto const& dsflux : step.dsfluxes)
        {
            parameters.scaled(dsfluxParameter(dsflux), dsflux.magnitude, dsflux.amplitude);
        }
        for (auto const& cflux : step.cfluxes)
        {
            parameters.scaled(cfluxParameter(cflux), cflux.magnitude, cflux.amplitude);
        }
    }
    writeLine(out, 1, "</parameters>");
}

void writeCurvesSection(std::ostream& out, Document const& document)
{
    // Without amplitudes the whole section is left out instead of being written empty.
    if (document.model.amplitudes.empty())
    {
        return;
    }
    writeLine(out, 1, "<curves>");
    for (auto const& [key, amplitude] : document.model.amplitudes)
    {
        // Must agree with definesCurve, which makes a parameter constant when its curve has no
        // points.
        if (amplitude.points.empty())
        {
            continue;
        }
        std::vector<double> times;
        std::vector<double> values;
        // Splits the points into two lists of equal length and order: (0, 0) and (1, 5) become
        // coords 0 1 and values 0 5.
        for (auto const& [time, value] : amplitude.points)
        {
            times.push_back(time);
            values.push_back(value);
        }
        writeLine(out, 2, "<curve>");
        writeTextElement(out, 3, "name", amplitude.name);
        writeLine(out, 3, "<coords>" + joinNumbers(times) + "</coords>");
        writeLine(out, 3, "<values>" + joinNumbers(values) + "</values>");
        writeLine(out, 2, "</curve>");
    }
    writeLine(out, 1, "</curves>");
}
} // namespace ProjectFile
