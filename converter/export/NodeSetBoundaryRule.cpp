#include "converter/export/NodeSetBoundaryRule.h"

#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Node.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

namespace
{
using Nodes = std::vector<std::uint64_t>;

/// Step 7: the element kind of a kept face of n nodes in a domain of
/// dimension d; INVALID when the face is left out.
MeshLib::CellType faceKind(std::size_t n, unsigned d)
{
    using MeshLib::CellType;
    switch (n)
    {
    case 2:
        return CellType::LINE2;
    case 3:
        return d == 3 ? CellType::TRI3 : CellType::LINE3;
    case 4:
        return CellType::QUAD4;
    case 6:
        return d == 3 ? CellType::TRI6 : CellType::INVALID;
    case 8:
        return CellType::QUAD8;
    default:
        return CellType::INVALID;
    }
}

/// A candidate face of step 2.
struct Candidate
{
    Nodes nodes;                       ///< of the first element that has it
    std::vector<std::size_t> elements; ///< every element that has it, in order
};

/// Step 2: the faces (d = 3) or edges (d = 2) of the elements of dimension
/// d whose corners all lie in the set, by their ascending corners.
std::map<Nodes, Candidate> candidateFaces(MeshLib::Mesh const& domain,
                                          std::set<std::uint64_t> const& set)
{
    auto const in_set = [&set](std::uint64_t n) { return set.contains(n); };
    unsigned const d = domain.getDimension();
    std::map<Nodes, Candidate> candidates;
    for (std::size_t e = 0; e < domain.getElementCount(); ++e)
    {
        auto const* element = domain.getElement(e);
        if (element->getDimension() != d)
        {
            continue;
        }
        unsigned const count =
            d == 3 ? element->getFaceCount() : (d == 2 ? element->getEdgeCount() : 0);
        for (unsigned i = 0; i < count; ++i)
        {
            auto const face = d == 3 ? element->getFace(i) : element->getEdge(i);
            Nodes key;
            for (unsigned k = 0; k < face->getBaseNodeCount(); ++k)
            {
                key.push_back(face->getNode(k)->getID());
            }
            if (!std::all_of(key.begin(), key.end(), in_set))
            {
                continue;
            }
            std::sort(key.begin(), key.end());
            auto& candidate = candidates[key];
            if (candidate.elements.empty())
            {
                for (unsigned k = 0; k < face->getNodeCount(); ++k)
                {
                    candidate.nodes.push_back(face->getNode(k)->getID());
                }
            }
            candidate.elements.push_back(e);
        }
    }
    return candidates;
}

/// Steps 3 and 4: the candidates that at most one region element has, in
/// key order, each with its nodes and its bulk element. (std::map orders
/// its keys lexicographically, prefixes first.)
std::vector<std::pair<Nodes, std::uint64_t>> keptFaces(MeshLib::Mesh const& domain,
                                                       std::set<std::uint64_t> const& set,
                                                       std::map<Nodes, Candidate> const& candidates)
{
    auto const is_region_element = [&](std::size_t e)
    {
        auto const* element = domain.getElement(e);
        for (unsigned k = 0; k < element->getBaseNodeCount(); ++k)
        {
            if (!set.contains(element->getNode(k)->getID()))
            {
                return false;
            }
        }
        return true;
    };

    std::vector<std::pair<Nodes, std::uint64_t>> kept; // nodes, bulk element
    for (auto const& [key, candidate] : candidates)
    {
        auto const& elements = candidate.elements;
        if (std::count_if(elements.begin(), elements.end(), is_region_element) >= 2)
        {
            continue;
        }
        auto const region = std::find_if(elements.begin(), elements.end(), is_region_element);
        kept.emplace_back(candidate.nodes, region != elements.end() ? *region : elements.front());
    }
    return kept;
}

/// Step 5: one point element per listed domain node; none without any.
std::optional<NodeSetBoundary> vertexFallback(MeshLib::Mesh const& domain,
                                              std::vector<std::uint64_t> const& node_indices)
{
    NodeSetBoundary mesh;
    for (auto const n : node_indices)
    {
        if (n < domain.getNodeCount())
        {
            mesh.bulk_node_ids.push_back(n);
            mesh.cell_types.push_back(MeshLib::CellType::POINT1);
            mesh.element_nodes.push_back({n});
        }
    }
    if (mesh.bulk_node_ids.empty())
    {
        return std::nullopt;
    }
    return mesh;
}

/// Steps 6 to 8: the mesh of the kept faces and the interior nodes; none
/// when that has no element.
std::optional<NodeSetBoundary> faceMesh(MeshLib::Mesh const& domain,
                                        std::set<std::uint64_t> const& set,
                                        std::vector<std::pair<Nodes, std::uint64_t>> const& kept)
{
    NodeSetBoundary mesh;
    // 6.
    std::set<std::uint64_t> local;
    for (auto const& [nodes, bulk] : kept)
    {
        for (auto const n : nodes)
        {
            if (local.insert(n).second)
            {
                mesh.bulk_node_ids.push_back(n);
            }
        }
    }
    Nodes interior;
    for (auto const n : set)
    {
        if (n < domain.getNodeCount() && local.insert(n).second)
        {
            mesh.bulk_node_ids.push_back(n);
            interior.push_back(n);
        }
    }

    // 7.
    unsigned const d = domain.getDimension();
    for (auto const& [nodes, bulk] : kept)
    {
        auto const kind = faceKind(nodes.size(), d);
        if (kind == MeshLib::CellType::INVALID)
        {
            continue;
        }
        mesh.cell_types.push_back(kind);
        mesh.element_nodes.push_back(nodes);
        mesh.bulk_element_ids.push_back(bulk);
    }
    for (auto const n : interior)
    {
        mesh.cell_types.push_back(MeshLib::CellType::POINT1);
        mesh.element_nodes.push_back({n});
        auto const connected = domain.getConnectedElements(*domain.getNode(n));
        mesh.bulk_element_ids.push_back(connected.empty() ? 0 : connected.front()->getID());
    }

    // 8.
    if (mesh.cell_types.empty())
    {
        return std::nullopt;
    }
    return mesh;
}
} // namespace

std::optional<NodeSetBoundary> nodeSetBoundaryRule(MeshLib::Mesh const& domain,
                                                   std::vector<std::uint64_t> const& node_indices)
{
    // 1.
    if (node_indices.empty())
    {
        return std::nullopt;
    }
    std::set<std::uint64_t> const set(node_indices.begin(), node_indices.end());
    auto const kept = keptFaces(domain, set, candidateFaces(domain, set));
    if (kept.empty())
    {
        return vertexFallback(domain, node_indices);
    }
    return faceMesh(domain, set, kept);
}
