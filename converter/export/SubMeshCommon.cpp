/*
 * Turns faces or edges of domain elements into comparable keys and into new elements, and
 * assembles nodes and elements into a mesh that remembers its domain indices. A use_faces flag
 * picks faces or edges, and the helpers taking it must get the same value for an index i to mean
 * the same boundary. LocalNodeMap supplies the numbering: its bulk ids, passed to copyDomainNodes,
 * give nodes in local order, and the same list then serves buildSubMesh as bulk_node_ids.
 */
#include "converter/export/SubMeshCommon.h"

#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/MeshItemType.h"
#include "MeshLib/Node.h"
#include "MeshLib/Utils/addPropertyToMesh.h"

#include <array>
#include <utility>

namespace SubMesh
{
std::span<unsigned const> boundaryNodeIndices(MeshLib::Element const& element, bool const use_faces,
                                              unsigned const i)
{
    return use_faces ? element.getFaceNodeIndices(i) : element.getEdgeNodeIndices(i);
}

unsigned boundaryBaseNodeCount(MeshLib::Element const& element, bool const use_faces,
                               unsigned const i)
{
    // Every edge, linear or quadratic, has its two ends as corners.
    return use_faces ? element.getFaceBaseNodeCount(i) : 2u;
}

unsigned boundaryCount(MeshLib::Element const& element, bool const use_faces)
{
    return use_faces ? element.getFaceCount() : element.getEdgeCount();
}

// Sorting makes the key independent of the order in which an element lists its corners: ids 9, 4,
// 7 and 7, 9, 4 both give {4, 7, 9, 0} with size 3. `base` must not exceed 4, the capacity of the
// key. Only corners enter, so a quadratic face has the same key as a linear one on those corners.
FaceKey makeFaceKey(MeshLib::Node const* const* nodes, std::span<unsigned const> local,
                    unsigned const base)
{
    FaceKey key;
    key.size = static_cast<std::uint8_t>(base);
    for (unsigned k = 0; k < base; ++k)
    {
        key.nodes[k] = nodes[local[k]]->getID();
    }
    sortKey(key);
    return key;
}

FaceKey makeFaceKey(MeshLib::Element const& element, bool const use_faces, unsigned const i)
{
    return makeFaceKey(element.getNodes(), boundaryNodeIndices(element, use_faces, i),
                       boundaryBaseNodeCount(element, use_faces, i));
}

namespace
{
template <typename ElementType>
std::unique_ptr<MeshLib::Element> makeElement(std::span<MeshLib::Node* const> nodes)
{
    std::array<MeshLib::Node*, ElementType::n_all_nodes> array{};
    // The copy is unchecked, so the caller must choose an ElementType with at least nodes.size()
    // nodes.
    std::copy(nodes.begin(), nodes.end(), array.begin());
    return std::make_unique<ElementType>(array);
}
} // namespace

std::unique_ptr<MeshLib::Element> createFaceElement(std::span<MeshLib::Node* const> nodes,
                                                    unsigned const mesh_dimension)
{
    switch (nodes.size())
    {
    case 2:
        return makeElement<MeshLib::Line>(nodes);
    case 3:
        // Three nodes are ambiguous: a triangular face in 3D, otherwise an edge with a middle
        // node.
        return mesh_dimension == 3 ? makeElement<MeshLib::Tri>(nodes)
                                   : makeElement<MeshLib::Line3>(nodes);
    case 4:
        return makeElement<MeshLib::Quad>(nodes);
    case 6:
        if (mesh_dimension == 3)
        {
            return makeElement<MeshLib::Tri6>(nodes);
        }
        return nullptr;
    case 8:
        return makeElement<MeshLib::Quad8>(nodes);
    default:
        return nullptr;
    }
}

std::unique_ptr<MeshLib::Element> createPointElement(MeshLib::Node* node)
{
    return std::make_unique<MeshLib::Point>(std::array<MeshLib::Node*, 1>{node});
}

// On a new map, adding 7, 3, 7 returns 0, 1, 0 and leaves the bulk ids {7, 3}. The index is not
// range-checked.
std::size_t LocalNodeMap::add(std::uint64_t const domain_index)
{
    auto& local = local_plus_one_[domain_index];
    if (local == 0)
    {
        bulk_ids_.push_back(domain_index);
        // The size after the push is the local index plus one, which keeps 0 free to mean "not
        // met".
        local = bulk_ids_.size();
    }
    return local - 1;
}

std::vector<std::unique_ptr<MeshLib::Node>>
copyDomainNodes(MeshLib::Mesh const& domain, std::vector<std::uint64_t> const& domain_indices)
{
    std::vector<std::unique_ptr<MeshLib::Node>> nodes;
    nodes.reserve(domain_indices.size());
    for (auto const i : domain_indices)
    {
        nodes.push_back(std::make_unique<MeshLib::Node>(domain.getNode(i)->asArray()));
    }
    return nodes;
}

std::unique_ptr<MeshLib::Mesh> buildSubMesh(std::string const& name,
                                            std::vector<std::unique_ptr<MeshLib::Node>> nodes,
                                            std::vector<std::unique_ptr<MeshLib::Element>> elements,
                                            std::vector<std::uint64_t> const& bulk_node_ids,
                                            std::vector<std::uint64_t> const* bulk_element_ids)
{
    // Releasing the pointers leaves the objects where they are, so the node pointers held by the
    // elements stay valid.
    std::vector<MeshLib::Node*> raw_nodes;
    raw_nodes.reserve(nodes.size());
    for (auto& node : nodes)
    {
        raw_nodes.push_back(node.release());
    }
    std::vector<MeshLib::Element*> raw_elements;
    raw_elements.reserve(elements.size());
    for (auto& element : elements)
    {
        raw_elements.push_back(element.release());
    }
    auto mesh = MeshLib::createMesh(name, std::move(raw_nodes), std::move(raw_elements));

    MeshLib::addPropertyToMesh(*mesh, "bulk_node_ids", MeshLib::MeshItemType::Node, 1,
                               bulk_node_ids);
    if (bulk_element_ids)
    {
        MeshLib::addPropertyToMesh(*mesh, "bulk_element_ids", MeshLib::MeshItemType::Cell, 1,
                                   *bulk_element_ids);
    }
    return mesh;
}
} // namespace SubMesh
