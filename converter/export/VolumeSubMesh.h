#pragma once

// Volume sub-mesh of an element set: a self-contained copy of the selected
// domain elements, for sets that are more than one element thick.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MeshLib
{
class Mesh;
}

/// Copies the domain elements `element_indices` (any order, repetitions
/// allowed, indices beyond the domain ignored) into the mesh `name` with
/// bulk_node_ids, bulk_element_ids and, when the domain has them,
/// MaterialIDs. None when no index is valid or when the region has no
/// interior corner node (a single layer, already covered by its node set).
/// With `keep_single_layer` a region without interior node is made too.
std::unique_ptr<MeshLib::Mesh>
createVolumeSubMesh(MeshLib::Mesh const& domain, std::string const& name,
                    std::vector<std::uint64_t> const& element_indices,
                    bool keep_single_layer = false);
