#pragma once

// Boundary sub-mesh of a node set: the faces (3D) or edges (2D) of the
// domain whose corner nodes all lie in the set, with the interior set nodes
// as point elements; a vertex mesh when the set covers no face at all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MeshLib
{
class Mesh;
}

/// Builds the boundary mesh `name` of the domain nodes `node_indices` (any
/// order, repetitions allowed, indices beyond the domain ignored). Carries
/// bulk_node_ids, and bulk_element_ids unless it is a vertex mesh. None when
/// nothing can be made.
std::unique_ptr<MeshLib::Mesh> createNodeSetSubMesh(
    MeshLib::Mesh const& domain, std::string const& name,
    std::vector<std::uint64_t> const& node_indices);
