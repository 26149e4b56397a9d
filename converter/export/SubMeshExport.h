#pragma once

#include "converter/model/InpModel.h"
#include "converter/model/NumberMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MeshLib
{
class Mesh;
class VtuCells;
} // namespace MeshLib

class ExportPlan;

/// Carries the export plan out: builds every planned mesh from the domain
/// and writes it as <mesh name>.vtu into the output directory, in plan order
/// (the files are written on background threads while the next meshes are
/// built), and records in the plan whether each was written, and why not.
/// `domain_cells`, the cell arrays of the domain file when kept, serve a
/// volume of the whole domain; they are let go once the volumes are written.
/// With `compress` the files are zlib-compressed.
void exportSubMeshes(ExportPlan& plan, MeshLib::Mesh const& domain, InpModel const& model,
                     NumberMap const& node_number_map, NumberMap const& element_number_map,
                     std::string const& output_directory,
                     std::shared_ptr<MeshLib::VtuCells const> domain_cells = nullptr,
                     bool compress = false);
