#pragma once

#include "converter/model/InpModel.h"
#include "converter/model/NumberMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace MeshLib
{
class Mesh;
class VtuCells;
} // namespace MeshLib

/// What the domain export wrote.
struct DomainExportResult
{
    bool written = false; ///< <stem>_domain.vtu is complete on disk
    /// The file carries temperature_ic made from differing TEMPERATURE
    /// initial conditions (the project's initial temperature refers to it).
    bool temperature_ic_from_conditions = false;
    /// The file carries temperature_ic, from either source.
    bool temperature_ic = false;
};

/// Attaches the initial temperature field `temperature_ic` to the domain mesh
/// where the deck asks for one (nodal temperatures, or differing TEMPERATURE
/// initial conditions) and writes <stem>_domain.vtu into the output
/// directory, zlib-compressed with `compress`. With `kept_cells`, the file's
/// cell arrays are kept there for a later file of the same elements.
DomainExportResult exportDomainMesh(MeshLib::Mesh& domain, InpModel const& model,
                                    NumberMap const& node_number_map, std::string const& stem,
                                    std::string const& output_directory,
                                    std::shared_ptr<MeshLib::VtuCells const>* kept_cells = nullptr,
                                    bool compress = false);

/// The domain mesh file name: <stem>_domain.vtu.
std::string domainMeshFileName(std::string const& stem);

/// Output directory joined with a file name (a separator is inserted unless
/// the directory already ends with one).
std::string outputPath(std::string const& output_directory, std::string const& file_name);
