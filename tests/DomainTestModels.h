#pragma once

// Small builders of InpModel values for the domain assembly tests.

#include "converter/model/InpModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace domain_test
{
inline InpNode node(std::uint64_t id, double x, double y, double z = 0.0)
{
    return InpNode{id, x, y, z};
}

inline InpElement element(std::uint64_t id, std::string type, std::vector<std::uint64_t> nodes)
{
    return InpElement{id, std::move(type), std::move(nodes)};
}

/// The node labels 1 ... last.
inline std::vector<std::uint64_t> labelsUpTo(std::uint64_t last)
{
    std::vector<std::uint64_t> labels;
    for (std::uint64_t i = 1; i <= last; ++i)
        labels.push_back(i);
    return labels;
}

/// The 8 corners of an axis-aligned box, numbered first + 0 ... first + 7
/// in Abaqus hexahedron order (bottom face counter-clockwise, then top).
inline std::vector<InpNode> boxNodes(std::uint64_t first, std::array<double, 3> lo,
                                     std::array<double, 3> hi)
{
    return {node(first + 0, lo[0], lo[1], lo[2]), node(first + 1, hi[0], lo[1], lo[2]),
            node(first + 2, hi[0], hi[1], lo[2]), node(first + 3, lo[0], hi[1], lo[2]),
            node(first + 4, lo[0], lo[1], hi[2]), node(first + 5, hi[0], lo[1], hi[2]),
            node(first + 6, hi[0], hi[1], hi[2]), node(first + 7, lo[0], hi[1], hi[2])};
}

/// A part of one unit-cube C3D8R element (nodes 1..8, element 1) with the
/// element set "Set-1" = {1}.
inline InpPart unitCubePart(std::string const& name = "Cube")
{
    InpPart part;
    part.name = name;
    part.nodes = boxNodes(1, {0, 0, 0}, {1, 1, 1});
    part.elements = {element(1, "C3D8R", {1, 2, 3, 4, 5, 6, 7, 8})};
    part.elsets["Set-1"] = {1};
    return part;
}

inline InpInstance instanceOf(std::string const& name, std::string const& part,
                              std::array<double, 3> translation = {0, 0, 0})
{
    InpInstance instance;
    instance.name = name;
    instance.part = part;
    instance.translation = translation;
    instance.has_translation = translation[0] != 0 || translation[1] != 0 || translation[2] != 0;
    return instance;
}

inline InpTie tie(std::string const& name, std::string const& slave, std::string const& master)
{
    InpTie t;
    t.name = name;
    t.slave = slave;
    t.master = master;
    return t;
}

/// Two unit cubes of the part "Cube": instance "A" at the origin, instance
/// "B" shifted by 1 + gap along x, tied with the slave surface "B-Left"
/// (face S6 of B, x = 1 + gap) onto the master surface "A-Right" (face S4 of
/// A, x = 1). Both surfaces name the combined set "<instance>.Set-1".
inline InpModel twoCubeTieModel(double gap)
{
    InpModel model;
    model.parts["Cube"] = unitCubePart();
    model.instances["A"] = instanceOf("A", "Cube");
    model.instances["B"] = instanceOf("B", "Cube", {1.0 + gap, 0, 0});
    model.surfaces["A-Right"].faces = {{"A.Set-1", "S4"}};
    model.surfaces["B-Left"].faces = {{"B.Set-1", "S6"}};
    model.ties = {tie("T1", "B-Left", "A-Right")};
    return model;
}

/// The 20 nodes of a C3D20 box, numbered first + 0 ... first + 19: the
/// corners as boxNodes, then the edge midpoints in Abaqus order.
inline std::vector<InpNode> quadraticBoxNodes(std::uint64_t first, std::array<double, 3> lo,
                                              std::array<double, 3> hi)
{
    auto nodes = boxNodes(first, lo, hi);
    int const edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int e = 0; e < 12; ++e)
    {
        auto const& a = nodes[static_cast<std::size_t>(edges[e][0])];
        auto const& b = nodes[static_cast<std::size_t>(edges[e][1])];
        nodes.push_back(node(first + 8 + static_cast<std::uint64_t>(e), (a.x + b.x) / 2,
                             (a.y + b.y) / 2, (a.z + b.z) / 2));
    }
    return nodes;
}
} // namespace domain_test
