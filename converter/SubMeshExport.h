#pragma once

#include "converter/NumberMap.h"
#include "converter/InpModel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MeshLib
{
class Mesh;
class VtuCells;
}

struct SubMeshExportResult
{
    /// File names (mesh name + ".vtu", no directory) in writing order; the
    /// meshes the project file refers to.
    std::vector<std::string> written_meshes;
    /// Every material name in name order, numbered from 0 (the numbering of
    /// the domain's MaterialIDs).
    std::map<std::string, std::int32_t> material_ids;
};

/// Writes every sub-mesh the project needs next to the domain mesh: node sets
/// of boundary conditions and concentrated loads, element-set volumes,
/// surface films, pressure loads, the all-nodes mesh of nodal temperatures,
/// films, body fluxes and surface fluxes, in this order. Adds the surfaces it
/// derives for element-based loads to `model.surfaces`. `domain_cells`, the
/// cell arrays of the domain file when kept, serve a volume of the whole
/// domain; they are let go once the volumes are written.
SubMeshExportResult
exportSubMeshes(MeshLib::Mesh const& domain, InpModel& model,
                NumberMap const& node_number_map,
                NumberMap const& element_number_map,
                std::string const& stem, std::string const& output_directory,
                std::shared_ptr<MeshLib::VtuCells const> domain_cells = nullptr);
