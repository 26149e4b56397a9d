#pragma once

// The element catalogue: every Abaqus element type name the converter turns
// into a domain element, with its geometry, and the reason each other type
// is left out of the domain. Everything that classifies a type by its name
// (element creation, tie faces, the project's dimension, order and plane
// stress notice) reads this catalogue; nothing matches parts of names.

#include "MeshLib/CellType.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace MeshLib
{
class Element;
class ElementBlocks;
class Node;
} // namespace MeshLib

struct AbaqusElementType
{
    /// The element kind of the type's own node count (HEX8 for C3D8R,
    /// TET10 for C3D10M, ...).
    MeshLib::CellType kind = MeshLib::CellType::INVALID;
    std::int32_t dimension = 0;  ///< 2 or 3
    std::int32_t node_count = 0; ///< nodes of the type
    bool quadratic = false;      ///< mid-side nodes
    bool plane_stress = false;   ///< CPS* types
};

/// The converted type names (exact, upper case, as the reader stores them).
std::map<std::string, AbaqusElementType> const& abaqusElementTypes();

/// The entry of a type name, or null when the type is not converted.
AbaqusElementType const* findAbaqusElementType(std::string const& type);

/// The largest number of node labels an element of the type may carry: the
/// node count of its quadratic partner for a linear type (a C3D8 given 20
/// nodes is a 20-node hexahedron), its own node count otherwise.
std::int32_t maximumNodeCount(AbaqusElementType const& type);

/// The element kind an element of the type with `given_nodes` node labels
/// becomes: the type's own kind, or its quadratic partner's when it is given
/// exactly that many nodes (a C3D8 with 20 nodes is a HEX20). The element is
/// only made when it has at least the kind's node count.
MeshLib::CellType elementKind(AbaqusElementType const& type, std::size_t given_nodes);

/// Why an element of a type that is not in the catalogue is left out of the
/// solid domain, in a few words: "axisymmetric", "shell", "beam", "rigid",
/// ... ("unknown type" when the name belongs to no known family).
std::string_view notConvertedReason(std::string_view type);

/// A new element (owned by the caller) of the kind the type and the number of
/// given nodes select, over the first nodes it needs, in the given order.
/// Null, with a warning, for an unsupported type or node count.
MeshLib::Element* createElement(std::string const& type, std::vector<MeshLib::Node*> const& nodes,
                                std::uint64_t id);
/// The same, made in `blocks`, which own it.
MeshLib::Element* createElement(std::string const& type, std::vector<MeshLib::Node*> const& nodes,
                                std::uint64_t id, MeshLib::ElementBlocks& blocks);
