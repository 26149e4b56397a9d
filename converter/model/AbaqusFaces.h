#pragma once

// Faces as a deck names them: face labels (S1..S6, P1..P6) to Abaqus face
// numbers, and Abaqus face numbers to the faces of the element kinds.

#include "MeshLib/CellType.h"

#include <limits>
#include <span>
#include <string>

/// Zero-based face number of an Abaqus face label (S3, s3, P3 -> 2), or -1
/// when the label cannot be read or names a number below 1.
int parseFaceIdentifier(std::string const& face);

/// Result of toElementFaceIndex() when the element has no such face.
inline constexpr unsigned no_element_face = std::numeric_limits<unsigned>::max();

/// Maps a zero-based Abaqus face number (S1 -> 0) to the index of that face
/// among the element kind's own faces: Abaqus numbers the bottom and top of
/// hexahedra and prisms first, the element kinds number the sides between
/// them. The number is kept for every other kind (tetrahedra; for 2D kinds
/// it is the edge index). no_element_face when the kind has no such face.
unsigned toElementFaceIndex(MeshLib::CellType cell_type, int abaqus_face);
unsigned toElementFaceIndex(unsigned cell_type_code, int abaqus_face);

/// Local node indices of the Abaqus face `abaqus_face` (zero-based) of an
/// element of the kind: the kind's own face table row (edge for 2D kinds)
/// after toElementFaceIndex, corners first, then for quadratic kinds the
/// mid-side nodes. Empty when the kind has no such face.
std::span<unsigned const> abaqusFaceNodes(MeshLib::CellType kind, int abaqus_face);
