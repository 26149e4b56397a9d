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

/// The faces or edges a node set's boundary mesh is made of: the first half
/// of createNodeSetSubMesh(), which logs nothing. It only reads the domain,
/// so it may run on another thread while the domain stays unchanged, once
/// the domain's connected-element lists are built. A large set is collected
/// on up to `threads` threads (the result is the same).
class NodeSetFaces
{
public:
    NodeSetFaces(MeshLib::Mesh const& domain, std::vector<std::uint64_t> const& node_indices,
                 unsigned threads = 1);
    ~NodeSetFaces();
    NodeSetFaces(NodeSetFaces&&) noexcept;
    NodeSetFaces& operator=(NodeSetFaces&&) noexcept;

    struct Data;
    Data const& data() const { return *data_; }

private:
    std::unique_ptr<Data> data_;
};

/// Builds the boundary mesh `name` of the domain nodes `node_indices` (any
/// order, repetitions allowed, indices beyond the domain ignored). Carries
/// bulk_node_ids, and bulk_element_ids unless it is a vertex mesh. None when
/// nothing can be made.
std::unique_ptr<MeshLib::Mesh> createNodeSetSubMesh(
    MeshLib::Mesh const& domain, std::string const& name,
    std::vector<std::uint64_t> const& node_indices);

/// The same from faces collected beforehand for the same domain and nodes.
std::unique_ptr<MeshLib::Mesh> createNodeSetSubMesh(
    MeshLib::Mesh const& domain, std::string const& name,
    std::vector<std::uint64_t> const& node_indices, NodeSetFaces const& faces);
