#pragma once

// Pieces shared by the sub-mesh builders: face keys, the choice of element
// kind for a face or edge, node copying and the local numbering of domain
// nodes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace MeshLib
{
class Element;
class Mesh;
class Node;
} // namespace MeshLib

namespace SubMesh
{
/// The corner-node indices of a face or edge, sorted ascending. Keys order
/// lexicographically; a key that is a prefix of another is the smaller one.
/// Entries beyond `size` are zero, so whole arrays compare: a shorter key
/// has zeros where a longer one has entries no smaller than its own.
struct FaceKey
{
    std::array<std::uint64_t, 4> nodes{};
    std::uint8_t size = 0;

    friend bool operator==(FaceKey const& a, FaceKey const& b)
    {
        // Element by element: std::array's == becomes a memcmp call.
        return a.nodes[0] == b.nodes[0] && a.nodes[1] == b.nodes[1] && a.nodes[2] == b.nodes[2] &&
               a.nodes[3] == b.nodes[3] && a.size == b.size;
    }
    friend bool operator<(FaceKey const& a, FaceKey const& b)
    {
        for (std::size_t k = 0; k < a.nodes.size(); ++k)
        {
            if (a.nodes[k] != b.nodes[k])
            {
                return a.nodes[k] < b.nodes[k];
            }
        }
        return a.size < b.size;
    }
};

/// Orders two values ascending, in registers.
inline void orderPair(std::uint64_t& a, std::uint64_t& b)
{
    std::uint64_t const low = std::min(a, b);
    b = std::max(a, b);
    a = low;
}

/// Sorts four values ascending with a sorting network.
inline void sortFour(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d)
{
    orderPair(a, b);
    orderPair(c, d);
    orderPair(a, c);
    orderPair(b, d);
    orderPair(b, c);
}

/// Sorts the key's node indices ascending (the first key.size entries).
inline void sortKey(FaceKey& key)
{
    // Sorting networks on values held in registers: the faces and edges
    // have two to four corners.
    auto& n = key.nodes;
    std::uint64_t a = n[0];
    std::uint64_t b = n[1];
    std::uint64_t c = n[2];
    std::uint64_t d = n[3];
    switch (key.size)
    {
    case 2:
        orderPair(a, b);
        break;
    case 3:
        orderPair(a, b);
        orderPair(b, c);
        orderPair(a, b);
        break;
    case 4:
        sortFour(a, b, c, d);
        break;
    default:
        return;
    }
    n = {a, b, c, d};
}

/// Local node indices (into `element`) of its face i when `use_faces` is
/// set, of its edge i otherwise.
std::span<unsigned const> boundaryNodeIndices(MeshLib::Element const& element, bool use_faces,
                                              unsigned i);

/// Number of corner nodes among boundaryNodeIndices().
unsigned boundaryBaseNodeCount(MeshLib::Element const& element, bool use_faces, unsigned i);

/// Number of faces (use_faces) or edges of the element.
unsigned boundaryCount(MeshLib::Element const& element, bool use_faces);

/// Key of face/edge i of the element built from its corner nodes' ids.
FaceKey makeFaceKey(MeshLib::Element const& element, bool use_faces, unsigned i);

/// The same key from the element's node array, the face's local node
/// indices and its number of corners (the first `base` of `local`).
FaceKey makeFaceKey(MeshLib::Node const* const* nodes, std::span<unsigned const> local,
                    unsigned base);

/// A new element for a face or edge of `nodes.size()` nodes in a mesh of
/// the given dimension: 2 -> line, 3 -> triangle (3D) or quadratic line,
/// 4 -> quadrilateral, 6 -> quadratic triangle (3D only), 8 -> quadratic
/// quadrilateral. Null for any other combination.
std::unique_ptr<MeshLib::Element> createFaceElement(std::span<MeshLib::Node* const> nodes,
                                                    unsigned mesh_dimension);

/// A point element on the node.
std::unique_ptr<MeshLib::Element> createPointElement(MeshLib::Node* node);

/// Numbers domain nodes locally in the order they are first met.
class LocalNodeMap
{
public:
    /// For domain node indices below `domain_node_count`.
    explicit LocalNodeMap(std::size_t domain_node_count) : local_plus_one_(domain_node_count, 0) {}
    /// Local index of the domain node, numbering it if it is new.
    std::size_t add(std::uint64_t domain_index);
    bool contains(std::uint64_t domain_index) const { return local_plus_one_[domain_index] != 0; }
    std::size_t localIndex(std::uint64_t domain_index) const
    {
        return local_plus_one_[domain_index] - 1;
    }
    void reserve(std::size_t n) { bulk_ids_.reserve(n); }
    /// Domain node index of every local node, in local order.
    std::vector<std::uint64_t> const& bulkIds() const { return bulk_ids_; }
    /// The same, taken out of the map.
    std::vector<std::uint64_t> takeBulkIds() { return std::move(bulk_ids_); }

private:
    std::vector<std::size_t> local_plus_one_; ///< per domain node; 0 when not met
    std::vector<std::uint64_t> bulk_ids_;
};

/// The indices 0, 1, ..., n - 1: the bulk ids of a mesh that is the
/// domain's own nodes or elements in the domain's order.
inline std::vector<std::uint64_t> identityIds(std::size_t const n)
{
    std::vector<std::uint64_t> ids(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        ids[i] = i;
    }
    return ids;
}

/// New nodes at the coordinates of the given domain nodes, in that order.
std::vector<std::unique_ptr<MeshLib::Node>>
copyDomainNodes(MeshLib::Mesh const& domain, std::vector<std::uint64_t> const& domain_indices);

/// Builds the mesh (no neighbours, no properties) from the nodes and
/// elements and attaches bulk_node_ids and, when given, bulk_element_ids.
std::unique_ptr<MeshLib::Mesh> buildSubMesh(std::string const& name,
                                            std::vector<std::unique_ptr<MeshLib::Node>> nodes,
                                            std::vector<std::unique_ptr<MeshLib::Element>> elements,
                                            std::vector<std::uint64_t> const& bulk_node_ids,
                                            std::vector<std::uint64_t> const* bulk_element_ids);
} // namespace SubMesh
