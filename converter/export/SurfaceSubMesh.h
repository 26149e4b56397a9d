#pragma once

// Surface sub-meshes: the faces named by an element-based surface of the deck
// (pairs of element set and Abaqus face label), cut out of the domain mesh.

#include "converter/model/InpModel.h"
#include "converter/model/NumberMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace MeshLib
{
class Mesh;
}

/// What resolveElementSet needs besides the model: the element offset per
/// instance and the element number map of the domain mesh.
struct SetResolutionContext
{
    std::map<std::string, std::uint64_t> const& element_offsets;
    NumberMap const& element_number_map;
};

/// The faces of the surface `surface_name` of `model` as a mesh named
/// `sub_mesh_name`, carrying bulk_node_ids and bulk_element_ids; none when
/// the surface is missing or yields no face.
std::unique_ptr<MeshLib::Mesh> createSurfaceSubMesh(MeshLib::Mesh const& domain,
                                                    InpModel const& model,
                                                    std::string const& surface_name,
                                                    std::string const& sub_mesh_name,
                                                    SetResolutionContext const& context);

/// The same for a surface given as it is; `surface_name` serves the
/// messages. The model serves the resolution of its element sets.
std::unique_ptr<MeshLib::Mesh>
createSurfaceSubMesh(MeshLib::Mesh const& domain, InpModel const& model, InpSurface const& surface,
                     std::string const& surface_name, std::string const& sub_mesh_name,
                     SetResolutionContext const& context);
