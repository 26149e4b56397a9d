/*
 * Constant connectivity tables for fifteen element kinds, indexed by local node number. Corners
 * are numbered before middle nodes, so the first n_base_nodes nodes of an element are its corners.
 * An edge row holds the two ends and then the middle node, if there is one; a face row goes round
 * the corners and then lists the middle nodes of its sides in the same round. In 3D, two faces
 * that meet at an edge run along it in opposite directions, so reversing a single row breaks the
 * common orientation.
 */
#pragma once

// Element rules: per element kind, the node counts, dimension, type codes,
// edge table and face table. Rules are constants only; the behaviour lives
// in TemplateElement.
//
// Every rule provides:
//   dimension, n_all_nodes, n_base_nodes, n_edges, n_faces, n_boundaries,
//   n_neighbors, mesh_elem_type, cell_type,
//   EdgeRule (kind of getEdge()), edge_nodes[n][2 or 3],
//   and for 2D/3D rules TriFaceRule / QuadFaceRule (kinds of getFace()).
//   3D rules: face_nodes[n_faces][row], n_face_nodes[n_faces] (rows of
//   prisms and pyramids are filled with 99 beyond the face's node count).

#include "MeshLib/CellType.h"

namespace MeshLib
{
/// Filler of face table rows beyond the face's node count.
inline constexpr unsigned face_row_filler = 99;

struct LineRule2;
struct LineRule3;
struct TriRule3;
struct TriRule6;
struct QuadRule4;
struct QuadRule8;

struct PointRule1
{
    static constexpr unsigned dimension = 0;
    static constexpr unsigned n_all_nodes = 1;
    static constexpr unsigned n_base_nodes = 1;
    static constexpr unsigned n_edges = 0;
    static constexpr unsigned n_faces = 0;
    static constexpr unsigned n_boundaries = 0;
    // Two slots although there are no boundaries: for points and lines the slot count does not
    // follow n_boundaries.
    static constexpr unsigned n_neighbors = 2;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::POINT;
    static constexpr CellType cell_type = CellType::POINT1;
    using EdgeRule = void;
    // C++ has no arrays of length zero, so one row stands here while n_edges stays 0.
    static constexpr unsigned edge_nodes[1][1] = {{0}};
};

// The one edge of a line is the line itself, so EdgeRule names this same rule and the row covers
// both nodes.
struct LineRule2
{
    static constexpr unsigned dimension = 1;
    static constexpr unsigned n_all_nodes = 2;
    static constexpr unsigned n_base_nodes = 2;
    static constexpr unsigned n_edges = 1;
    static constexpr unsigned n_faces = 0;
    // The two ends do not count as boundaries. faceNodeIndices() checks its index against this 0
    // and so returns an empty span for lines.
    static constexpr unsigned n_boundaries = 0;
    static constexpr unsigned n_neighbors = 2;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::LINE;
    static constexpr CellType cell_type = CellType::LINE2;
    using EdgeRule = LineRule2;
    static constexpr unsigned edge_nodes[1][2] = {{0, 1}};
};

// Node 2 is the middle node. n_base_nodes stays 2, so Element::addNeighbor(), which compares
// corner nodes only, does not look at it.
struct LineRule3
{
    static constexpr unsigned dimension = 1;
    static constexpr unsigned n_all_nodes = 3;
    static constexpr unsigned n_base_nodes = 2;
    static constexpr unsigned n_edges = 1;
    static constexpr unsigned n_faces = 0;
    static constexpr unsigned n_boundaries = 0;
    static constexpr unsigned n_neighbors = 2;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::LINE;
    static constexpr CellType cell_type = CellType::LINE3;
    using EdgeRule = LineRule3;
    static constexpr unsigned edge_nodes[1][3] = {{0, 1, 2}};
};

// Each edge starts where the one before ended, and the last closes the round at node 0. For 2D
// elements the edges also serve as the faces, so the order of these rows sets the boundary
// numbering too.
struct TriRule3
{
    static constexpr unsigned dimension = 2;
    static constexpr unsigned n_all_nodes = 3;
    static constexpr unsigned n_base_nodes = 3;
    static constexpr unsigned n_edges = 3;
    // Stays 0 although Element::getFace() gives the edges of a 2D element; a loop over the sides
    // has to run to n_boundaries.
    static constexpr unsigned n_faces = 0;
    static constexpr unsigned n_boundaries = 3;
    static constexpr unsigned n_neighbors = 3;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::TRIANGLE;
    static constexpr CellType cell_type = CellType::TRI3;
    using EdgeRule = LineRule2;
    static constexpr unsigned edge_nodes[3][2] = {{0, 1}, {1, 2}, {2, 0}};
};

// The middle node of edge i is 3 + i: edge 2 joins 2 and 0 through node 5. The geometry type
// equals that of TriRule3, so cell_type is what tells the two orders apart.
struct TriRule6
{
    static constexpr unsigned dimension = 2;
    static constexpr unsigned n_all_nodes = 6;
    static constexpr unsigned n_base_nodes = 3;
    static constexpr unsigned n_edges = 3;
    static constexpr unsigned n_faces = 0;
    static constexpr unsigned n_boundaries = 3;
    static constexpr unsigned n_neighbors = 3;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::TRIANGLE;
    static constexpr CellType cell_type = CellType::TRI6;
    using EdgeRule = LineRule3;
    static constexpr unsigned edge_nodes[3][3] = {{0, 1, 3}, {1, 2, 4}, {2, 0, 5}};
};

// The corner pairs 0-2 and 1-3 appear in no row: a diagonal is not an edge.
struct QuadRule4
{
    static constexpr unsigned dimension = 2;
    static constexpr unsigned n_all_nodes = 4;
    static constexpr unsigned n_base_nodes = 4;
    static constexpr unsigned n_edges = 4;
    static constexpr unsigned n_faces = 0;
    static constexpr unsigned n_boundaries = 4;
    static constexpr unsigned n_neighbors = 4;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::QUAD;
    static constexpr CellType cell_type = CellType::QUAD4;
    using EdgeRule = LineRule2;
    static constexpr unsigned edge_nodes[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
};

// The middle node of edge i is 4 + i, so edge 3 joins 3 and 0 through node 7.
struct QuadRule8
{
    static constexpr unsigned dimension = 2;
    static constexpr unsigned n_all_nodes = 8;
    static constexpr unsigned n_base_nodes = 4;
    static constexpr unsigned n_edges = 4;
    static constexpr unsigned n_faces = 0;
    static constexpr unsigned n_boundaries = 4;
    static constexpr unsigned n_neighbors = 4;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::QUAD;
    static constexpr CellType cell_type = CellType::QUAD8;
    using EdgeRule = LineRule3;
    static constexpr unsigned edge_nodes[4][3] = {{0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7}};
};

// Every pair of the four corners is an edge, which gives six. All faces are triangles;
// QuadFaceRule is there so that the 3D rules offer the same set of aliases.
struct TetRule4
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 4;
    static constexpr unsigned n_base_nodes = 4;
    static constexpr unsigned n_edges = 6;
    static constexpr unsigned n_faces = 4;
    static constexpr unsigned n_boundaries = 4;
    static constexpr unsigned n_neighbors = 4;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::TETRAHEDRON;
    static constexpr CellType cell_type = CellType::TET4;
    using EdgeRule = LineRule2;
    using TriFaceRule = TriRule3;
    using QuadFaceRule = QuadRule4;
    static constexpr unsigned edge_nodes[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    // Each face leaves out one corner: faces 0 to 3 lack nodes 3, 2, 0 and 1. Face 0 passes from 1
    // to 0 where face 1 passes from 0 to 1, the opposite run that the orientation depends on.
    static constexpr unsigned face_nodes[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    static constexpr unsigned n_face_nodes[4] = {3, 3, 3, 3};
};

struct TetRule10
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 10;
    static constexpr unsigned n_base_nodes = 4;
    static constexpr unsigned n_edges = 6;
    static constexpr unsigned n_faces = 4;
    static constexpr unsigned n_boundaries = 4;
    static constexpr unsigned n_neighbors = 4;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::TETRAHEDRON;
    static constexpr CellType cell_type = CellType::TET10;
    using EdgeRule = LineRule3;
    using TriFaceRule = TriRule6;
    using QuadFaceRule = QuadRule8;
    // The middle node of edge i is 4 + i; the face table below refers to the same numbers.
    static constexpr unsigned edge_nodes[6][3] = {{0, 1, 4}, {1, 2, 5}, {0, 2, 6},
                                                  {0, 3, 7}, {1, 3, 8}, {2, 3, 9}};
    // Face 0 goes 0, 2, 1, so its sides are 0-2, 2-1 and 1-0. Their middle nodes, taken from edges
    // 2, 1 and 0, are 6, 5 and 4.
    static constexpr unsigned face_nodes[4][6] = {
        {0, 2, 1, 6, 5, 4}, {0, 1, 3, 4, 8, 7}, {1, 2, 3, 5, 9, 8}, {2, 0, 3, 6, 7, 9}};
    static constexpr unsigned n_face_nodes[4] = {6, 6, 6, 6};
};

// Nodes 0 to 3 go round one quadrilateral and 4 to 7 round the opposite one, with node i joined to
// node i + 4.
struct HexRule8
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 8;
    static constexpr unsigned n_base_nodes = 8;
    static constexpr unsigned n_edges = 12;
    static constexpr unsigned n_faces = 6;
    static constexpr unsigned n_boundaries = 6;
    static constexpr unsigned n_neighbors = 6;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::HEXAHEDRON;
    static constexpr CellType cell_type = CellType::HEX8;
    using EdgeRule = LineRule2;
    using TriFaceRule = TriRule3;
    using QuadFaceRule = QuadRule4;
    // Rows 0 to 3 and 4 to 7 are the two rounds, rows 8 to 11 the links between them. Each row
    // starts at its lower node, so edge 3 is 0-3 where QuadRule4 has 3-0; an edge's direction need
    // not be that of a face round.
    static constexpr unsigned edge_nodes[12][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {4, 5}, {5, 6},
                                                   {6, 7}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // Two different faces share at most two corners, so the three nodes that identifyFace() reads
    // are enough to tell one face from another. Faces 0 and 5 lie opposite each other, as do 1 and
    // 3, and 2 and 4.
    static constexpr unsigned face_nodes[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                                  {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    static constexpr unsigned n_face_nodes[6] = {4, 4, 4, 4, 4, 4};
};

struct HexRule20
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 20;
    static constexpr unsigned n_base_nodes = 8;
    static constexpr unsigned n_edges = 12;
    static constexpr unsigned n_faces = 6;
    static constexpr unsigned n_boundaries = 6;
    static constexpr unsigned n_neighbors = 6;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::HEXAHEDRON;
    static constexpr CellType cell_type = CellType::HEX20;
    using EdgeRule = LineRule3;
    using TriFaceRule = TriRule6;
    using QuadFaceRule = QuadRule8;
    // The middle node of edge i is 8 + i, with the edges in the order of HexRule8.
    static constexpr unsigned edge_nodes[12][3] = {{0, 1, 8},  {1, 2, 9},  {2, 3, 10}, {0, 3, 11},
                                                   {4, 5, 12}, {5, 6, 13}, {6, 7, 14}, {4, 7, 15},
                                                   {0, 4, 16}, {1, 5, 17}, {2, 6, 18}, {3, 7, 19}};
    // Face 1 has the sides 0-1, 1-5, 5-4 and 4-0. Edges 0, 9, 4 and 8 join these corners, which
    // gives the middle nodes 8, 17, 12 and 16.
    static constexpr unsigned face_nodes[6][8] = {
        {0, 3, 2, 1, 11, 10, 9, 8},   {0, 1, 5, 4, 8, 17, 12, 16},  {1, 2, 6, 5, 9, 18, 13, 17},
        {2, 3, 7, 6, 10, 19, 14, 18}, {3, 0, 4, 7, 11, 16, 15, 19}, {4, 5, 6, 7, 12, 13, 14, 15}};
    static constexpr unsigned n_face_nodes[6] = {8, 8, 8, 8, 8, 8};
};

// Nodes 0 to 2 form one triangle and 3 to 5 the other, with node i joined to node i + 3.
struct PrismRule6
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 6;
    static constexpr unsigned n_base_nodes = 6;
    static constexpr unsigned n_edges = 9;
    static constexpr unsigned n_faces = 5;
    static constexpr unsigned n_boundaries = 5;
    static constexpr unsigned n_neighbors = 5;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::PRISM;
    static constexpr CellType cell_type = CellType::PRISM6;
    using EdgeRule = LineRule2;
    using TriFaceRule = TriRule3;
    using QuadFaceRule = QuadRule4;
    static constexpr unsigned edge_nodes[9][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 4},
                                                  {2, 5}, {3, 4}, {4, 5}, {3, 5}};
    // The triangles are the first and last face, the quadrilaterals the three between. Rows are as
    // wide as the largest face, so a triangle row ends in a filler, which is no node index and
    // must not be used to reach a node.
    static constexpr unsigned face_nodes[5][4] = {
        {0, 2, 1, 99}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}, {3, 4, 5, 99}};
    // The limit for reading a face row: stopping at 3 for faces 0 and 4 keeps the filler out.
    static constexpr unsigned n_face_nodes[5] = {3, 4, 4, 4, 3};
};

struct PrismRule15
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 15;
    static constexpr unsigned n_base_nodes = 6;
    static constexpr unsigned n_edges = 9;
    static constexpr unsigned n_faces = 5;
    static constexpr unsigned n_boundaries = 5;
    static constexpr unsigned n_neighbors = 5;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::PRISM;
    static constexpr CellType cell_type = CellType::PRISM15;
    using EdgeRule = LineRule3;
    using TriFaceRule = TriRule6;
    using QuadFaceRule = QuadRule8;
    // Middle nodes do not follow the edge order here. The links between the triangles, edges 3 to
    // 5, have nodes 12 to 14, while the second triangle, edges 6 to 8, has 9 to 11; 6 + i holds
    // for the first three edges only.
    static constexpr unsigned edge_nodes[9][3] = {{0, 1, 6},  {1, 2, 7},  {0, 2, 8},
                                                  {0, 3, 12}, {1, 4, 13}, {2, 5, 14},
                                                  {3, 4, 9},  {4, 5, 10}, {3, 5, 11}};
    // Face 1 has the sides 0-1, 1-4, 4-3 and 3-0 with the middle nodes 6, 13, 9 and 12. A triangle
    // row has two fillers, since it needs six of the eight places.
    static constexpr unsigned face_nodes[5][8] = {{0, 2, 1, 8, 7, 6, 99, 99},
                                                  {0, 1, 4, 3, 6, 13, 9, 12},
                                                  {1, 2, 5, 4, 7, 14, 10, 13},
                                                  {2, 0, 3, 5, 8, 12, 11, 14},
                                                  {3, 4, 5, 9, 10, 11, 99, 99}};
    // Middle nodes are counted too: 6 is a triangle with three corners, 8 a quadrilateral with
    // four.
    static constexpr unsigned n_face_nodes[5] = {6, 8, 8, 8, 6};
};

// Nodes 0 to 3 go round the quadrilateral base and node 4 is the apex, joined to each of them by
// edges 4 to 7.
struct PyramidRule5
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 5;
    static constexpr unsigned n_base_nodes = 5;
    static constexpr unsigned n_edges = 8;
    static constexpr unsigned n_faces = 5;
    static constexpr unsigned n_boundaries = 5;
    static constexpr unsigned n_neighbors = 5;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::PYRAMID;
    static constexpr CellType cell_type = CellType::PYRAMID5;
    using EdgeRule = LineRule2;
    using TriFaceRule = TriRule3;
    using QuadFaceRule = QuadRule4;
    static constexpr unsigned edge_nodes[8][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3},
                                                  {0, 4}, {1, 4}, {2, 4}, {3, 4}};
    // The four triangles come first and the base last, so face 0 is a triangle here but a
    // quadrilateral in HexRule8. The base goes 0, 3, 2, 1, against the direction in which the
    // triangles pass along its sides.
    static constexpr unsigned face_nodes[5][4] = {
        {0, 1, 4, 99}, {1, 2, 4, 99}, {2, 3, 4, 99}, {3, 0, 4, 99}, {0, 3, 2, 1}};
    static constexpr unsigned n_face_nodes[5] = {3, 3, 3, 3, 4};
};

struct PyramidRule13
{
    static constexpr unsigned dimension = 3;
    static constexpr unsigned n_all_nodes = 13;
    static constexpr unsigned n_base_nodes = 5;
    static constexpr unsigned n_edges = 8;
    static constexpr unsigned n_faces = 5;
    static constexpr unsigned n_boundaries = 5;
    static constexpr unsigned n_neighbors = 5;
    static constexpr MeshElemType mesh_elem_type = MeshElemType::PYRAMID;
    static constexpr CellType cell_type = CellType::PYRAMID13;
    using EdgeRule = LineRule3;
    using TriFaceRule = TriRule6;
    using QuadFaceRule = QuadRule8;
    // The middle node of edge i is 5 + i. Edge 3 is listed from 3 to 0, the reverse of its row in
    // PyramidRule5, so the two orders agree on its ends but not on its direction.
    static constexpr unsigned edge_nodes[8][3] = {{0, 1, 5}, {1, 2, 6},  {2, 3, 7},  {3, 0, 8},
                                                  {0, 4, 9}, {1, 4, 10}, {2, 4, 11}, {3, 4, 12}};
    // Face 3 has the sides 3-0, 0-4 and 4-3 with the middle nodes 8, 9 and 12.
    static constexpr unsigned face_nodes[5][8] = {{0, 1, 4, 5, 10, 9, 99, 99},
                                                  {1, 2, 4, 6, 11, 10, 99, 99},
                                                  {2, 3, 4, 7, 12, 11, 99, 99},
                                                  {3, 0, 4, 8, 9, 12, 99, 99},
                                                  {0, 3, 2, 1, 8, 7, 6, 5}};
    static constexpr unsigned n_face_nodes[5] = {6, 6, 6, 6, 8};
};
} // namespace MeshLib
