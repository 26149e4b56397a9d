#include "converter/export/ExportPlan.h"

#include "BaseLib/Logging.h"
#include "converter/export/MeshNames.h"

#include <set>
#include <utility>

namespace
{
std::string stepText(std::size_t step)
{
    return step == 0 ? std::string{} : fmt::format(", step {:d}", step);
}

/// Collects the planned meshes, one per source and set, in plan order.
class Planner
{
public:
    Planner(InpModel const& model, std::string const& stem) : model_(model), stem_(stem) {}

    /// The mesh of `source` and `set`, planned now if it is new.
    std::size_t mesh(MeshSource source, std::string const& set, std::string const& name,
                     bool generated_name)
    {
        return add(static_cast<int>(source), source, set, name, generated_name);
    }

    /// A mesh the project would refer to but that is not made: the load's
    /// label names no face the converter reads.
    std::size_t skipped(std::string const& name, std::string reason)
    {
        std::size_t const i = add(skipped_key, MeshSource::Surface, name, name, true);
        plan_.meshes[i].state = MeshState::SkippedLabel;
        plan_.meshes[i].reason = std::move(reason);
        return i;
    }

    /// The surface of an element-based load: the deck's surface of that
    /// name, or a single face of the load's element set.
    std::size_t derivedSurface(std::string const& surface_name, std::string const& elset,
                               std::string const& face)
    {
        std::size_t const i = mesh(MeshSource::Surface, surface_name,
                                   MeshNames::surfaceMeshName(stem_, surface_name), true);
        PlannedMesh& planned = plan_.meshes[i];
        if (!planned.derived_surface && !model_.surfaces.contains(surface_name))
        {
            InpSurface surface;
            surface.faces.push_back(InpSurfaceFace{elset, face});
            planned.derived_surface = std::move(surface);
        }
        return i;
    }

    /// The mesh of a surface that a condition names: the deck's surface of
    /// that name, else "instance.surface", a surface of the instance's part
    /// whose face lines resolve through the instance, else the surface that
    /// differs only in case (found when the mesh is made).
    std::size_t namedSurface(std::string const& name)
    {
        std::size_t const i =
            mesh(MeshSource::Surface, name, MeshNames::surfaceMeshName(stem_, name), false);
        PlannedMesh& planned = plan_.meshes[i];
        if (planned.derived_surface || model_.surfaces.contains(name))
        {
            return i;
        }
        std::size_t const dot = name.find('.');
        if (dot == std::string::npos || !model_.instances.contains(name.substr(0, dot)))
        {
            return i;
        }
        std::string const instance = name.substr(0, dot);
        auto const surface = model_.surfaces.find(name.substr(dot + 1));
        if (surface == model_.surfaces.end())
        {
            return i;
        }
        InpSurface through_instance;
        through_instance.node_based = surface->second.node_based;
        for (auto const& face : surface->second.faces)
        {
            through_instance.faces.push_back({instance + "." + face.elset, face.face});
        }
        planned.derived_surface = std::move(through_instance);
        return i;
    }

    /// A mesh asked for besides those of the conditions: written, not
    /// listed, and an element set written even when it is a single layer.
    void extra(MeshSource source, std::string const& set, std::string const& name)
    {
        bool const is_new = !index_.contains({static_cast<int>(source), set});
        std::size_t const i = mesh(source, set, name, false);
        if (is_new)
            plan_.meshes[i].listed = false;
        if (source == MeshSource::ElementSet)
            plan_.meshes[i].whole_set = true;
    }

    void use(std::size_t mesh, ConditionRef const& ref, std::string description)
    {
        plan_.meshes[mesh].conditions.push_back({ref, std::move(description)});
        plan_.link(ref, mesh);
    }

    ExportPlan finish()
    {
        fixFileNames();
        return std::move(plan_);
    }

private:
    static constexpr int skipped_key = -1;

    std::size_t add(int key, MeshSource source, std::string const& set, std::string const& name,
                    bool generated_name)
    {
        auto const [it, inserted] = index_.try_emplace({key, set}, 0);
        if (inserted)
        {
            it->second = plan_.meshes.size();
            PlannedMesh& mesh = plan_.meshes.emplace_back();
            mesh.name = name;
            mesh.source = source;
            mesh.set = set;
            mesh.listed = source != MeshSource::ElementSet;
            generated_.push_back(generated_name);
        }
        else if (generated_name)
        {
            generated_[it->second] = true;
        }
        return it->second;
    }

    /// Every file name is unique in the run, also ignoring case (the output
    /// may lie on a file system that ignores it). The domain file and the
    /// generated names come first; a set whose name would take one of
    /// theirs, or one taken before it, gets the first free suffix _2, _3, ...
    void fixFileNames()
    {
        std::set<std::string> taken{MeshNames::foldCase(MeshNames::domainMeshName(stem_))};
        std::map<std::string, std::string> owner{
            {MeshNames::foldCase(MeshNames::domainMeshName(stem_)), "the domain mesh"}};
        for (bool const generated : {true, false})
        {
            for (std::size_t i = 0; i < plan_.meshes.size(); ++i)
            {
                if (generated_[i] != generated)
                    continue;
                PlannedMesh& mesh = plan_.meshes[i];
                std::string name = mesh.name;
                for (int suffix = 2; taken.contains(MeshNames::foldCase(name)); ++suffix)
                    name = mesh.name + "_" + std::to_string(suffix);
                if (name != mesh.name)
                {
                    ZEB_WARN("The mesh of {:s} would be written as '{:s}', which is also the "
                             "file of {:s}; it is written as '{:s}'",
                             what(mesh), MeshNames::vtuFileName(mesh.name),
                             owner[MeshNames::foldCase(mesh.name)], MeshNames::vtuFileName(name));
                    mesh.name = name;
                }
                taken.insert(MeshNames::foldCase(name));
                owner.emplace(MeshNames::foldCase(name), what(mesh));
                mesh.file = MeshNames::vtuFileName(mesh.name);
            }
        }
    }

    static std::string what(PlannedMesh const& mesh)
    {
        switch (mesh.source)
        {
        case MeshSource::NodeSet:
            return fmt::format("node set '{:s}'", mesh.set);
        case MeshSource::ElementSet:
            return fmt::format("the volume of element set '{:s}'", mesh.set);
        case MeshSource::Surface:
            return fmt::format("surface '{:s}'", mesh.set);
        case MeshSource::AllNodes:
            return "the nodal temperatures";
        case MeshSource::BodyFlux:
            return fmt::format("the body flux on element set '{:s}'", mesh.set);
        }
        return mesh.name;
    }

    InpModel const& model_;
    std::string const& stem_;
    ExportPlan plan_;
    std::map<std::pair<int, std::string>, std::size_t> index_;
    std::vector<bool> generated_;
};

std::string boundaryText(InpBoundary const& bc, std::size_t step)
{
    std::string dofs = bc.last_dof != bc.first_dof
                           ? fmt::format("DOF {:d} to {:d}", bc.first_dof, bc.last_dof)
                           : fmt::format("DOF {:d}", bc.first_dof);
    return fmt::format("*BOUNDARY on '{:s}', {:s}{:s}", bc.nset, dofs, stepText(step));
}
} // namespace

PlannedMesh const* ExportPlan::meshOf(ConditionRef const& ref) const
{
    auto const it = mesh_of_.find(ref);
    return it == mesh_of_.end() ? nullptr : &meshes[it->second];
}

void ExportPlan::link(ConditionRef const& ref, std::size_t mesh)
{
    mesh_of_[ref] = mesh;
}

std::size_t ExportPlan::written() const
{
    std::size_t n = 0;
    for (auto const& mesh : meshes)
        n += mesh.state == MeshState::Written ? 1 : 0;
    return n;
}

std::size_t ExportPlan::listedAndWritten() const
{
    std::size_t n = 0;
    for (auto const& mesh : meshes)
        n += mesh.state == MeshState::Written && mesh.listed ? 1 : 0;
    return n;
}

namespace
{
/// The names of a kind of set of the deck: the model's, the assembly's,
/// and "instance.set" for the sets of every instance and of its part.
std::set<std::string> everySet(InpModel const& model, InpSetMap InpModel::*model_sets,
                               std::map<std::string, InpAssemblySet> InpModel::*assembly_sets,
                               InpSetMap InpInstance::*instance_sets, InpSetMap InpPart::*part_sets)
{
    std::set<std::string> names;
    for (auto const& [name, set] : model.*model_sets)
        names.insert(name);
    for (auto const& [name, set] : model.*assembly_sets)
        names.insert(name);
    for (auto const& [instance_name, instance] : model.instances)
    {
        for (auto const& [name, set] : instance.*instance_sets)
            names.insert(fmt::format("{:s}.{:s}", instance_name, name));
        if (auto const part = model.parts.find(instance.part); part != model.parts.end())
        {
            for (auto const& [name, set] : part->second.*part_sets)
                names.insert(fmt::format("{:s}.{:s}", instance_name, name));
        }
    }
    return names;
}

bool isGeneratedSet(std::string const& name)
{
    return name.empty() || name.front() == '_';
}

/// Every set and element surface of the deck, as meshes the project does
/// not list (unless a condition uses them as well).
void planEverySet(Planner& planner, InpModel const& model, std::string const& stem)
{
    for (auto const& name : everySet(model, &InpModel::nsets, &InpModel::assembly_nsets,
                                     &InpInstance::nsets, &InpPart::nsets))
    {
        if (!isGeneratedSet(name))
            planner.extra(MeshSource::NodeSet, name, MeshNames::nodeSetMeshName(stem, name));
    }
    for (auto const& name : everySet(model, &InpModel::elsets, &InpModel::assembly_elsets,
                                     &InpInstance::elsets, &InpPart::elsets))
    {
        if (!isGeneratedSet(name))
            planner.extra(MeshSource::ElementSet, name, MeshNames::volumeMeshName(stem, name));
    }
    for (auto const& [name, surface] : model.surfaces)
    {
        if (!surface.node_based)
            planner.extra(MeshSource::Surface, name, MeshNames::surfaceMeshName(stem, name));
    }
}
/// The node sets of boundary conditions and concentrated loads, one mesh
/// per set in name order, each with its conditions in deck order.
void planNodeSetConditions(Planner& planner, InpModel const& model, std::string const& stem)
{
    std::map<std::string, std::vector<std::pair<ConditionRef, std::string>>> node_sets;
    for (std::size_t i = 0; i < model.boundaries.size(); ++i)
    {
        auto const& bc = model.boundaries[i];
        node_sets[bc.nset].push_back({{ConditionKind::Boundary, 0, i}, boundaryText(bc, 0)});
    }
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& step = model.steps[s];
        for (std::size_t i = 0; i < step.boundaries.size(); ++i)
        {
            auto const& bc = step.boundaries[i];
            node_sets[bc.nset].push_back(
                {{ConditionKind::Boundary, s + 1, i}, boundaryText(bc, s + 1)});
        }
        for (std::size_t i = 0; i < step.cloads.size(); ++i)
        {
            auto const& load = step.cloads[i];
            node_sets[load.target].push_back({{ConditionKind::Cload, s + 1, i},
                                              fmt::format("*CLOAD on '{:s}', DOF {:d}{:s}",
                                                          load.target, load.dof, stepText(s + 1))});
        }
        for (std::size_t i = 0; i < step.cfluxes.size(); ++i)
        {
            auto const& flux = step.cfluxes[i];
            node_sets[flux.target].push_back({{ConditionKind::Cflux, s + 1, i},
                                              fmt::format("*CFLUX on '{:s}', DOF {:d}{:s}",
                                                          flux.target, flux.dof, stepText(s + 1))});
        }
    }
    for (auto const& [name, conditions] : node_sets)
    {
        std::size_t const mesh =
            planner.mesh(MeshSource::NodeSet, name, MeshNames::nodeSetMeshName(stem, name), false);
        for (auto const& [ref, text] : conditions)
            planner.use(mesh, ref, text);
    }
}

/// Volumes of the deck's element sets; the sets the reader made for
/// single-element loads begin with '_' and have none.
void planElementSetVolumes(Planner& planner, InpModel const& model, std::string const& stem)
{
    std::set<std::string> element_sets;
    for (auto const& [name, set] : model.assembly_elsets)
        element_sets.insert(name);
    for (auto const& [name, set] : model.elsets)
        element_sets.insert(name);
    for (auto const& name : element_sets)
    {
        if (!name.empty() && name.front() != '_')
            planner.mesh(MeshSource::ElementSet, name, MeshNames::volumeMeshName(stem, name), true);
    }
}

/// The surfaces of each step's surface films, pressures and fluxes, each
/// planned at its first use.
void planNamedSurfaceConditions(Planner& planner, InpModel const& model)
{
    if (!model.sfilms.empty())
    {
        ZEB_WARN("{:d} *SFILM lines outside a step are not converted (films act within steps)",
                 model.sfilms.size());
    }
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& step = model.steps[s];
        for (std::size_t i = 0; i < step.sfilms.size(); ++i)
        {
            auto const& film = step.sfilms[i];
            planner.use(planner.namedSurface(film.target), {ConditionKind::Sfilm, s + 1, i},
                        fmt::format("*SFILM on '{:s}'{:s}", film.target, stepText(s + 1)));
        }
        for (std::size_t i = 0; i < step.dsloads.size(); ++i)
        {
            auto const& load = step.dsloads[i];
            planner.use(planner.namedSurface(load.surface), {ConditionKind::Dsload, s + 1, i},
                        fmt::format("*DSLOAD {:s} on '{:s}'{:s}", load.label, load.surface,
                                    stepText(s + 1)));
        }
        for (std::size_t i = 0; i < step.dsfluxes.size(); ++i)
        {
            auto const& flux = step.dsfluxes[i];
            planner.use(planner.namedSurface(flux.surface), {ConditionKind::Dsflux, s + 1, i},
                        fmt::format("*DSFLUX {:s} on '{:s}'{:s}", flux.label, flux.surface,
                                    stepText(s + 1)));
        }
    }
}

/// The face of each element pressure (P1, P2, ...), as a surface of the
/// load's element set; other distributed loads apart from gravity are
/// named and left out.
void planPressureSurfaces(Planner& planner, InpModel const& model)
{
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& dloads = model.steps[s].dloads;
        for (std::size_t i = 0; i < dloads.size(); ++i)
        {
            auto const& load = dloads[i];
            if (load.is_gravity)
                continue;
            auto const label = MeshNames::dloadLabel(load.load_type);
            if (label.size() < 2 || label.front() != 'P')
            {
                // Neither the mesh nor the project has a place for it.
                ZEB_WARN("*DLOAD {:s} on '{:s}'{:s} is not converted: only gravity and pressure "
                         "on a face (P1, P2, ...) are",
                         load.load_type, load.elset, stepText(s + 1));
                continue;
            }
            std::size_t const mesh =
                planner.derivedSurface(MeshNames::dloadSurfaceName(load.elset, load.load_type),
                                       load.elset, std::string("S").append(label, 1));
            planner.use(
                mesh, {ConditionKind::Dload, s + 1, i},
                fmt::format("*DLOAD {:s} on '{:s}'{:s}", label, load.elset, stepText(s + 1)));
        }
    }
}

/// The face of each film condition (F1, F2, ...), as a surface of its
/// element set; a face label of another form plans a skipped mesh.
void planFilmSurfaces(Planner& planner, InpModel const& model, std::string const& stem)
{
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& films = model.steps[s].films;
        for (std::size_t i = 0; i < films.size(); ++i)
        {
            auto const& film = films[i];
            auto const face = MeshNames::filmFaceLabel(film.face);
            auto const surface_name = MeshNames::filmSurfaceName(film.target, film.face);
            std::string const text =
                fmt::format("*FILM {:s} on '{:s}'{:s}", film.face, film.target, stepText(s + 1));
            std::size_t const mesh =
                face.size() < 2 || face.front() != 'F'
                    ? planner.skipped(
                          MeshNames::surfaceMeshName(stem, surface_name),
                          fmt::format("the face label '{:s}' is not one of F1, F2, ...", film.face))
                    : planner.derivedSurface(surface_name, film.target,
                                             std::string("S").append(face, 1));
            planner.use(mesh, {ConditionKind::Film, s + 1, i}, text);
        }
    }
}

/// The mesh of each element flux: the volume of its element set for a body
/// flux (BF, BFNU), a surface of the set for a face flux (S1, S2, ...), a
/// skipped mesh for any other label.
void planFluxMeshes(Planner& planner, InpModel const& model, std::string const& stem)
{
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& fluxes = model.steps[s].dfluxes;
        for (std::size_t i = 0; i < fluxes.size(); ++i)
        {
            auto const& flux = fluxes[i];
            auto const label = MeshNames::dfluxLabel(flux.load_type);
            std::string const text =
                fmt::format("*DFLUX {:s} on '{:s}'{:s}", label, flux.elset, stepText(s + 1));
            std::size_t mesh = 0;
            if (MeshNames::isBodyFluxLabel(label))
            {
                mesh = planner.mesh(MeshSource::BodyFlux, flux.elset,
                                    MeshNames::bodyFluxMeshName(stem, flux.elset), true);
            }
            else if (label.size() >= 2 && label.front() == 'S')
            {
                mesh = planner.derivedSurface(
                    MeshNames::dfluxSurfaceName(flux.elset, flux.load_type), flux.elset, label);
            }
            else
            {
                mesh = planner.skipped(
                    MeshNames::surfaceMeshName(
                        stem, MeshNames::dfluxSurfaceName(flux.elset, flux.load_type)),
                    fmt::format("the label '{:s}' is neither BF, BFNU nor a face (S1, S2, ...)",
                                label));
            }
            planner.use(mesh, {ConditionKind::Dflux, s + 1, i}, text);
        }
    }
}
} // namespace

ExportPlan planExport(InpModel const& model, std::string const& stem, bool all_sets)
{
    // The order of these steps is the order of the meshes in the plan.
    Planner planner(model, stem);
    planNodeSetConditions(planner, model, stem);
    planElementSetVolumes(planner, model, stem);
    planNamedSurfaceConditions(planner, model);
    planPressureSurfaces(planner, model);
    if (!model.node_temperatures.empty())
    {
        std::size_t const mesh =
            planner.mesh(MeshSource::AllNodes, {}, MeshNames::allNodesMeshName(stem), true);
        planner.use(mesh, {ConditionKind::NodeTemperatures, 0, 0},
                    "*TEMPERATURE (the nodal temperatures)");
    }
    planFilmSurfaces(planner, model, stem);
    planFluxMeshes(planner, model, stem);
    if (all_sets)
    {
        planEverySet(planner, model, stem);
    }
    return planner.finish();
}

void warnLeftOutWithItsMesh(PlannedCondition const& condition, PlannedMesh const& mesh)
{
    if (condition.named_left_out)
        return;
    condition.named_left_out = true;
    ZEB_WARN("{:s} is left out of the project: its mesh '{:s}' was not written ({:s})",
             condition.description, mesh.name, describeState(mesh));
}

std::string describeState(PlannedMesh const& mesh)
{
    switch (mesh.state)
    {
    case MeshState::Planned:
        return "it was not made";
    case MeshState::Written:
        return "written";
    case MeshState::EmptySelection:
    case MeshState::UnknownSet:
    case MeshState::SkippedLabel:
    case MeshState::WriteFailed:
        return mesh.reason;
    }
    return mesh.reason;
}
