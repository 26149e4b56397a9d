#pragma once

// Small domain meshes for the sub-mesh tests (structured hexahedron blocks,
// quadrilateral patches, their quadratic variants, mixed tet/hex blocks) and
// readers for the bulk id arrays of a sub-mesh.

#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/MeshItemType.h"
#include "MeshLib/Properties.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace submesh_fixtures
{
using MeshLib::CellType;

/// Collects nodes and elements and hands them to a mesh. Nodes can be
/// addressed by a position on a grid of half steps, created on first use.
class MeshBuilder
{
public:
    MeshBuilder() = default;
    MeshBuilder(MeshBuilder const&) = delete;
    MeshBuilder& operator=(MeshBuilder const&) = delete;
    ~MeshBuilder()
    {
        for (auto* e : elements_)
            delete e;
        for (auto* n : nodes_)
            delete n;
    }

    std::size_t addNode(double x, double y, double z)
    {
        nodes_.push_back(new MeshLib::Node(x, y, z));
        return nodes_.size() - 1;
    }

    /// The node at (i2, j2, k2) / 2.
    std::size_t gridNode(int i2, int j2, int k2)
    {
        auto const [it, inserted] = grid_.try_emplace({i2, j2, k2}, nodes_.size());
        if (inserted)
        {
            addNode(i2 / 2.0, j2 / 2.0, k2 / 2.0);
        }
        return it->second;
    }

    std::size_t addElement(CellType type, std::vector<std::size_t> const& nodes)
    {
        std::vector<MeshLib::Node*> pointers;
        pointers.reserve(nodes.size());
        for (auto const n : nodes)
            pointers.push_back(nodes_[n]);
        auto* e = MeshLib::createElement(type, pointers.data());
        EXPECT_NE(e, nullptr);
        EXPECT_EQ(e->getNodeCount(), nodes.size());
        elements_.push_back(e);
        return elements_.size() - 1;
    }

    std::unique_ptr<MeshLib::Mesh> build(std::string const& name = "domain")
    {
        auto mesh = MeshLib::createMesh(name, std::move(nodes_), std::move(elements_));
        nodes_.clear();
        elements_.clear();
        return mesh;
    }

private:
    std::vector<MeshLib::Node*> nodes_;
    std::vector<MeshLib::Element*> elements_;
    std::map<std::array<int, 3>, std::size_t> grid_;
};

/// Doubled grid position of corner c (HexRule8 order) of the cell (i, j, k).
inline std::array<int, 3> hexCorner(int i, int j, int k, int c)
{
    static constexpr int dx[] = {0, 1, 1, 0, 0, 1, 1, 0};
    static constexpr int dy[] = {0, 0, 1, 1, 0, 0, 1, 1};
    static constexpr int dz[] = {0, 0, 0, 0, 1, 1, 1, 1};
    return {2 * (i + dx[c]), 2 * (j + dy[c]), 2 * (k + dz[c])};
}

/// Adds the corner nodes of an n x m x l grid in x-fastest order, so that
/// node (i, j, k) has index i + (nx + 1) * (j + (ny + 1) * k).
inline void addGridCorners(MeshBuilder& b, int nx, int ny, int nz)
{
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                b.gridNode(2 * i, 2 * j, 2 * k);
}

inline std::size_t blockNode(int nx, int ny, int i, int j, int k)
{
    int const index = i + (nx + 1) * (j + (ny + 1) * k);
    return static_cast<std::size_t>(index);
}

inline void addHex(MeshBuilder& b, int i, int j, int k, bool quadratic)
{
    std::vector<std::size_t> nodes;
    std::array<std::array<int, 3>, 8> corner{};
    for (int c = 0; c < 8; ++c)
    {
        corner[c] = hexCorner(i, j, k, c);
        nodes.push_back(b.gridNode(corner[c][0], corner[c][1], corner[c][2]));
    }
    if (quadratic)
    {
        // HexRule20 mid-edge nodes 8..19 on these corner pairs.
        static constexpr int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                             {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (auto const& e : edges)
        {
            auto const& a = corner[e[0]];
            auto const& c = corner[e[1]];
            nodes.push_back(b.gridNode((a[0] + c[0]) / 2, (a[1] + c[1]) / 2, (a[2] + c[2]) / 2));
        }
    }
    b.addElement(quadratic ? CellType::HEX20 : CellType::HEX8, nodes);
}

/// nx x ny x nz unit hexahedra, x fastest; corner nodes numbered as in
/// blockNode(), mid-edge nodes (quadratic) after all corners.
inline std::unique_ptr<MeshLib::Mesh> hexBlock(int nx, int ny, int nz, bool quadratic = false)
{
    MeshBuilder b;
    addGridCorners(b, nx, ny, nz);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                addHex(b, i, j, k, quadratic);
    return b.build();
}

/// nx x ny unit quadrilaterals in the plane z = 0, x fastest; corner node
/// (i, j) has index i + (nx + 1) * j, mid-edge nodes (quadratic) follow.
inline std::unique_ptr<MeshLib::Mesh> quadPatch(int nx, int ny, bool quadratic = false)
{
    MeshBuilder b;
    addGridCorners(b, nx, ny, 0);
    for (int j = 0; j < ny; ++j)
    {
        for (int i = 0; i < nx; ++i)
        {
            std::array<std::array<int, 3>, 4> corner{};
            std::vector<std::size_t> nodes;
            for (int c = 0; c < 4; ++c)
            {
                corner[c] = hexCorner(i, j, 0, c);
                nodes.push_back(b.gridNode(corner[c][0], corner[c][1], 0));
            }
            if (quadratic)
            {
                for (int c = 0; c < 4; ++c)
                {
                    auto const& a = corner[c];
                    auto const& d = corner[(c + 1) % 4];
                    nodes.push_back(b.gridNode((a[0] + d[0]) / 2, (a[1] + d[1]) / 2, 0));
                }
            }
            b.addElement(quadratic ? CellType::QUAD8 : CellType::QUAD4, nodes);
        }
    }
    return b.build();
}

/// An nx x ny x nz block whose cells alternate between one hexahedron and
/// six tetrahedra around the cell diagonal from corner 0 to corner 6.
inline std::unique_ptr<MeshLib::Mesh> mixedBlock(int nx, int ny, int nz)
{
    MeshBuilder b;
    addGridCorners(b, nx, ny, nz);
    static constexpr int tets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                       {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
            {
                if ((i + j + k) % 2 == 0)
                {
                    addHex(b, i, j, k, false);
                    continue;
                }
                for (auto const& t : tets)
                {
                    std::vector<std::size_t> nodes;
                    for (int c : t)
                    {
                        auto const p = hexCorner(i, j, k, c);
                        nodes.push_back(b.gridNode(p[0], p[1], p[2]));
                    }
                    b.addElement(CellType::TET4, nodes);
                }
            }
    return b.build();
}

inline std::vector<std::uint64_t> bulkIds(MeshLib::Mesh const& mesh, std::string const& name,
                                          MeshLib::MeshItemType type)
{
    auto const& p = mesh.getProperties();
    if (!p.hasPropertyVector<std::uint64_t>(name, type, 1))
    {
        ADD_FAILURE() << "no property " << name;
        return {};
    }
    auto const& v = *p.getPropertyVector<std::uint64_t>(name, type, 1);
    return {v.begin(), v.end()};
}

inline std::vector<std::uint64_t> bulkNodeIds(MeshLib::Mesh const& mesh)
{
    return bulkIds(mesh, "bulk_node_ids", MeshLib::MeshItemType::Node);
}

inline std::vector<std::uint64_t> bulkElementIds(MeshLib::Mesh const& mesh)
{
    return bulkIds(mesh, "bulk_element_ids", MeshLib::MeshItemType::Cell);
}

/// Domain node indices of the nodes of sub-mesh element e, in its order.
inline std::vector<std::uint64_t> domainNodesOf(MeshLib::Mesh const& sub, std::size_t e)
{
    auto const bulk = bulkNodeIds(sub);
    auto const* element = sub.getElement(e);
    std::vector<std::uint64_t> result;
    for (unsigned k = 0; k < element->getNodeCount(); ++k)
        result.push_back(bulk[element->getNode(k)->getID()]);
    return result;
}

/// Every sub-mesh node sits where its domain node is.
inline void expectNodesAtDomainPositions(MeshLib::Mesh const& sub, MeshLib::Mesh const& domain)
{
    auto const bulk = bulkNodeIds(sub);
    ASSERT_EQ(bulk.size(), sub.getNodeCount());
    for (std::size_t i = 0; i < sub.getNodeCount(); ++i)
    {
        ASSERT_LT(bulk[i], domain.getNodeCount());
        EXPECT_EQ(sub.getNode(i)->asArray(), domain.getNode(bulk[i])->asArray()) << "node " << i;
    }
}

inline std::vector<CellType> cellTypes(MeshLib::Mesh const& mesh)
{
    std::vector<CellType> types;
    for (auto const* e : mesh.getElements())
        types.push_back(e->getCellType());
    return types;
}

inline std::vector<std::uint64_t> allNodes(MeshLib::Mesh const& mesh)
{
    std::vector<std::uint64_t> v(mesh.getNodeCount());
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = i;
    return v;
}
} // namespace submesh_fixtures
