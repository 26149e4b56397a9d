#pragma once

#include "geometry/Point3d.h"

#include <array>
#include <cstddef>
#include <limits>

namespace MathLib
{
/// A point with an identifier. The largest value of the id type means
/// "no id".
class Point3dWithID : public Point3d
{
public:
    static constexpr std::size_t no_id = std::numeric_limits<std::size_t>::max();

    Point3dWithID() = default;
    explicit Point3dWithID(std::array<double, 3> const& x, std::size_t id = no_id)
        : Point3d(x), id_(id)
    {
    }

    std::size_t getID() const { return id_; }
    void setID(std::size_t id) { id_ = id; }

protected:
    std::size_t id_ = no_id;
};
} // namespace MathLib
