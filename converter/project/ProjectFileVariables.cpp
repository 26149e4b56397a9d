// The process variables with their boundary conditions and source terms,
// the time loop and the solvers.

#include "converter/export/MeshNames.h"
#include "converter/project/ProjectFileSections.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>
#include <set>
#include <string>

namespace ProjectFile
{
namespace
{
// Writes the unknowns that the process solves, with their boundary conditions and source terms,
// then the time loop and the solver settings. For each variable the model's conditions are walked
// first and those of the steps after them; every condition is paired with a reference through
// which its mesh is found, and one without a written mesh gives no entry. The two writer classes
// live as long as one variable and remember what they wrote, so a condition repeated in several
// steps gives one entry. Entries name parameters that writeParametersSection defines, so both
// sides must build the same strings and choose the same first value.
void writeDirichlet(std::ostream& out, std::string const& mesh, std::string const& component,
                    std::string const& parameter)
{
    writeLine(out, 4, "<boundary_condition>");
    writeTextElement(out, 5, "mesh", mesh);
    writeLine(out, 5, "<type>Dirichlet</type>");
    writeLine(out, 5, "<component>" + component + "</component>");
    writeTextElement(out, 5, "parameter", parameter);
    writeLine(out, 4, "</boundary_condition>");
}

/// The Dirichlet entries of one variable; an entry already written for this
/// variable is not written again.
class DirichletWriter
{
public:
    DirichletWriter(std::ostream& out, Document const& document) : out_(out), document_(document) {}

    /// DOFs 1 to 3, one component per DOF up to the model dimension.
    void displacement(InpBoundary const& boundary, ConditionRef const& ref)
    {
        // Tested before the mesh is looked up, because writtenMeshOf logs a warning when the mesh
        // was not written. A temperature or pressure condition must not be reported from here.
        if (boundary.first_dof < 1 || boundary.first_dof > 3)
        {
            return;
        }
        auto const written = writtenMeshOf(document_, ref);
        if (!written)
        {
            return;
        }
        std::string const& mesh = *written;
        // Same cut as for the parameters: DOFs 1 to 6 give components 0 to 2 in a solid model and
        // 0 to 1 in a plane one. A condition on DOF 3 alone gives no entry in a plane model, as
        // the loop does not run.
        std::int32_t const last = std::min(boundary.last_dof, document_.dimension);
        for (std::int32_t k = boundary.first_dof; k <= last; ++k)
        {
            // Skips just this DOF. A range 1 to 3 whose DOF 1 already has another value can still
            // constrain DOFs 2 and 3.
            if (!first_values_.isFirst(boundary, k))
            {
                continue;
            }
            // DOFs count from 1, components from 0, so DOF 2 is component 1.
            std::string const component = std::to_string(k - 1);
            std::string const parameter = parameterName(boundary, k);
            // isFirst also accepts an exact repeat, so this set is what keeps a condition given
            // again in a later step from being written twice. The component belongs in the key: a
            // set fixed at 0 in two directions uses dirichlet_zero for both and would otherwise
            // lose the second.
            if (written_.insert(fmt::format("{:s}|{:s}|{:s}", mesh, component, parameter)).second)
            {
                writeDirichlet(out_, mesh, component, parameter);
            }
        }
    }

    /// A scalar variable constrained through one DOF (11 temperature, 8 pressure).
    void scalar(InpBoundary const& boundary, std::int32_t dof, ConditionRef const& ref)
    {
        // Leaves conditions on other DOFs to the other variables, again before the mesh lookup and
        // its possible warning.
        if (boundary.first_dof != dof)
        {
            return;
        }
        auto const written = writtenMeshOf(document_, ref);
        if (!written)
        {
            return;
        }
        std::string const& mesh = *written;
        std::string const parameter = parameterName(boundary, dof);
        // The order of the tests matters: a refused value must not enter the set of written
        // entries. No component is needed in the key, since a scalar variable has only component
        // 0.
        if (first_values_.isFirst(boundary, dof) && written_.insert(mesh + "|" + parameter).second)
        {
            writeDirichlet(out_, mesh, "0", parameter);
        }
    }

private:
    // Gives the same name that ConditionParameters::boundary defines. A zero value gets no bc_
    // parameter there, so it has to map to dirichlet_zero here.
    static std::string parameterName(InpBoundary const& boundary, std::int32_t dof)
    {
        if (boundary.value == 0.0) // NaN is non-zero
        {
            return "dirichlet_zero";
        }
        return "bc_" + boundary.nset + "_dof" + std::to_string(dof);
    }

    std::ostream& out_;
    Document const& document_;
    std::set<std::string> written_;
    FirstBoundaryValues first_values_;
};

/// The boundary conditions and source terms other than Dirichlet of one
/// variable, each entry once: an entry already written (same mesh, type,
/// component and parameter; for Robin the same mesh, alpha and u_0) is not
/// written again.
class EntryWriter
{
public:
    EntryWriter(std::ostream& out, Document const& document) : out_(out), document_(document) {}

    void normalTraction(ConditionRef const& ref, std::string const& parameter)
    {
        // The key starts with the entry type, so entries of different types on one mesh never
        // clash. The empty field between the bars stands for the component, which this type does
        // not have.
        if (auto const mesh = meshOnce(ref, "NormalTraction||" + parameter))
        {
            writeLine(out_, 4, "<boundary_condition>");
            writeTextElement(out_, 5, "mesh", *mesh);
            writeLine(out_, 5, "<type>NormalTraction</type>");
            writeTextElement(out_, 5, "parameter", parameter);
            writeLine(out_, 4, "</boundary_condition>");
        }
    }

    // The key stands for two parameters, film_coeff_ and film_temp_ plus the key, so comparing the
    // key alone compares both.
    void robin(ConditionRef const& ref, std::string const& key)
    {
        if (auto const mesh = meshOnce(ref, "Robin|" + key))
        {
            writeLine(out_, 4, "<boundary_condition>");
            writeTextElement(out_, 5, "mesh", *mesh);
            writeLine(out_, 5, "<type>Robin</type>");
            writeTextElement(out_, 5, "alpha", "film_coeff_" + key);
            writeTextElement(out_, 5, "u_0", "film_temp_" + key);
            writeLine(out_, 4, "</boundary_condition>");
        }
    }

    void neumann(ConditionRef const& ref, std::string const& parameter)
    {
        if (auto const mesh = meshOnce(ref, "Neumann|0|" + parameter))
        {
            writeLine(out_, 4, "<boundary_condition>");
            writeTextElement(out_, 5, "mesh", *mesh);
            writeLine(out_, 5, "<type>Neumann</type>");
            writeLine(out_, 5, "<component>0</component>");
            writeTextElement(out_, 5, "parameter", parameter);
            writeLine(out_, 4, "</boundary_condition>");
        }
    }

    // The component is part of the entry's key and of its text, so forces in two directions on one
    // mesh remain two entries.
    void nodal(ConditionRef const& ref, std::int32_t component, std::string const& parameter)
    {
        std::string const c = std::to_string(component);
        if (auto const mesh = meshOnce(ref, "Nodal|" + c + "|" + parameter))
        {
            writeLine(out_, 4, "<source_term>");
            writeTextElement(out_, 5, "mesh", *mesh);
            writeLine(out_, 5, "<type>Nodal</type>");
            writeLine(out_, 5, "<component>" + c + "</component>");
            writeTextElement(out_, 5, "parameter", parameter);
            writeLine(out_, 4, "</source_term>");
        }
    }

    // Written without a component, unlike the nodal source term.
    void volumetric(ConditionRef const& ref, std::string const& parameter)
    {
        if (auto const mesh = meshOnce(ref, "Volumetric||" + parameter))
        {
            writeLine(out_, 4, "<source_term>");
            writeTextElement(out_, 5, "mesh", *mesh);
            writeLine(out_, 5, "<type>Volumetric</type>");
            writeTextElement(out_, 5, "parameter", parameter);
            writeLine(out_, 4, "</source_term>");
        }
    }

private:
    /// The condition's written mesh, when its entry is not written yet.
    std::optional<std::string> meshOnce(ConditionRef const& ref, std::string const& entry)
    {
        // The lookup comes before the check for duplicates, so each condition whose mesh was not
        // written is reported, even when an equal entry exists.
        auto mesh = writtenMeshOf(document_, ref);
        // The entry is recorded only if there is a mesh. A condition left out for lack of one does
        // not block a later equal condition.
        if (mesh && !written_.insert(*mesh + "|" + entry).second)
        {
            return std::nullopt;
        }
        return mesh;
    }

    std::ostream& out_;
    Document const& document_;
    std::set<std::string> written_;
};

void writeNormalTraction(EntryWriter& entries, InpDload const& dload, ConditionRef const& ref)
{
    std::string const label = MeshNames::dloadLabel(dload.load_type);
    // Only labels made of P and at least one more character, such as P2, become a traction.
    // Gravity is handled as the specific body force of the process, and the test runs before any
    // mesh lookup.
    if (dload.is_gravity || label.size() < 2 || label.front() != 'P')
    {
        return;
    }
    // The parameter name repeats the one from writeParametersSection, where the sign has already
    // been turned; nothing is negated here.
    entries.normalTraction(ref, "neumann_" + dload.elset + "_" + label);
}

void writeNeumann(EntryWriter& entries, InpDflux const& dflux, ConditionRef const& ref)
{
    // Body fluxes act in the volume and are written later as source terms, so they are passed over
    // here.
    if (MeshNames::isBodyFluxLabel(MeshNames::dfluxLabel(dflux.load_type)))
    {
        return;
    }
    entries.neumann(ref, MeshNames::dfluxSurfaceName(dflux.elset, dflux.load_type));
}

void writeNodal(EntryWriter& entries, Document const& document, InpCload const& cload,
                ConditionRef const& ref)
{
    // Loads on DOFs that the displacement does not have are dropped: DOF 3 in a plane model, DOFs
    // 4 to 6 in any model. DOF 2 passes and becomes component 1.
    if (cload.dof < 1 || cload.dof > document.dimension)
    {
        return;
    }
    entries.nodal(ref, cload.dof - 1, cloadParameter(cload));
}

bool isBodyFlux(InpDflux const& dflux)
{
    return MeshNames::isBodyFluxLabel(MeshNames::dfluxLabel(dflux.load_type));
}

// Opens the process_variable element and leaves it open; the caller adds its conditions and must
// write the closing tag. The initial condition is the name of a parameter, not a value.
void writeVariableHeader(std::ostream& out, std::string const& name, int components, int order,
                         std::string const& initial_condition)
{
    writeLine(out, 2, "<process_variable>");
    writeLine(out, 3, "<name>" + name + "</name>");
    writeLine(out, 3, "<components>" + std::to_string(components) + "</components>");
    writeLine(out, 3, "<order>" + std::to_string(order) + "</order>");
    writeLine(out, 3, "<initial_condition>" + initial_condition + "</initial_condition>");
}

void writeDisplacementVariable(std::ostream& out, Document const& document)
{
    InpModel const& model = document.model;
    // In HYDRO_MECHANICS the displacement has order 2 even on a mesh of linear elements, while the
    // pressure stays at order 1. This mixed interpolation is the usual way to keep the pressure of
    // the coupled problem free of oscillations.
    int const order = (document.process_type == "HYDRO_MECHANICS" || document.quadratic) ? 2 : 1;
    writeVariableHeader(out, "displacement", document.dimension, order, "displacement0");

    writeLine(out, 3, "<boundary_conditions>");
    // Both objects are shared by the model conditions and all steps. Creating them anew per step
    // would forget the first values and write repeated conditions again.
    DirichletWriter dirichlet(out, document);
    EntryWriter entries(out, document);
    for (std::size_t i = 0; i < model.boundaries.size(); ++i)
    {
        // The reference holds the kind, the step and the position in that step's list. Step 0
        // means the model itself, so the conditions of steps[0] carry step 1. The plan is searched
        // with these numbers, so an index that is off by one finds no mesh or the wrong one.
        dirichlet.displacement(model.boundaries[i], {ConditionKind::Boundary, 0, i});
    }
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& step = model.steps[s];
        for (std::size_t i = 0; i < step.boundaries.size(); ++i)
        {
            dirichlet.displacement(step.boundaries[i], {ConditionKind::Boundary, s + 1, i});
        }
        for (std::size_t i = 0; i < step.dloads.size(); ++i)
        {
            // The position counts all distributed loads, including gravity and other labels that
            // give no entry, so the list must not be filtered before it is numbered.
            writeNormalTraction(entries, step.dloads[i], {ConditionKind::Dload, s + 1, i});
        }
        for (std::size_t i = 0; i < step.dsloads.size(); ++i)
        {
            entries.normalTraction({ConditionKind::Dsload, s + 1, i},
                                   dsloadParameter(step.dsloads[i]));
        }
    }
    writeLine(out, 3, "</boundary_conditions>");

    // The source_terms element is written only if some step has concentrated loads.
    bool const has_cloads = std::any_of(model.steps.begin(), model.steps.end(),
                                        [](InpStep const& s) { return !s.cloads.empty(); });
    if (has_cloads)
    {
        writeLine(out, 3, "<source_terms>");
        for (std::size_t s = 0; s < model.steps.size(); ++s)
        {
            auto const& cloads = model.steps[s].cloads;
            for (std::size_t i = 0; i < cloads.size(); ++i)
            {
                writeNodal(entries, document, cloads[i], {ConditionKind::Cload, s + 1, i});
            }
        }
        writeLine(out, 3, "</source_terms>");
    }
    writeLine(out, 2, "</process_variable>");
}

void writeTemperatureVariable(std::ostream& out, Document const& document)
{
    InpModel const& model = document.model;
    // Unlike the displacement, the temperature takes its order from the mesh alone: 2 for
    // quadratic elements, otherwise 1.
    writeVariableHeader(out, "temperature", 1, document.quadratic ? 2 : 1, "temperature0");

    writeLine(out, 3, "<boundary_conditions>");
    DirichletWriter dirichlet(out, document);
    EntryWriter entries(out, document);
    for (std::size_t i = 0; i < model.boundaries.size(); ++i)
    {
        // DOF 11 is the temperature; conditions on other DOFs are ignored by scalar.
        dirichlet.scalar(model.boundaries[i], 11, {ConditionKind::Boundary, 0, i});
    }
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& step = model.steps[s];
        for (std::size_t i = 0; i < step.boundaries.size(); ++i)
        {
            dirichlet.scalar(step.boundaries[i], 11, {ConditionKind::Boundary, s + 1, i});
        }
        for (std::size_t i = 0; i < step.sfilms.size(); ++i)
        {
            // The surface name is the key here, while element films use filmSurfaceName of target
            // and face. The parameters section forms the same two keys.
            entries.robin({ConditionKind::Sfilm, s + 1, i}, step.sfilms[i].target);
        }
        for (std::size_t i = 0; i < step.films.size(); ++i)
        {
            auto const& film = step.films[i];
            entries.robin({ConditionKind::Film, s + 1, i},
                          MeshNames::filmSurfaceName(film.target, film.face));
        }
        for (std::size_t i = 0; i < step.dfluxes.size(); ++i)
        {
            writeNeumann(entries, step.dfluxes[i], {ConditionKind::Dflux, s + 1, i});
        }
        for (std::size_t i = 0; i < step.dsfluxes.size(); ++i)
        {
            entries.neumann({ConditionKind::Dsflux, s + 1, i}, dsfluxParameter(step.dsfluxes[i]));
        }
    }
    // The node temperatures of the deck form a single condition on one mesh, so the reference has
    // step 0 and position 0. The entry goes past the DirichletWriter and is written after the
    // conditions given by DOF 11.
    if (!model.node_temperatures.empty())
    {
        if (auto const mesh = writtenMeshOf(document, {ConditionKind::NodeTemperatures, 0, 0}))
        {
            writeDirichlet(out, *mesh, "0", "temperature_bc");
        }
    }
    writeLine(out, 3, "</boundary_conditions>");

    // Surface fluxes alone do not open the element, since they are already written as Neumann
    // conditions above. A concentrated flux or at least one body flux is needed.
    bool const has_source =
        std::any_of(model.steps.begin(), model.steps.end(),
                    [](InpStep const& s) {
                        return !s.cfluxes.empty() ||
                               std::any_of(s.dfluxes.begin(), s.dfluxes.end(), isBodyFlux);
                    });
    if (has_source)
    {
        writeLine(out, 3, "<source_terms>");
        for (std::size_t s = 0; s < model.steps.size(); ++s)
        {
            auto const& dfluxes = model.steps[s].dfluxes;
            for (std::size_t i = 0; i < dfluxes.size(); ++i)
            {
                // The filter sits inside the loop, so i remains the position in the full list of
                // fluxes, as the reference requires.
                if (isBodyFlux(dfluxes[i]))
                {
                    entries.volumetric({ConditionKind::Dflux, s + 1, i},
                                       "dflux_bf_" + dfluxes[i].elset);
                }
            }
        }
        for (std::size_t s = 0; s < model.steps.size(); ++s)
        {
            auto const& cfluxes = model.steps[s].cfluxes;
            for (std::size_t i = 0; i < cfluxes.size(); ++i)
            {
                // The temperature has a single component, hence the fixed 0. These entries come in
                // a second pass, so the body fluxes of all steps stand before the concentrated
                // ones.
                entries.nodal({ConditionKind::Cflux, s + 1, i}, 0, cfluxParameter(cfluxes[i]));
            }
        }
        writeLine(out, 3, "</source_terms>");
    }
    writeLine(out, 2, "</process_variable>");
}

void writePressureVariable(std::ostream& out, Document const& document)
{
    // The order is fixed at 1, whatever the elements, to stay one below the displacement of the
    // same process.
    writeVariableHeader(out, "pressure", 1, 1, "pressure0");
    writeLine(out, 3, "<boundary_conditions>");
    DirichletWriter dirichlet(out, document);
    auto const& model = document.model;
    for (std::size_t i = 0; i < model.boundaries.size(); ++i)
    {
        // DOF 8 is the pore pressure. Loads have no entry for this variable; it takes Dirichlet
        // conditions only.
        dirichlet.scalar(model.boundaries[i], 8, {ConditionKind::Boundary, 0, i});
    }
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& boundaries = model.steps[s].boundaries;
        for (std::size_t i = 0; i < boundaries.size(); ++i)
        {
            dirichlet.scalar(boundaries[i], 8, {ConditionKind::Boundary, s + 1, i});
        }
    }
    writeLine(out, 3, "</boundary_conditions>");
    writeLine(out, 2, "</process_variable>");
}

// Used for the reference in the time loop and for the definition in the solver section, so the two
// cannot drift apart.
std::string nonlinearSolverName(Document const& document)
{
    return document.process_type == "STEADY_STATE_DIFFUSION" ? "basic_picard" : "basic_newton";
}
} // namespace

void writeProcessVariablesSection(std::ostream& out, Document const& document)
{
    std::string const& type = document.process_type;
    writeLine(out, 1, "<process_variables>");
    // The variables written here must be those named in writeProcessesSection. A coupled process
    // gets two, with the displacement first.
    if (isMechanical(type))
    {
        writeDisplacementVariable(out, document);
    }
    if (type == "THERMO_MECHANICS" || type == "STEADY_STATE_DIFFUSION")
    {
        writeTemperatureVariable(out, document);
    }
    if (type == "HYDRO_MECHANICS")
    {
        writePressureVariable(out, document);
    }
    writeLine(out, 1, "</process_variables>");
}

void writeTimeLoopSection(std::ostream& out, Document const& document)
{
    std::string const& type = document.process_type;
    // The step sizes come from the first step of the deck and depend on the process type.
    TimeStepping const stepping = timeStepping(document.model, type);
    std::string const repeat = std::to_string(stepping.repeat);

    writeLine(out, 1, "<time_loop>");
    writeLine(out, 2, "<processes>");
    writeLine(out, 3, "<process ref=\"MainProcess\">");
    writeLine(out, 4, "<nonlinear_solver>" + nonlinearSolverName(document) + "</nonlinear_solver>");
    writeLine(out, 4, "<convergence_criterion>");
    writeLine(out, 5, "<type>DeltaX</type>");
    writeLine(out, 5, "<norm_type>NORM2</norm_type>");
    // The limit is absolute, so how strict it is depends on the units and the size of the
    // unknowns.
    writeLine(out, 5, "<abstol>1e-6</abstol>");
    writeLine(out, 4, "</convergence_criterion>");
    writeLine(out, 4, "<time_discretization>");
    writeLine(out, 5, "<type>BackwardEuler</type>");
    writeLine(out, 4, "</time_discretization>");
    writeLine(out, 4, "<time_stepping>");
    writeLine(out, 5, "<type>FixedTimeStepping</type>");
    writeLine(out, 5, "<t_initial>0</t_initial>");
    writeLine(out, 5, "<t_end>" + formatNumber(stepping.t_end) + "</t_end>");
    writeLine(out, 5, "<timesteps>");
    writeLine(out, 6, "<pair>");
    // One pair describes the whole run: repeat steps of equal length delta_t. Ten steps of 0.1
    // cover a time of 1.
    writeLine(out, 7, "<repeat>" + repeat + "</repeat>");
    writeLine(out, 7, "<delta_t>" + formatNumber(stepping.delta_t) + "</delta_t>");
    writeLine(out, 6, "</pair>");
    writeLine(out, 5, "</timesteps>");
    writeLine(out, 4, "</time_stepping>");
    writeLine(out, 3, "</process>");
    writeLine(out, 2, "</processes>");
    writeLine(out, 2, "<output>");
    writeLine(out, 3, "<type>VTK</type>");
    writeTextElement(out, 3, "prefix", document.stem);
    writeLine(out, 3, "<timesteps>");
    writeLine(out, 4, "<pair>");
    // The same count as for the time steps, with each_steps set to 1, so a result is written after
    // every step.
    writeLine(out, 5, "<repeat>" + repeat + "</repeat>");
    writeLine(out, 5, "<each_steps>1</each_steps>");
    writeLine(out, 4, "</pair>");
    writeLine(out, 3, "</timesteps>");
    writeLine(out, 3, "<variables>");
    bool const mechanical = isMechanical(type);
    // True for the same three processes as isMechanical, so displacement and the stresses below
    // appear together.
    if (type != "STEADY_STATE_DIFFUSION")
    {
        writeLine(out, 4, "<variable>displacement</variable>");
    }
    if (type == "HYDRO_MECHANICS")
    {
        writeLine(out, 4, "<variable>pressure</variable>");
    }
    if (type == "THERMO_MECHANICS" || type == "STEADY_STATE_DIFFUSION")
    {
        writeLine(out, 4, "<variable>temperature</variable>");
    }
    if (mechanical)
    {
        writeLine(out, 4, "<variable>sigma</variable>");
        writeLine(out, 4, "<variable>epsilon</variable>");
    }
    if (type == "HYDRO_MECHANICS")
    {
        writeLine(out, 4, "<variable>velocity</variable>");
    }
    writeLine(out, 3, "</variables>");
    // The braces are placeholders in the text for the program that reads the project. The string
    // must go out unchanged, so it must not pass through a format call here.
    writeLine(out, 3, "<suffix>_ts_{:timestep}_t_{:time}</suffix>");
    writeLine(out, 2, "</output>");
    writeLine(out, 1, "</time_loop>");
}

void writeSolversSections(std::ostream& out, Document const& document)
{
    bool const picard = document.process_type == "STEADY_STATE_DIFFUSION";
    writeLine(out, 1, "<nonlinear_solvers>");
    writeLine(out, 2, "<nonlinear_solver>");
    writeLine(out, 3, "<name>" + nonlinearSolverName(document) + "</name>");
    writeLine(out, 3, std::string("<type>") + (picard ? "Picard" : "Newton") + "</type>");
    // The diffusion problem gets a single Picard pass, as its medium is written with constant
    // coefficients; the other processes may take up to 50 Newton iterations.
    writeLine(out, 3, std::string("<max_iter>") + (picard ? "1" : "50") + "</max_iter>");
    writeLine(out, 3, "<linear_solver>general_linear_solver</linear_solver>");
    writeLine(out, 2, "</nonlinear_solver>");
    writeLine(out, 1, "</nonlinear_solvers>");
    writeLine(out, 1, "<linear_solvers>");
    writeLine(out, 2, "<linear_solver>");
    writeLine(out, 3, "<name>general_linear_solver</name>");
    writeLine(out, 3, "<eigen>");
    // HYDRO_MECHANICS uses an iterative solver with a preconditioner and so needs an iteration
    // limit and a tolerance. The other processes use a direct factorisation, which has neither.
    if (document.process_type == "HYDRO_MECHANICS")
    {
        writeLine(out, 4, "<solver_type>BiCGSTAB</solver_type>");
        writeLine(out, 4, "<precon_type>ILUT</precon_type>");
        writeLine(out, 4, "<max_iteration_step>10000</max_iteration_step>");
        writeLine(out, 4, "<error_tolerance>1e-16</error_tolerance>");
    }
    else
    {
        writeLine(out, 4, "<solver_type>SparseLU</solver_type>");
    }
    writeLine(out, 3, "</eigen>");
    writeLine(out, 2, "</linear_solver>");
    writeLine(out, 1, "</linear_solvers>");
}
} // namespace ProjectFile
