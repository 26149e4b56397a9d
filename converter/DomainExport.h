#pragma once

#include "converter/NumberMap.h"
#include "converter/InpModel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace MeshLib
{
class Mesh;
class VtuCells;
}

/// Attaches the initial temperature field `temperature_ic` to the domain mesh
/// where the deck asks for one (nodal temperatures, or differing TEMPERATURE
/// initial conditions; the latter sets `model.temperature_ic_written`) and
/// writes <stem>_domain.vtu into the output directory. Returns whether the
/// file was written. With `kept_cells`, the file's cell arrays are kept
/// there for a later file of the same elements.
bool exportDomainMesh(MeshLib::Mesh& domain, InpModel& model,
                      NumberMap const& node_number_map,
                      std::string const& stem, std::string const& output_directory,
                      std::shared_ptr<MeshLib::VtuCells const>* kept_cells = nullptr);

/// The domain mesh file name: <stem>_domain.vtu.
std::string domainMeshFileName(std::string const& stem);

/// Output directory joined with a file name (a separator is inserted unless
/// the directory already ends with one).
std::string outputPath(std::string const& output_directory, std::string const& file_name);
