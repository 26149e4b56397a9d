#pragma once

// The boundary mesh of a node set, as a rule written out plainly.
//
// createNodeSetSubMesh (NodeSetSubMesh.h) turns a node set of the deck into
// the mesh a boundary condition is applied on. It is built for speed: face
// layouts per cell type, packed face references, sorting in parts on
// several threads. This file states what it computes, in the plainest code
// that computes the same: every element visited, faces made with
// getFace/getEdge, ordered containers. It is the reference the fast path is
// tested against and is not used to convert a deck.
//
// The rule. Let S be the set of the given domain node indices (repetitions
// collapse; indices beyond the domain's nodes are never in a face) and d the
// domain's dimension.
//
//  1. An empty list gives no mesh.
//  2. Candidate faces: for every domain element of dimension d, in domain
//     order, each of its faces (d = 3) or edges (d = 2) whose corner nodes
//     all lie in S. In any other dimension there are no candidates. Faces
//     with the same corners, in any order, are one candidate: its key is
//     the ascending list of its corner indices, its nodes (corners and
//     mid-side nodes, in the face's own order) are those of the first
//     element that has it, and it remembers every element that has it, in
//     domain order, once per occurrence.
//  3. A region element is one whose corner nodes (the first
//     getBaseNodeCount) all lie in S.
//  4. In ascending key order (lexicographic; a key that is a prefix of
//     another comes first), a candidate is dropped when two or more of its
//     elements are region elements: it lies inside the region covered by S,
//     or is a duplicate. Otherwise it is kept, and its bulk element is the
//     first of its elements that is a region element, or its first element
//     when none is.
//  5. Vertex fallback: when no face is kept, the mesh is one point element
//     per entry of the list, in list order, repetitions included, for each
//     entry that is a domain node; its nodes are those entries. It has no
//     bulk elements. Without any such entry there is no mesh.
//  6. Otherwise the local nodes are the nodes of the kept faces in the order
//     they are first met (faces in key order, nodes in face order), then
//     every node of S that is a domain node and is not among them, in
//     ascending order: the interior nodes.
//  7. Elements: each kept face, in key order, becomes an element by its
//     node count n: 2 a LINE2; 3 a TRI3 when d = 3, else a LINE3; 4 a
//     QUAD4; 6 a TRI6 when d = 3; 8 a QUAD8. A face of any other count is
//     left out (no element, no bulk element). Then each interior node, in
//     ascending order, becomes a POINT1 element whose bulk element is the
//     first element connected to that domain node, or 0 when none is.
//  8. When that makes no element, there is no mesh.
//
// So a set covering a layer or a surface of the domain yields exactly its
// faces; a set covering a volume yields the hull of that volume and its
// inner nodes as points, so that every node of the set is in the mesh.

#include "MeshLib/CellType.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace MeshLib
{
class Mesh;
}

/// A boundary mesh in terms of the domain.
struct NodeSetBoundary
{
    /// Per local node: its domain node index (bulk_node_ids).
    std::vector<std::uint64_t> bulk_node_ids;
    /// Per element: its kind and its nodes as domain node indices.
    std::vector<MeshLib::CellType> cell_types;
    std::vector<std::vector<std::uint64_t>> element_nodes;
    /// Per element: the domain element it belongs to (bulk_element_ids);
    /// empty for a vertex mesh, which has none.
    std::vector<std::uint64_t> bulk_element_ids;

    bool operator==(NodeSetBoundary const&) const = default;
};

/// The boundary mesh of the domain nodes `node_indices` by the rule above;
/// none when the rule gives no mesh. Logs nothing. Builds the domain's
/// connected-element lists when they do not exist yet.
std::optional<NodeSetBoundary> nodeSetBoundaryRule(MeshLib::Mesh const& domain,
                                                   std::vector<std::uint64_t> const& node_indices);
