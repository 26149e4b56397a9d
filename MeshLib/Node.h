#pragma once

#include "geometry/Point3dWithID.h"

#include <array>
#include <cstddef>

namespace MeshLib
{
/// A mesh node: a point with an id. Which elements use a node is kept by
/// the mesh, not by the node.
class Node final : public MathLib::Point3dWithID
{
public:
    Node(double x, double y, double z, std::size_t id = no_id)
        : MathLib::Point3dWithID({x, y, z}, id)
    {
    }
    explicit Node(std::array<double, 3> const& x, std::size_t id = no_id)
        : MathLib::Point3dWithID(x, id)
    {
    }
    Node(Node const& other) = default;
    Node& operator=(Node const& other) = default;
};
} // namespace MeshLib
