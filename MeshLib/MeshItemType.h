#pragma once

#include <cstdint>

namespace MeshLib
{
/// The kind of mesh item a property vector is attached to.
enum class MeshItemType : std::int32_t
{
    Node = 0,
    Edge = 1,
    Face = 2,
    Cell = 3,
    IntegrationPoint = 4
};

/// "node", "edge", "face", "cell" or "integration_point".
inline char const* toString(MeshItemType t)
{
    switch (t)
    {
    case MeshItemType::Node:
        return "node";
    case MeshItemType::Edge:
        return "edge";
    case MeshItemType::Face:
        return "face";
    case MeshItemType::Cell:
        return "cell";
    case MeshItemType::IntegrationPoint:
        return "integration_point";
    }
    return "unknown";
}
} // namespace MeshLib
