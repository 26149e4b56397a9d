/*
 * Turns a set of domain nodes into a sub-mesh of faces (3D domain) or edges (2D domain), with
 * point elements for what these do not cover. createNodeSetSubMesh builds a NodeSet, gathers the
 * elements touching it and lets FaceCollector pick the faces whose corners all lie in the set,
 * leaving out those between two elements wholly inside it. buildFaceSubMesh makes elements from
 * the kept faces; without any, createVertexSubMesh makes points alone. A FaceRef is a position in
 * the candidate list, so collector and builder must be given the same unchanged list.
 */
#include "converter/NodeSetSubMesh.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Node.h"
#include "converter/SubMeshCommon.h"

namespace
{
using SubMesh::FaceKey;

/// A face or edge of a candidate element: the element's position in the
/// candidate list and the face index, packed into one word.
using FaceRef = std::uint64_t;
// Three bits hold the values 0 to 7, enough for a face index below 6.
constexpr unsigned face_bits = 3;  // at most 6 faces or 4 edges
// Candidate 5 with face 2 packs to 5 * 8 + 2 = 42, and 42 unpacks to 42 >> 3 = 5 and 42 & 7 = 2.
// With the candidate in the high bits, comparing two references orders by candidate first and face
// second, which the sort in collect relies on.
FaceRef packFace(std::size_t candidate, unsigned face)
{
    return (static_cast<std::uint64_t>(candidate) << face_bits) | face;
}
std::size_t candidateOf(FaceRef ref)
{
    return static_cast<std::size_t>(ref >> face_bits);
}
unsigned faceOf(FaceRef ref)
{
    return static_cast<unsigned>(ref & ((1u << face_bits) - 1));
}

// Zero marks absence, which is why ranks are stored plus one: rank 0 would otherwise look like a
// node outside the set.
constexpr std::uint64_t not_in_set = 0;

/// The node set of one call: membership and rank (position in the ascending
/// list of distinct valid set nodes, plus one) per domain node.
struct NodeSet
{
    std::vector<std::uint64_t> rank_plus_one;  // per domain node
    std::vector<std::uint64_t> nodes;          // ascending, distinct, valid

    // The first pass drops duplicates and indices beyond the domain, using 1 as a provisional
    // mark; the second writes the real ranks. With 10 nodes, the input 7, 3, 7, 99 gives nodes 3,
    // 7 and stores 1 for node 3 and 2 for node 7.
    NodeSet(std::vector<std::uint64_t> const& node_indices, std::size_t node_count)
        : rank_plus_one(node_count, not_in_set)
    {
        for (auto const i : node_indices)
        {
            if (i < node_count && rank_plus_one[i] == not_in_set)
            {
                rank_plus_one[i] = 1;
                nodes.push_back(i);
            }
        }
        // Ranks must grow with the node index, since the buckets in collect are visited by rank to
        // give key order.
        std::sort(nodes.begin(), nodes.end());
        for (std::size_t r = 0; r < nodes.size(); ++r)
        {
            rank_plus_one[nodes[r]] = r + 1;
        }
    }

    bool contains(std::uint64_t i) const
    {
        return i < rank_plus_one.size() && rank_plus_one[i] != not_in_set;
    }
    // Valid just for nodes in the set; for another node the stored 0 minus 1 would wrap to a huge
    // index.
    std::size_t rank(std::uint64_t i) const { return rank_plus_one[i] - 1; }
};

/// The domain elements of the mesh dimension that use at least one set
/// node, ascending by index. Any face whose corners all lie in the set
/// belongs to one of them.
std::vector<MeshLib::Element const*> candidateElements(MeshLib::Mesh const& domain,
                                                       NodeSet const& set,
                                                       unsigned dimension)
{
    auto const& all_elements = domain.getElements();
    std::vector<MeshLib::Element const*> candidates;
    auto const usable = [dimension](MeshLib::Element const* e)
    { return e->getDimension() == dimension; };

    // The sweep costs the same whatever the size of the set, while the other path sorts and suits
    // small sets. In a domain of 8000 nodes the sweep starts at 1000 set nodes; with fewer than 8
    // domain nodes the limit is 0 and the sweep is always taken.
    if (set.nodes.size() >= domain.getNodeCount() / 8)
    {
        // Large sets: one sweep over the elements, linear in their count.
        for (auto const* e : all_elements)
        {
            auto const* const nodes = e->getNodes();
            unsigned const n = e->getNodeCount();
            bool uses_set_node = false;
            for (unsigned k = 0; k < n && !uses_set_node; ++k)
            {
                uses_set_node = set.contains(nodes[k]->getID());
            }
            // Elements of a lower dimension, such as surface elements in a 3D mesh, are left out
            // even if they use set nodes.
            if (uses_set_node && usable(e))
            {
                candidates.push_back(e);
            }
        }
        return candidates;
    }

    // An upper bound for the reservation: an element with four set nodes is counted four times.
    std::size_t connections = 0;
    for (auto const n : set.nodes)
    {
        connections += domain.getConnectedElements(*domain.getNode(n)).size();
    }
    std::vector<std::size_t> ids;
    ids.reserve(connections);
    for (auto const n : set.nodes)
    {
        for (auto const* e : domain.getConnectedElements(*domain.getNode(n)))
        {
            ids.push_back(e->getID());
        }
    }
    // The walk from node to node meets an element once per set node it uses. Sorting brings the
    // repeats together for unique and gives the ascending order that the sweep also produces.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (auto const id : ids)
    {
        // Uses the element id as its position in the domain's element list.
        if (usable(all_elements[id]))
        {
            candidates.push_back(all_elements[id]);
        }
    }
    return candidates;
}

/// The faces (3D) or edges of one cell type: local node indices and the
/// number of corners among them. Read once per type through the element
/// interface, so that the face loops below make no virtual call per face.
struct BoundaryLayout
{
    unsigned count = 0;
    // These are views, not copies, so the index tables they point to must outlive the layout.
    std::array<std::span<unsigned const>, 6> local{};
    // The first base[i] entries of local[i] are the corners; any further ones are the other nodes
    // of a higher-order face.
    std::array<unsigned, 6> base{};
};

class BoundaryLayouts
{
public:
    explicit BoundaryLayouts(bool use_faces) : use_faces_(use_faces) {}

    // The reference holds until a call meets a higher cell type and the vector grows, so use it
    // before asking for another layout. Elements of one cell type are taken to share one layout.
    BoundaryLayout const& of(MeshLib::Element const& e)
    {
        auto const type = static_cast<std::size_t>(e.getCellType());
        if (type >= layouts_.size())
            layouts_.resize(type + 1);
        auto& layout = layouts_[type];
        if (!layout)
        {
            layout.emplace();
            // The cap matches the size of the arrays and keeps the face index within the bits of a
            // FaceRef.
            layout->count = std::min(SubMesh::boundaryCount(e, use_faces_), 6u);
            for (unsigned i = 0; i < layout->count; ++i)
            {
                layout->local[i] = SubMesh::boundaryNodeIndices(e, use_faces_, i);
                layout->base[i] = SubMesh::boundaryBaseNodeCount(e, use_faces_, i);
            }
        }
        return *layout;
    }

private:
    bool const use_faces_;
    std::vector<std::optional<BoundaryLayout>> layouts_;
};

struct KeptFace
{
    FaceRef face;              // node list: this face of the first element met
    // The domain element recorded for the face. It can differ from the element that supplies the
    // node list; see decide.
    std::uint64_t bulk_element;
};

/// Candidate collection and de-duplication: every face of a candidate whose
/// corners all lie in the set, grouped by key in key order; a key shared by
/// two or more region elements is dropped.
class FaceCollector
{
public:
    // Keeps references to the candidates and the set, so both must outlive the collector.
    FaceCollector(std::vector<MeshLib::Element const*> const& candidates,
                  NodeSet const& set, bool use_faces)
        : candidates_(candidates), set_(set), use_faces_(use_faces),
          region_flag_(candidates.size(), 0)
    {
    }

    // A counting sort in two passes over the same faces: the first sizes the buckets, the second
    // fills them. dropped is reset here and counts shared faces, one per face rather than one per
    // element.
    std::vector<KeptFace> collect(std::size_t& dropped)
    {
        // Bucket the faces by their smallest corner node (the first entry of
        // their key), so that only small buckets need sorting.
        std::vector<std::size_t> bucket_start(set_.nodes.size() + 1, 0);
        // Counts go one slot to the right so that the running sum yields start positions. Counts
        // of 2, 0 and 3 are stored as 0, 2, 0, 3 and sum to 0, 2, 2, 5: bucket 0 is [0,2), bucket
        // 1 is empty, bucket 2 is [2,5).
        forEachSetFace([&](std::size_t, unsigned, std::uint64_t min_node)
                       { ++bucket_start[set_.rank(min_node) + 1]; });
        for (std::size_t b = 1; b < bucket_start.size(); ++b)
        {
            bucket_start[b] += bucket_start[b - 1];
        }
        // The last sum is the total number of faces found.
        std::vector<FaceRef> refs(bucket_start.back());
        {
            // A separate copy serves as write positions, because bucket_start is still needed for
            // the bucket ranges. The second pass must visit exactly the faces of the first, or the
            // positions would run into the next bucket.
            std::vector<std::size_t> fill(bucket_start.begin(), bucket_start.end() - 1);
            forEachSetFace([&](std::size_t c, unsigned f, std::uint64_t min_node)
                           { refs[fill[set_.rank(min_node)]++] = packFace(c, f); });
        }

        std::vector<KeptFace> kept;
        std::vector<std::pair<FaceKey, FaceRef>> bucket;
        dropped = 0;
        // Buckets come in ascending order of the smallest corner, the first entry of the key, so
        // sorting inside each one puts the whole result in key order.
        for (std::size_t b = 0; b + 1 < bucket_start.size(); ++b)
        {
            bucket.clear();
            for (std::size_t k = bucket_start[b]; k < bucket_start[b + 1]; ++k)
            {
                bucket.emplace_back(keyOf(refs[k]), refs[k]);
            }
            // Faces of one key stay in the order they were met: a reference
            // orders by candidate position, then face index.
            std::sort(bucket.begin(), bucket.end(),
                      [](auto const& x, auto const& y)
                      {
                          if (x.first < y.first)
                              return true;
                          if (y.first < x.first)
                              return false;
                          return x.second < y.second;
                      });
            // Each turn takes one run of equal keys, that is, one face with all candidates that
            // have it, and then jumps to the end of the run.
            for (std::size_t g = 0; g < bucket.size();)
            {
                std::size_t end = g + 1;
                while (end < bucket.size() && bucket[end].first == bucket[g].first)
                {
                    ++end;
                }
                decide(std::span(bucket).subspan(g, end - g), kept, dropped);
                g = end;
            }
        }
        return kept;
    }

private:
    MeshLib::Element const& element(FaceRef ref) const
    {
        return *candidates_[candidateOf(ref)];
    }

    // De-duplication rests on the elements that share a face producing equal keys for it.
    FaceKey keyOf(FaceRef ref)
    {
        auto const& e = element(ref);
        auto const& layout = layouts_.of(e);
        unsigned const i = faceOf(ref);
        return SubMesh::makeFaceKey(e.getNodes(), layout.local[i], layout.base[i]);
    }

    /// Calls f(candidate, face, smallest corner node) for every face of a
    /// candidate whose corner nodes are all in the set, in candidate order.
    template <typename F>
    void forEachSetFace(F&& f)
    {
        for (std::size_t c = 0; c < candidates_.size(); ++c)
        {
            auto const& e = *candidates_[c];
            auto const& layout = layouts_.of(e);
            auto const* nodes = e.getNodes();
            for (unsigned i = 0; i < layout.count; ++i)
            {
                auto const local = layout.local[i];
                unsigned const base = layout.base[i];
                std::uint64_t min_node = std::numeric_limits<std::uint64_t>::max();
                bool all_in = true;
                // Just the corners are tested, so a quadratic face qualifies even if its mid-side
                // nodes are not in the set. The loop ends at the first corner outside; min_node is
                // then incomplete, but it is not passed on.
                for (unsigned k = 0; k < base && all_in; ++k)
                {
                    std::uint64_t const n = nodes[local[k]]->getID();
                    all_in = set_.contains(n);
                    min_node = std::min(min_node, n);
                }
                // A face without corners would pass the test trivially and hand over a min_node
                // that has no rank.
                if (all_in && base > 0)
                {
                    f(c, i, min_node);
                }
            }
        }
    }

    // A region element has all its corner nodes in the set. The answer is stored per candidate,
    // because the same element can come up again for each of its shared faces.
    bool isRegionElement(std::size_t c)
    {
        auto& flag = region_flag_[c];
        if (flag == 0)
        {
            auto const& e = *candidates_[c];
            bool all_in = true;
            for (unsigned k = 0; k < e.getBaseNodeCount() && all_in; ++k)
            {
                all_in = set_.contains(e.getNode(k)->getID());
            }
            flag = all_in ? 2 : 1;
        }
        return flag == 2;
    }

    // Take two hexahedra side by side. With all 12 nodes in the set both are region elements, so
    // their common face is interior and is dropped, and the 10 outer faces stay. With just the 4
    // common nodes in the set neither is one, and the face is kept once.
    void decide(std::span<std::pair<FaceKey, FaceRef> const> group,
                std::vector<KeptFace>& kept, std::size_t& dropped)
    {
        if (group.size() >= 2)
        {
            std::size_t region_count = 0;
            for (auto const& [key, ref] : group)
            {
                region_count += isRegionElement(candidateOf(ref)) ? 1 : 0;
            }
            if (region_count >= 2)
            {
                ++dropped;
                return;
            }
        }
        // A region element is preferred as the bulk element; without one, the first element met is
        // used. If candidate 3 is no region element and candidate 4 is, the face keeps the node
        // order of 3 but records the id of 4.
        FaceRef bulk = group.front().second;
        for (auto const& [key, ref] : group)
        {
            if (isRegionElement(candidateOf(ref)))
            {
                bulk = ref;
                break;
            }
        }
        kept.push_back({group.front().second, element(bulk).getID()});
    }

    std::vector<MeshLib::Element const*> const& candidates_;
    NodeSet const& set_;
    bool const use_faces_;
    std::vector<std::uint8_t> region_flag_;  // 0 unknown, 1 no, 2 region element
    // Declared after use_faces_ on purpose: members are initialised in declaration order, and this
    // one reads that flag.
    BoundaryLayouts layouts_{use_faces_};
};

/// The mesh of the kept faces followed by point elements on the set nodes
/// that no kept face uses.
std::unique_ptr<MeshLib::Mesh> buildFaceSubMesh(
    MeshLib::Mesh const& domain, std::string const& name, NodeSet const& set,
    std::vector<KeptFace> const& kept,
    std::vector<MeshLib::Element const*> const& candidates, bool const use_faces)
{
    SubMesh::LocalNodeMap local(domain.getNodeCount());
    // Local node indices of every kept face, face after face.
    std::vector<std::size_t> face_nodes;
    // Face f owns the entries from face_start[f] up to face_start[f + 1]. A quadrilateral followed
    // by a triangle gives 0, 4, 7, so faces of different sizes can share one list.
    std::vector<std::size_t> face_start{0};
    face_start.reserve(kept.size() + 1);
    for (auto const& face : kept)
    {
        auto const& e = *candidates[candidateOf(face.face)];
        // Takes all nodes of the face, mid-side ones included, unlike the corner test that
        // selected it.
        for (auto const k : SubMesh::boundaryNodeIndices(e, use_faces, faceOf(face.face)))
        {
            face_nodes.push_back(local.add(e.getNode(k)->getID()));
        }
        face_start.push_back(face_nodes.size());
    }

    std::vector<std::uint64_t> interior;
    // Without this step, set nodes outside the kept faces would be missing from the sub-mesh, and
    // a condition on it would not reach them.
    for (auto const n : set.nodes)
    {
        if (!local.contains(n))
        {
            local.add(n);
            interior.push_back(n);
        }
    }
    if (!interior.empty())
    {
        ZEB_INFO(
            "Sub-mesh '{:s}': adding {:d} interior node-set nodes as vertex "
            "elements (Dirichlet completeness).",
            name, interior.size());
    }

    // Comes after both loops that add to the map, since a node added later would have no copy. The
    // copies are indexed by local node index from here on.
    auto nodes = SubMesh::copyDomainNodes(domain, local.bulkIds());
    unsigned const dimension = domain.getDimension();

    std::vector<std::unique_ptr<MeshLib::Element>> elements;
    std::vector<std::uint64_t> bulk_element_ids;
    elements.reserve(kept.size() + interior.size());
    bulk_element_ids.reserve(kept.size() + interior.size());
    std::vector<MeshLib::Node*> face_node_pointers;
    for (std::size_t f = 0; f < kept.size(); ++f)
    {
        face_node_pointers.clear();
        for (std::size_t k = face_start[f]; k < face_start[f + 1]; ++k)
        {
            face_node_pointers.push_back(nodes[face_nodes[k]].get());
        }
        auto element = SubMesh::createFaceElement(face_node_pointers, dimension);
        // A face that cannot be built is skipped before either list grows, so elements and
        // bulk_element_ids stay in step.
        if (!element)
        {
            ZEB_WARN("Unsupported boundary face with {:d} nodes",
                     face_node_pointers.size());
            continue;
        }
        elements.push_back(std::move(element));
        bulk_element_ids.push_back(kept[f].bulk_element);
    }

    for (auto const n : interior)
    {
        elements.push_back(SubMesh::createPointElement(nodes[local.localIndex(n)].get()));
        auto const& connected = domain.getConnectedElements(*domain.getNode(n));
        // A node may touch several elements; the first connected one is recorded, or 0 if there is
        // none.
        bulk_element_ids.push_back(connected.empty() ? 0 : connected.front()->getID());
    }

    if (elements.empty())
    {
        ZEB_WARN("No elements created for sub-mesh '{:s}'", name);
        return nullptr;
    }

    // The elements hold plain pointers to the nodes. Moving the vector of owners leaves the node
    // objects where they are, so these pointers stay valid.
    auto mesh = SubMesh::buildSubMesh(name, std::move(nodes), std::move(elements),
                                      local.bulkIds(), &bulk_element_ids);
    ZEB_INFO("Sub-mesh '{:s}': {:d} nodes, {:d} elements", name, mesh->getNodeCount(),
             mesh->getElementCount());
    return mesh;
}

std::unique_ptr<MeshLib::Mesh> createVertexSubMesh(
    MeshLib::Mesh const& domain, std::string const& name,
    std::vector<std::uint64_t> const& node_indices)
{
    ZEB_INFO(
        "No boundary faces for sub-mesh '{:s}' ({:d} nodes). Creating vertex "
        "sub-mesh for Dirichlet BC.",
        name, node_indices.size());

    // Indices beyond the domain are passed over, and the others keep the caller's order. This list
    // also gives the point at each position its domain node.
    std::vector<std::uint64_t> bulk_node_ids;
    for (auto const i : node_indices)
    {
        if (i < domain.getNodeCount())
        {
            bulk_node_ids.push_back(i);
        }
    }
    if (bulk_node_ids.empty())
    {
        ZEB_WARN("Vertex sub-mesh '{:s}' has no valid nodes", name);
        return nullptr;
    }

    auto nodes = SubMesh::copyDomainNodes(domain, bulk_node_ids);
    std::vector<std::unique_ptr<MeshLib::Element>> elements;
    elements.reserve(nodes.size());
    for (auto& node : nodes)
    {
        elements.push_back(SubMesh::createPointElement(node.get()));
    }
    // No element ids are passed along, unlike for a face sub-mesh.
    return SubMesh::buildSubMesh(name, std::move(nodes), std::move(elements),
                                 bulk_node_ids, nullptr);
}
}  // namespace

std::unique_ptr<MeshLib::Mesh> createNodeSetSubMesh(
    MeshLib::Mesh const& domain, std::string const& name,
    std::vector<std::uint64_t> const& node_indices)
{
    // An empty input gives null with a warning, so callers must be ready for a null result.
    if (node_indices.empty())
    {
        ZEB_WARN("Empty node set for sub-mesh '{:s}'", name);
        return nullptr;
    }

    NodeSet const set(node_indices, domain.getNodeCount());
    unsigned const dimension = domain.getDimension();

    std::vector<KeptFace> kept;
    // A domain of another dimension has no faces or edges to collect and goes straight to the
    // point elements.
    if (dimension == 2 || dimension == 3)
    {
        bool const use_faces = dimension == 3;
        auto const candidates = candidateElements(domain, set, dimension);
        FaceCollector collector(candidates, set, use_faces);
        std::size_t dropped = 0;
        kept = collector.collect(dropped);
        if (dropped > 0)
        {
            ZEB_INFO(
                "Sub-mesh '{:s}': dropped {:d} duplicated/interior faces of the "
                "volume node-set region (kept {:d} unique faces).",
                name, dropped, kept.size());
        }
        // Nothing is kept if no face has all its corners in the set: three nodes in a row, for
        // instance, cannot fill a four-cornered face, so they become points.
        if (!kept.empty())
        {
            return buildFaceSubMesh(domain, name, set, kept, candidates, use_faces);
        }
    }
    return createVertexSubMesh(domain, name, node_indices);
}
