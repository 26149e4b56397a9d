/*
 * Gives tests a check for fatal errors and ready-made geometry: single reference elements and a
 * row of hexahedra. referenceCoordinates supplies the node positions, and makeReferenceElement
 * turns them into nodes and an element, optionally mirrored to get the opposite orientation.
 * makeHexRow builds its nodes and elements itself and passes them to createMesh. Node order
 * matters throughout, because elements are built from node pointers by position.
 */
#pragma once

// Reference elements and small meshes shared by the mesh model and VTU
// tests.

#include "LogCapture.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Mesh.h"

#include <array>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_helpers
{
/// Runs `f`, expects a fatal error whose message is `message` and whose
/// critical location line names `function` (when given).
inline void expectFatal(std::function<void()> const& f, std::string const& message,
                        std::string const& function = {})
{
    // The capture must exist before f runs, or the critical lines would be missed. It detaches
    // itself at the end of the function, also when another kind of exception passes through.
    LogCapture log;
    try
    {
        f();
        // Reached only when f returns normally. The failure is recorded without leaving the
        // function, so the log checks below still run.
        ADD_FAILURE() << "expected a fatal error: " << message;
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_EQ(e.what(), message);
    }
    EXPECT_THAT(log.text(), ::testing::HasSubstr("critical: "));
    if (!function.empty())
    {
        // The leading space keeps a longer name with the same ending from matching: "read" is not
        // found in " reread() ". The trailing space and line break require the name to end its
        // line.
        EXPECT_THAT(log.text(), ::testing::HasSubstr(" " + function + "() \n"));
    }
}

/// Coordinates of a well-shaped reference element of each kind: unit
/// simplex, unit square/cube, unit prism, unit-base pyramid of height 1,
/// quadratic kinds with their mid-edge nodes at the edge midpoints.
inline std::vector<std::array<double, 3>> referenceCoordinates(MeshLib::CellType t)
{
    using MeshLib::CellType;
    std::vector<std::array<double, 3>> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<std::array<double, 3>> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<std::array<double, 3>> tet = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<std::array<double, 3>> hex = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::vector<std::array<double, 3>> prism = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    std::vector<std::array<double, 3>> pyramid = {
        {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
    // Takes the corners by value and appends the mid-edge nodes to that copy, so corners come
    // first in each quadratic kind.
    auto join = [](auto a, std::vector<std::array<double, 3>> const& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    switch (t)
    {
    case CellType::POINT1:
        return {{0, 0, 0}};
    case CellType::LINE2:
        return {{0, 0, 0}, {1, 0, 0}};
    case CellType::LINE3:
        return {{0, 0, 0}, {1, 0, 0}, {0.5, 0, 0}};
    case CellType::TRI3:
        return tri;
    case CellType::TRI6:
        return join(tri, {{0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}});
    case CellType::QUAD4:
        return quad;
    case CellType::QUAD8:
        return join(quad, {{0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}});
    case CellType::TET4:
        return tet;
    case CellType::TET10:
        // Midpoints follow the edges 0-1, 1-2, 2-0, then 0-3, 1-3, 2-3 up to the top corner.
        return join(
            tet,
            {{0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}});
    case CellType::HEX8:
        return hex;
    case CellType::HEX20:
        // Four midpoints on the bottom edges, four on the top edges, then four on the vertical
        // edges, each group starting at corner 0 or edge 0-1.
        return join(hex, {{0.5, 0, 0},
                          {1, 0.5, 0},
                          {0.5, 1, 0},
                          {0, 0.5, 0},
                          {0.5, 0, 1},
                          {1, 0.5, 1},
                          {0.5, 1, 1},
                          {0, 0.5, 1},
                          {0, 0, 0.5},
                          {1, 0, 0.5},
                          {1, 1, 0.5},
                          {0, 1, 0.5}});
    case CellType::PRISM6:
        return prism;
    case CellType::PRISM15:
        return join(prism, {{0.5, 0, 0},
                            {0.5, 0.5, 0},
                            {0, 0.5, 0},
                            {0.5, 0, 1},
                            {0.5, 0.5, 1},
                            {0, 0.5, 1},
                            {0, 0, 0.5},
                            {1, 0, 0.5},
                            {0, 1, 0.5}});
    case CellType::PYRAMID5:
        return pyramid;
    case CellType::PYRAMID13:
        // The last four are halfway from each base corner to the apex: (0,0,0) and (0.5,0.5,1)
        // give (0.25,0.25,0.5).
        return join(pyramid, {{0.5, 0, 0},
                              {1, 0.5, 0},
                              {0.5, 1, 0},
                              {0, 0.5, 0},
                              {0.25, 0.25, 0.5},
                              {0.75, 0.25, 0.5},
                              {0.75, 0.75, 0.5},
                              {0.25, 0.75, 0.5}});
    default:
        // A kind not listed gives no coordinates, so makeReferenceElement would create no nodes
        // for it.
        return {};
    }
}

/// Nodes plus one element over them; frees both.
struct OwnedElement
{
    // Declared before the element so that it is destroyed after it: the nodes outlive the element
    // built over them.
    std::vector<std::unique_ptr<MeshLib::Node>> nodes;
    std::unique_ptr<MeshLib::Element> element;
};

// The node order stays the same when mirrored, so a triangle that ran counter-clockwise runs
// clockwise. Points and lines lie on y = 0 and keep their place.
inline OwnedElement makeReferenceElement(MeshLib::CellType t, bool mirrored = false)
{
    OwnedElement owned;
    std::vector<MeshLib::Node*> raw;
    for (auto x : referenceCoordinates(t))
    {
        if (mirrored)
        {
            // Reflect at the plane z = 0 (3D) or y = 0 (lower dimensions).
            auto& c = t >= MeshLib::CellType::TET4 ? x[2] : x[1];
            c = -c;
        }
        // The id is the count of nodes so far, giving 0, 1, 2 and so on. Each node has its own
        // allocation, so the raw pointers stay valid while the vector grows and when owned is
        // returned.
        owned.nodes.push_back(std::make_unique<MeshLib::Node>(x, raw.size()));
        raw.push_back(owned.nodes.back().get());
    }
    owned.element.reset(MeshLib::createElement(t, raw.data(), 0));
    return owned;
}

/// A row of `n` unit hexahedra along x: nodes (i, y, z) numbered
/// 4 i + (y + 2 z), hexahedron k over the nodes of x = k and x = k + 1.
inline std::unique_ptr<MeshLib::Mesh> makeHexRow(std::size_t n, std::string name = "row")
{
    std::vector<MeshLib::Node*> nodes;
    // n hexahedra need n + 1 layers of four nodes, hence <=; n = 2 gives 12 nodes. With n = 0
    // there is one layer and no element.
    for (std::size_t i = 0; i <= n; ++i)
    {
        for (int z = 0; z < 2; ++z)
        {
            for (int y = 0; y < 2; ++y)
            {
                nodes.push_back(new MeshLib::Node(static_cast<double>(i), y, z));
            }
        }
    }
    // Must match the loop nesting above, where y runs fastest, then z, then i: at(1, 1, 0) is node
    // 5. It refers to nodes itself, so it may be used only before the vector is moved away.
    auto at = [&](std::size_t i, std::size_t y, std::size_t z) { return nodes[4 * i + y + 2 * z]; };
    std::vector<MeshLib::Element*> elements;
    for (std::size_t k = 0; k < n; ++k)
    {
        // Bottom face around, then top face in the same sense. For k = 0 these are nodes 0, 4, 5,
        // 1 and 2, 6, 7, 3.
        elements.push_back(
            new MeshLib::Hex({at(k, 0, 0), at(k + 1, 0, 0), at(k + 1, 1, 0), at(k, 1, 0),
                              at(k, 0, 1), at(k + 1, 0, 1), at(k + 1, 1, 1), at(k, 1, 1)}));
    }
    return MeshLib::createMesh(std::move(name), std::move(nodes), std::move(elements));
}
} // namespace testing_helpers
