#pragma once

// The Abaqus element types the converter understands, and the creation of
// mesh elements from them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace MeshLib
{
class Element;
class Node;
}  // namespace MeshLib

struct AbaqusElementType
{
    std::int32_t dimension = 0;   ///< 2 or 3
    std::int32_t node_count = 0;  ///< nodes of the type
};

/// The supported type names (upper case, as the reader stores them).
std::map<std::string, AbaqusElementType> const& abaqusElementTypes();

/// The entry of a type name, or null when the type is not supported.
AbaqusElementType const* findAbaqusElementType(std::string const& type);

/// A new element (owned by the caller) of the kind the type and the number of
/// given nodes select, over the first nodes it needs, in the given order.
/// Null, with a warning, for an unsupported type or node count.
MeshLib::Element* createElement(std::string const& type,
                                std::vector<MeshLib::Node*> const& nodes,
                                std::uint64_t id);
