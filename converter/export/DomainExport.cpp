/*
 * Adds an initial temperature per node to the domain mesh where the model calls for one, then
 * writes the mesh to a VTU file. The values come from one of two sources: temperatures listed by
 * node label, or, when there are none, TEMPERATURE conditions set on node sets. Both sources fill
 * the same nodal field, "temperature_ic", and reach mesh nodes through the node number map, whose
 * values index the field. The returned result tells the caller whether the field exists, which
 * source made it and whether the file was written.
 */
#include "converter/export/DomainExport.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "converter/export/MeshNames.h"
#include "converter/model/OrderedLookup.h"
#include "converter/model/SetResolution.h"

#include <cmath>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

/// Nodal temperatures given per node label; false when the field could not
/// be made.
bool attachNodalTemperatures(MeshLib::Mesh& domain, InpModel const& model,
                             NumberMap const& node_number_map)
{
    auto* field = domain.getProperties().addPropertyVector<double>("temperature_ic",
                                                                   MeshLib::MeshItemType::Node, 1);
    if (!field)
    {
        return false;
    }
    auto const n = domain.getNodeCount();
    // Nodes without a listed temperature stay at 0.
    field->assign(n, 0.0);
    OrderedLookup lookup(node_number_map);
    for (auto const& [label, temperature] : model.node_temperatures)
    {
        auto const it = lookup.find(label);
        // Labels that are not in the map, or that map past the last mesh node, are skipped, so the
        // write below stays inside the field.
        if (it != lookup.end() && it->second < n)
        {
            (*field)[it->second] = temperature;
        }
    }
    ZEB_INFO("Wrote {:d} nodal temperature values to domain mesh", model.node_temperatures.size());
    return true;
}

/// TEMPERATURE initial conditions that differ between sets; true when they
/// made the field.
bool attachInitialConditionTemperatures(MeshLib::Mesh& domain, InpModel const& model,
                                        NumberMap const& node_number_map)
{
    std::vector<InpInitialCondition const*> conditions;
    for (auto const& ic : model.initial_conditions)
    {
        if (ic.type == "TEMPERATURE")
        {
            conditions.push_back(&ic);
        }
    }
    // A single condition has nothing to differ from, so no field is made.
    if (conditions.size() < 2)
    {
        return false;
    }
    double const first = conditions.front()->value;
    bool uniform = true;
    for (auto const* ic : conditions)
    {
        // Written as a negated "<=" so that a NaN difference also counts as not uniform. With 20,
        // 20 and 35 the third differs by 15 and ends the loop.
        if (!(std::abs(ic->value - first) <= 1e-12))
        {
            uniform = false;
            break;
        }
    }
    if (uniform)
    {
        return false;
    }

    auto const node_offsets = buildNodeOffsetMap(model);
    auto* field = domain.getProperties().addPropertyVector<double>("temperature_ic",
                                                                   MeshLib::MeshItemType::Node, 1);
    if (!field)
    {
        return false;
    }
    auto const n = domain.getNodeCount();
    // Nodes that no condition reaches keep the first condition's value.
    field->assign(n, first);
    // A node keeps the value of the last condition that reaches it, so a
    // condition whose target a later one names again changes nothing: each
    // target is resolved once, for its last condition.
    std::unordered_map<std::string_view, InpInitialCondition const*> last_of_target;
    for (auto const* ic : conditions)
    {
        last_of_target[ic->target] = ic;
    }
    // Going through the conditions in model order, not through the unordered map, lets later ones
    // win where sets overlap. With A=10, B=20, A=30 the first is skipped, and a node in both A and
    // B ends at 30.
    for (auto const* ic : conditions)
    {
        if (last_of_target[ic->target] != ic)
        {
            continue;
        }
        OrderedLookup lookup(node_number_map);
        for (auto const g : resolveNodeSet(model, ic->target, node_offsets))
        {
            // Resolved numbers count from 0 and the map's keys from 1, so g = 0 looks up 1.
            auto const it = lookup.find(g + 1);
            if (it != lookup.end() && it->second < n)
            {
                (*field)[it->second] = ic->value;
            }
        }
    }
    ZEB_INFO("Wrote per-node temperature_ic from {:d} TEMPERATURE initial conditions",
             conditions.size());
    return true;
}
} // namespace

std::string domainMeshFileName(std::string const& stem)
{
    return MeshNames::vtuFileName(MeshNames::domainMeshName(stem));
}

std::string outputPath(std::string const& output_directory, std::string const& file_name)
{
    // An empty directory gives the bare file name.
    return (std::filesystem::path(output_directory) / file_name).string();
}

DomainExportResult exportDomainMesh(MeshLib::Mesh& domain, InpModel const& model,
                                    NumberMap const& node_number_map, std::string const& stem,
                                    std::string const& output_directory,
                                    std::shared_ptr<MeshLib::VtuCells const>* kept_cells,
                                    bool compress)
{
    DomainExportResult result;
    // Listed node temperatures take precedence: the conditions are not consulted then, even if the
    // field could not be made.
    if (!model.node_temperatures.empty())
    {
        result.temperature_ic = attachNodalTemperatures(domain, model, node_number_map);
    }
    else
    {
        result.temperature_ic_from_conditions =
            attachInitialConditionTemperatures(domain, model, node_number_map);
        result.temperature_ic = result.temperature_ic_from_conditions;
    }
    // Comes last so that the file contains the temperature field; it is written with or without
    // one.
    result.written = writeVtuFile(domain, outputPath(output_directory, domainMeshFileName(stem)),
                                  kept_cells, compress);
    return result;
}
