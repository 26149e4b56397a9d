#pragma once

// Boundary sub-mesh of a node set: the faces (3D) or edges (2D) of the
// domain whose corner nodes all lie in the set, with the interior set nodes
// as point elements; a vertex mesh when the set covers no face at all. The
// rule is stated, and written out plainly, in NodeSetBoundaryRule.h; the
// code here computes the same, fast.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MeshLib
{
class Mesh;
class VtuCells;
} // namespace MeshLib

/// The faces or edges a node set's boundary mesh is made of: the first half
/// of createNodeSetSubMesh(), which logs nothing. It only reads the domain,
/// so it may run on other threads while the domain stays unchanged, once
/// the domain's connected-element lists are built.
///
/// The set's nodes are collected in parts of up to `nodes_per_part` nodes:
/// any number of threads may call collect() at once, each taking parts
/// until none is left. After the last collect() call has returned,
/// finish() puts the parts together (the result does not depend on the
/// parts or on which thread took which part).
class NodeSetFaces
{
public:
    NodeSetFaces(MeshLib::Mesh const& domain, std::vector<std::uint64_t> const& node_indices,
                 std::size_t nodes_per_part = 16'384);
    ~NodeSetFaces();
    NodeSetFaces(NodeSetFaces const&) = delete;
    NodeSetFaces& operator=(NodeSetFaces const&) = delete;

    void collect();
    void finish();

    struct Data;
    Data const& data() const { return *data_; }

private:
    std::unique_ptr<Data> data_;
};

/// Builds the boundary mesh `name` of the domain nodes `node_indices` (any
/// order, repetitions allowed, indices beyond the domain ignored). Carries
/// bulk_node_ids, and bulk_element_ids unless it is a vertex mesh. None when
/// nothing can be made.
std::unique_ptr<MeshLib::Mesh> createNodeSetSubMesh(MeshLib::Mesh const& domain,
                                                    std::string const& name,
                                                    std::vector<std::uint64_t> const& node_indices);

/// The same from faces collected (and finished) beforehand for the same
/// domain and nodes. With `cells`, a mesh of faces and points also gets its
/// VTK cell arrays there, listed while it is built (see MeshLib::VtuCells).
std::unique_ptr<MeshLib::Mesh>
createNodeSetSubMesh(MeshLib::Mesh const& domain, std::string const& name,
                     std::vector<std::uint64_t> const& node_indices, NodeSetFaces const& faces,
                     std::shared_ptr<MeshLib::VtuCells const>* cells = nullptr);
