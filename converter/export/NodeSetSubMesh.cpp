#include "converter/export/NodeSetSubMesh.h"

#include "BaseLib/InParts.h"
#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/ItemArray.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/MeshItemType.h"
#include "MeshLib/Node.h"
#include "MeshLib/Utils/addPropertyToMesh.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "MeshLib/VtkZEBEnum.h"
#include "converter/export/SubMeshCommon.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace
{
using SubMesh::FaceKey;

/// A face or edge of a domain element: the element's index and the face
/// index, packed into one word. References order by element, then face.
using FaceRef = std::uint64_t;
constexpr unsigned face_bits = 3; // at most 6 faces or 4 edges
FaceRef packFace(std::size_t element, unsigned face)
{
    return (static_cast<std::uint64_t>(element) << face_bits) | face;
}
std::size_t elementOf(FaceRef ref)
{
    return static_cast<std::size_t>(ref >> face_bits);
}
unsigned faceOf(FaceRef ref)
{
    return static_cast<unsigned>(ref & ((1u << face_bits) - 1));
}

/// The node set of one call: membership per domain node and the distinct
/// valid set nodes in ascending order.
struct NodeSet
{
    std::vector<std::uint8_t> member; // per domain node
    std::vector<std::uint64_t> nodes; // ascending, distinct, valid
    bool every_node = false;          // every domain node is in the set

    NodeSet(std::vector<std::uint64_t> const& node_indices, std::size_t node_count)
        : member(node_count, 0)
    {
        for (auto const i : node_indices)
        {
            if (i < node_count && member[i] == 0)
            {
                member[i] = 1;
                nodes.push_back(i);
            }
        }
        if (!std::is_sorted(nodes.begin(), nodes.end()))
        {
            std::sort(nodes.begin(), nodes.end());
        }
        every_node = nodes.size() == node_count;
    }

    /// For a node of the domain.
    bool contains(std::uint64_t i) const { return every_node || member[i] != 0; }
};

/// The faces (3D) or edges of one cell type: the number of corners of each,
/// where those corners are among the element's corners, and which element
/// corners each face has. Read once per type
/// through the element interface, so that the face loops below make no
/// virtual call per face.
struct BoundaryLayout
{
    unsigned count = 0;
    unsigned dimension = 0;
    unsigned corner_count = 0; // the element's base nodes
    std::array<unsigned, 6> base{};
    std::array<std::array<std::uint8_t, 4>, 6> corner_index{}; // of each face's corners
    std::array<std::uint8_t, 6> corners_of_face{};             // bit j: element corner j
};

class BoundaryLayouts
{
public:
    explicit BoundaryLayouts(bool use_faces) : use_faces_(use_faces) {}

    BoundaryLayout const& of(MeshLib::Element const& e)
    {
        auto const type = static_cast<std::size_t>(e.getCellType());
        if (type >= layouts_.size())
            layouts_.resize(type + 1);
        auto& layout = layouts_[type];
        if (!layout)
        {
            layout.emplace();
            layout->dimension = e.getDimension();
            layout->corner_count = std::min(e.getBaseNodeCount(), 8u);
            layout->count = std::min(SubMesh::boundaryCount(e, use_faces_), 6u);
            for (unsigned i = 0; i < layout->count; ++i)
            {
                auto const local = SubMesh::boundaryNodeIndices(e, use_faces_, i);
                layout->base[i] = SubMesh::boundaryBaseNodeCount(e, use_faces_, i);
                assert(layout->base[i] <= 4);
                for (unsigned k = 0; k < layout->base[i]; ++k)
                {
                    // Face and edge corners are corner nodes of the element.
                    auto const j = local[k];
                    assert(j < layout->corner_count);
                    layout->corner_index[i][k] = static_cast<std::uint8_t>(j);
                    layout->corners_of_face[i] |= static_cast<std::uint8_t>(1u << j);
                }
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
    std::uint64_t bulk_element;
    std::uint32_t node_count; // of its domain nodes, which KeptFaces::nodes lists
};

/// Kept faces with their domain nodes, face after face. A face's nodes are
/// those of the first element met with it, in that element's order; they
/// are read while the element is at hand, so that neither the interior
/// node test nor the mesh build visits the faces' elements again.
struct KeptFaces
{
    std::vector<KeptFace> faces;
    std::vector<std::uint64_t> nodes;

    void append(KeptFaces const& other)
    {
        faces.insert(faces.end(), other.faces.begin(), other.faces.end());
        nodes.insert(nodes.end(), other.nodes.begin(), other.nodes.end());
    }
};

/// Candidate collection and de-duplication. A candidate is a face of an
/// element of the mesh dimension whose corners all lie in the set. The
/// candidates are grouped by key in key order; a key shared by two or more
/// region elements (elements with every corner in the set) is dropped.
///
/// The groups are formed node by node: a key starts with the face's
/// smallest corner, and every face with that corner belongs to an element
/// connected to it. The elements connected to a run of set nodes are each
/// read once, their faces are sorted into one bucket per smallest corner,
/// and the buckets are decided in node order.
class FaceCollector
{
public:
    FaceCollector(MeshLib::Mesh const& domain, NodeSet const& set, bool use_faces)
        : domain_(domain), set_(set), use_faces_(use_faces),
          region_flag_(set.every_node ? 0 : domain.getElementCount(), 0),
          seen_in_(domain.getElementCount(), 0), layouts_(use_faces)
    {
    }

    /// The kept faces whose smallest corner is one of `nodes` (set nodes,
    /// ascending, every set node from the first to the last), in key order;
    /// counts the dropped keys into `dropped`. Notes the first element that
    /// uses each node in `first_element` (0 for none), as it meets them.
    KeptFaces collect(std::span<std::uint64_t const> nodes, std::size_t& dropped,
                      std::span<std::uint64_t> first_element)
    {
        KeptFaces kept;
        // Runs small enough that their candidates stay in the cache.
        std::size_t const run_size = 1024;
        for (std::size_t i = 0; i < nodes.size(); i += run_size)
        {
            auto const size = std::min(run_size, nodes.size() - i);
            collectRun(nodes.subspan(i, size), kept, dropped, first_element.subspan(i, size));
        }
        return kept;
    }

private:
    void collectRun(std::span<std::uint64_t const> nodes, KeptFaces& kept, std::size_t& dropped,
                    std::span<std::uint64_t> first_element)
    {
        first_ = nodes.front();
        last_ = nodes.back();
        ++run_;
        unsigned const dimension = domain_.getDimension();
        candidates_.clear();
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            auto const connected = domain_.getConnectedElements(nodes[i]).indices();
            first_element[i] = connected.empty() ? 0 : connected.front();
            for (auto const index : connected)
            {
                // An element is read once for the run, whichever of its
                // corners lead to it.
                auto& seen = seen_in_[index];
                if (seen == run_)
                {
                    continue;
                }
                seen = run_;
                auto const& e = *domain_.getElement(index);
                auto const& layout = layouts_.of(e);
                if (layout.dimension == dimension)
                {
                    addFacesInRun(e, layout);
                }
            }
        }

        // Buckets by the position of the smallest corner among `nodes`.
        bool const consecutive = last_ - first_ + 1 == nodes.size();
        auto const position = [&](std::uint64_t const n) -> std::size_t
        {
            return consecutive
                       ? n - first_
                       : static_cast<std::size_t>(std::lower_bound(nodes.begin(), nodes.end(), n) -
                                                  nodes.begin());
        };
        bucket_start_.assign(nodes.size() + 1, 0);
        for (auto const& c : candidates_)
        {
            ++bucket_start_[position(c.first.nodes[0]) + 1];
        }
        for (std::size_t i = 1; i < bucket_start_.size(); ++i)
        {
            bucket_start_[i] += bucket_start_[i - 1];
        }
        // The buckets hold candidate indices.
        order_.resize(candidates_.size());
        {
            auto next = bucket_start_;
            for (std::size_t c = 0; c < candidates_.size(); ++c)
            {
                order_[next[position(candidates_[c].first.nodes[0])]++] =
                    static_cast<std::uint32_t>(c);
            }
        }

        for (std::size_t b = 0; b < nodes.size(); ++b)
        {
            auto const bucket = std::span(order_).subspan(bucket_start_[b],
                                                          bucket_start_[b + 1] - bucket_start_[b]);
            // Key order; faces of one key stay in the order of their
            // elements, then face indices. Every key of the bucket starts
            // with the bucket's node.
            auto const before = [this](std::uint32_t const i, std::uint32_t const j)
            {
                auto const& [x, x_ref] = candidates_[i];
                auto const& [y, y_ref] = candidates_[j];
                for (std::size_t k = 1; k < x.nodes.size(); ++k)
                {
                    if (x.nodes[k] != y.nodes[k])
                        return x.nodes[k] < y.nodes[k];
                }
                if (x.size != y.size)
                    return x.size < y.size;
                return x_ref < y_ref;
            };
            if (bucket.size() <= 16)
            {
                for (std::size_t i = 1; i < bucket.size(); ++i)
                {
                    auto const c = bucket[i];
                    std::size_t j = i;
                    for (; j > 0 && before(c, bucket[j - 1]); --j)
                    {
                        bucket[j] = bucket[j - 1];
                    }
                    bucket[j] = c;
                }
            }
            else
            {
                std::sort(bucket.begin(), bucket.end(), before);
            }
            for (std::size_t g = 0; g < bucket.size();)
            {
                auto const& key = candidates_[bucket[g]].first;
                std::size_t end = g + 1;
                while (end < bucket.size() && candidates_[bucket[end]].first == key)
                {
                    ++end;
                }
                decide(bucket.subspan(g, end - g), kept, dropped);
                g = end;
            }
        }
    }

    using Candidate = std::pair<FaceKey, FaceRef>;

    /// Adds the element's faces whose corners all lie in the set and whose
    /// smallest corner lies in the run.
    void addFacesInRun(MeshLib::Element const& e, BoundaryLayout const& layout)
    {
        auto const* const nodes = e.getNodes();
        std::array<std::uint64_t, 8> corner{};
        unsigned ruled_out = 0; // bit j: corner j is not in the set or below the run
        unsigned in_run = 0;    // bit j: corner j is not above the run
        for (unsigned j = 0; j < layout.corner_count; ++j)
        {
            std::uint64_t const id = nodes[j]->getID();
            corner[j] = id;
            ruled_out |= static_cast<unsigned>(id < first_ || !set_.contains(id)) << j;
            in_run |= static_cast<unsigned>(id <= last_) << j;
        }
        for (unsigned i = 0; i < layout.count; ++i)
        {
            // A face whose smallest corner lies outside the run is found
            // from that corner's run.
            if ((layout.corners_of_face[i] & ruled_out) != 0 ||
                (layout.corners_of_face[i] & in_run) == 0)
            {
                continue;
            }
            // The key is built in place: a key copied right after being
            // written stalls on the store.
            auto& [key, ref] = candidates_.emplace_back();
            auto const& at = layout.corner_index[i];
            key.size = static_cast<std::uint8_t>(layout.base[i]);
            if (key.size == 4)
            {
                // Quadrilaterals, the common case, sorted in registers.
                std::uint64_t a = corner[at[0]];
                std::uint64_t b = corner[at[1]];
                std::uint64_t c = corner[at[2]];
                std::uint64_t d = corner[at[3]];
                SubMesh::sortFour(a, b, c, d);
                key.nodes = {a, b, c, d};
            }
            else
            {
                for (unsigned k = 0; k < key.size; ++k)
                {
                    key.nodes[k] = corner[at[k]];
                }
                SubMesh::sortKey(key);
            }
            ref = packFace(e.getID(), i);
        }
    }

    bool isRegionElement(std::size_t element)
    {
        if (set_.every_node)
        {
            return true;
        }
        auto& flag = region_flag_[element];
        if (flag == 0)
        {
            auto const& e = *domain_.getElement(element);
            auto const* const nodes = e.getNodes();
            unsigned const corners = e.getBaseNodeCount();
            bool all_in = true;
            for (unsigned k = 0; k < corners && all_in; ++k)
            {
                all_in = set_.contains(nodes[k]->getID());
            }
            flag = all_in ? 2 : 1;
        }
        return flag == 2;
    }

    /// Decides one group: the candidates (indices, in key order) of one key.
    void decide(std::span<std::uint32_t const> group, KeptFaces& kept, std::size_t& dropped)
    {
        auto const ref = [this](std::uint32_t const c) { return candidates_[c].second; };
        if (set_.every_node && group.size() >= 2)
        {
            // Every element is a region element.
            ++dropped;
            return;
        }
        if (group.size() >= 2)
        {
            std::size_t region_count = 0;
            for (auto const c : group)
            {
                region_count += isRegionElement(elementOf(ref(c))) ? 1 : 0;
            }
            if (region_count >= 2)
            {
                ++dropped;
                return;
            }
        }
        FaceRef bulk = ref(group.front());
        for (auto const c : group)
        {
            if (isRegionElement(elementOf(ref(c))))
            {
                bulk = ref(c);
                break;
            }
        }
        auto const face = ref(group.front());
        auto const& e = *domain_.getElement(elementOf(face));
        auto const local = SubMesh::boundaryNodeIndices(e, use_faces_, faceOf(face));
        for (auto const k : local)
        {
            kept.nodes.push_back(e.getNode(k)->getID());
        }
        kept.faces.push_back({elementOf(bulk), static_cast<std::uint32_t>(local.size())});
    }

    MeshLib::Mesh const& domain_;
    NodeSet const& set_;
    bool const use_faces_;
    // Per element: 0 unknown, 1 no, 2 region; not needed when every element is.
    std::vector<std::uint8_t> region_flag_;
    // Per element: the last run that read it.
    std::vector<std::uint32_t> seen_in_;
    std::uint32_t run_ = 0;
    std::uint64_t first_ = 0; // the run's first and last set node
    std::uint64_t last_ = 0;
    std::vector<Candidate> candidates_;
    std::vector<std::uint32_t> order_;
    std::vector<std::size_t> bucket_start_;
    BoundaryLayouts layouts_;
};

/// A set node that no kept face uses, with the element its point element
/// refers to: the first element using it, 0 when none does.
struct InteriorNode
{
    std::uint64_t node;
    std::uint64_t bulk_element;
};

/// The set nodes on no kept face, ascending, each with the first element
/// that uses it (`first_element`, per set node).
std::vector<InteriorNode> interiorNodes(MeshLib::Mesh const& domain, NodeSet const& set,
                                        KeptFaces const& kept,
                                        std::vector<std::uint64_t> const& first_element)
{
    std::vector<std::uint8_t> on_face(domain.getNodeCount(), 0);
    for (auto const n : kept.nodes)
    {
        on_face[n] = 1;
    }
    // Listed in parts side by side, then joined in order.
    std::size_t const count = set.nodes.size();
    std::size_t const parts = BaseLib::partsFor(count);
    std::vector<std::vector<InteriorNode>> part_interior(parts);
    BaseLib::runInParts(parts,
                        [&](std::size_t const p)
                        {
                            auto const begin = BaseLib::partBegin(count, parts, p);
                            auto const end = BaseLib::partBegin(count, parts, p + 1);
                            // Room for every node of the part; the first part's list takes
                            // the others' in the end. Room not used is never touched.
                            part_interior[p].reserve(p == 0 ? count : end - begin);
                            for (std::size_t i = begin; i < end; ++i)
                            {
                                auto const n = set.nodes[i];
                                if (on_face[n] == 0)
                                {
                                    part_interior[p].push_back({n, first_element[i]});
                                }
                            }
                        });
    auto interior = std::move(part_interior.front());
    for (std::size_t p = 1; p < parts; ++p)
    {
        interior.insert(interior.end(), part_interior[p].begin(), part_interior[p].end());
    }
    return interior;
}

/// The nodes and elements of a node-set mesh: nodes and point elements in
/// a few blocks, as the all-nodes mesh has a node and a point element for
/// nearly every domain node.
struct NodeSetMeshItems final : MeshLib::Mesh::ItemStorage
{
    std::vector<std::unique_ptr<MeshLib::ItemArray<MeshLib::Node>>> node_blocks;
    std::vector<std::unique_ptr<MeshLib::Element>> faces;
    std::vector<std::unique_ptr<MeshLib::ItemArray<MeshLib::Point>>> point_blocks;
};

/// The local nodes of a face sub-mesh: the faces' nodes first, numbered as
/// the faces meet them, then the interior nodes, on no kept face, in their
/// order.
struct FaceSubMeshNodes
{
    /// Local node indices of every kept face, face after face.
    std::vector<std::size_t> face_nodes;
    /// Per local node: its domain node.
    std::vector<std::uint64_t> bulk_node_ids;
    /// The local index of the first interior node.
    std::size_t first_interior = 0;
};

FaceSubMeshNodes numberLocalNodes(MeshLib::Mesh const& domain, KeptFaces const& kept,
                                  std::vector<InteriorNode> const& interior)
{
    FaceSubMeshNodes numbered;
    SubMesh::LocalNodeMap local(domain.getNodeCount());
    numbered.face_nodes.reserve(kept.nodes.size());
    for (auto const n : kept.nodes)
    {
        numbered.face_nodes.push_back(local.add(n));
    }
    numbered.bulk_node_ids = local.takeBulkIds();
    numbered.first_interior = numbered.bulk_node_ids.size();
    numbered.bulk_node_ids.reserve(numbered.first_interior + interior.size());
    for (auto const& n : interior)
    {
        numbered.bulk_node_ids.push_back(n.node);
    }
    return numbered;
}

/// Room for a node pointer per local node, with the faces' nodes copied
/// from the domain into the first node block of `items`.
std::vector<MeshLib::Node*> copyFaceNodes(MeshLib::Mesh const& domain,
                                          FaceSubMeshNodes const& numbered, NodeSetMeshItems& items)
{
    std::vector<MeshLib::Node*> nodes(numbered.bulk_node_ids.size());
    auto& face_node_block = *items.node_blocks.emplace_back(
        std::make_unique<MeshLib::ItemArray<MeshLib::Node>>(numbered.first_interior));
    for (std::size_t i = 0; i < numbered.first_interior; ++i)
    {
        nodes[i] = face_node_block.emplace(domain.getNode(numbered.bulk_node_ids[i])->asArray());
        nodes[i]->setID(i);
    }
    return nodes;
}

/// The elements of a face sub-mesh and their bulk elements, faces first.
struct FaceSubMeshElements
{
    std::vector<MeshLib::Element*> elements;
    std::vector<std::uint64_t> bulk_element_ids;
    std::vector<unsigned char> face_types; // VTK's, of the faces made
    bool every_face_made = true;
    unsigned mesh_dimension = 0; // a mesh of points only has dimension 0
};

/// An element on the local nodes of each kept face, kept in `items`; a
/// face no element kind fits is named and left out. Leaves room for
/// `point_count` point elements in the lists.
FaceSubMeshElements makeFaceElements(unsigned const dimension, KeptFaces const& kept,
                                     std::vector<std::size_t> const& face_nodes,
                                     std::vector<MeshLib::Node*> const& nodes,
                                     std::size_t const point_count, NodeSetMeshItems& items)
{
    FaceSubMeshElements made;
    made.elements.reserve(kept.faces.size() + point_count);
    made.bulk_element_ids.reserve(kept.faces.size() + point_count);
    made.face_types.reserve(kept.faces.size());
    std::vector<MeshLib::Node*> face_node_pointers;
    std::size_t face_start = 0;
    for (auto const& face : kept.faces)
    {
        face_node_pointers.clear();
        for (std::size_t k = face_start; k < face_start + face.node_count; ++k)
        {
            face_node_pointers.push_back(nodes[face_nodes[k]]);
        }
        face_start += face.node_count;
        auto element = SubMesh::createFaceElement(face_node_pointers, dimension);
        if (!element)
        {
            ZEB_WARN("Unsupported boundary face with {:d} nodes", face_node_pointers.size());
            made.every_face_made = false;
            continue;
        }
        made.face_types.push_back(
            static_cast<unsigned char>(MeshLib::ZEBToVtkCellType(element->getCellType())));
        made.mesh_dimension = std::max(made.mesh_dimension, element->getDimension());
        element->setID(made.elements.size());
        made.elements.push_back(element.get());
        items.faces.push_back(std::move(element));
        made.bulk_element_ids.push_back(face.bulk_element);
    }
    return made;
}

/// Fills in the cells of the faces, every one made: a face's nodes are
/// listed in the face's order.
void fillFaceCells(MeshLib::VtuCellsBuilder& cell_arrays, KeptFaces const& kept,
                   std::vector<std::size_t> const& face_nodes,
                   std::vector<unsigned char> const& face_types)
{
    auto* const offsets = cell_arrays.offsets();
    auto* const connectivity = cell_arrays.connectivity();
    std::copy(face_types.begin(), face_types.end(), cell_arrays.types());
    std::size_t at = 0;
    for (std::size_t f = 0; f < kept.faces.size(); ++f)
    {
        offsets[f] = static_cast<MeshLib::VtuCellsBuilder::Index>(at);
        at += kept.faces[f].node_count;
    }
    std::copy(face_nodes.begin(), face_nodes.end(), connectivity);
}

/// The interior nodes and their point elements after the faces' (and
/// their cells, with `cell_arrays`), in parts side by side: each part
/// fills its own blocks and its own stretch of the lists.
void addInteriorPoints(MeshLib::Mesh const& domain, std::vector<InteriorNode> const& interior,
                       FaceSubMeshNodes const& numbered, NodeSetMeshItems& items,
                       std::vector<MeshLib::Node*>& nodes, FaceSubMeshElements& made,
                       MeshLib::VtuCellsBuilder* const cell_arrays)
{
    std::size_t const first_interior = numbered.first_interior;
    std::size_t const face_node_count = numbered.face_nodes.size();
    std::size_t const first_point = made.elements.size();
    auto& elements = made.elements;
    auto& bulk_element_ids = made.bulk_element_ids;
    auto const point_type =
        static_cast<unsigned char>(MeshLib::ZEBToVtkCellType(MeshLib::CellType::POINT1));

    elements.resize(first_point + interior.size());
    bulk_element_ids.resize(first_point + interior.size());
    std::size_t const parts = BaseLib::partsFor(interior.size());
    for (std::size_t p = 0; p < parts; ++p)
    {
        auto const size = BaseLib::partBegin(interior.size(), parts, p + 1) -
                          BaseLib::partBegin(interior.size(), parts, p);
        items.node_blocks.push_back(std::make_unique<MeshLib::ItemArray<MeshLib::Node>>(size));
        items.point_blocks.push_back(std::make_unique<MeshLib::ItemArray<MeshLib::Point>>(size));
    }
    BaseLib::runInParts(parts,
                        [&](std::size_t const p)
                        {
                            auto& node_block = *items.node_blocks[p + 1];
                            auto& point_block = *items.point_blocks[p];
                            for (std::size_t i = BaseLib::partBegin(interior.size(), parts, p);
                                 i < BaseLib::partBegin(interior.size(), parts, p + 1); ++i)
                            {
                                auto* const node =
                                    node_block.emplace(domain.getNode(interior[i].node)->asArray());
                                node->setID(first_interior + i);
                                nodes[first_interior + i] = node;
                                auto* const point = point_block.emplace(std::array{node});
                                point->setID(first_point + i);
                                elements[first_point + i] = point;
                                bulk_element_ids[first_point + i] = interior[i].bulk_element;
                                if (cell_arrays != nullptr)
                                {
                                    using Index = MeshLib::VtuCellsBuilder::Index;
                                    auto const k = static_cast<Index>(i);
                                    cell_arrays->offsets()[first_point + i] =
                                        static_cast<Index>(face_node_count) + k;
                                    cell_arrays->connectivity()[face_node_count + i] =
                                        static_cast<Index>(first_interior) + k;
                                    cell_arrays->types()[first_point + i] = point_type;
                                }
                            }
                        });
}

/// The mesh of the kept faces followed by point elements on the interior
/// set nodes; with `cells`, its VTK cell arrays too.
std::unique_ptr<MeshLib::Mesh> buildFaceSubMesh(MeshLib::Mesh const& domain,
                                                std::string const& name, KeptFaces const& kept,
                                                std::vector<InteriorNode> const& interior,
                                                std::shared_ptr<MeshLib::VtuCells const>* cells)
{
    auto numbered = numberLocalNodes(domain, kept, interior);
    if (!interior.empty())
    {
        ZEB_INFO("Sub-mesh '{:s}': adding {:d} interior node-set nodes as vertex "
                 "elements (Dirichlet completeness).",
                 name, interior.size());
    }

    auto items = std::make_unique<NodeSetMeshItems>();
    auto nodes = copyFaceNodes(domain, numbered, *items);
    auto made = makeFaceElements(domain.getDimension(), kept, numbered.face_nodes, nodes,
                                 interior.size(), *items);

    // The cell arrays, when asked for, follow the elements: the faces'
    // cells, then each point has one node. (With a face left out, the
    // writer lists the cells from the elements instead.)
    std::size_t const cell_count = made.elements.size() + interior.size();
    std::size_t const connectivity_size = numbered.face_nodes.size() + interior.size();
    std::optional<MeshLib::VtuCellsBuilder> cell_arrays;
    if (cells != nullptr && made.every_face_made)
    {
        cell_arrays.emplace(cell_count, connectivity_size);
        fillFaceCells(*cell_arrays, kept, numbered.face_nodes, made.face_types);
    }
    addInteriorPoints(domain, interior, numbered, *items, nodes, made,
                      cell_arrays ? &*cell_arrays : nullptr);
    if (cell_arrays)
    {
        using Index = MeshLib::VtuCellsBuilder::Index;
        cell_arrays->offsets()[cell_count] = static_cast<Index>(connectivity_size);
        *cells = cell_arrays->finish();
    }

    if (made.elements.empty())
    {
        ZEB_WARN("No elements created for sub-mesh '{:s}'", name);
        return nullptr;
    }

    auto mesh = MeshLib::Mesh::inStorage(name, std::move(nodes), std::move(made.elements),
                                         made.mesh_dimension, std::move(items));
    MeshLib::addPropertyToMesh(*mesh, "bulk_node_ids", MeshLib::MeshItemType::Node, 1,
                               std::move(numbered.bulk_node_ids));
    MeshLib::addPropertyToMesh(*mesh, "bulk_element_ids", MeshLib::MeshItemType::Cell, 1,
                               std::move(made.bulk_element_ids));
    ZEB_INFO("Sub-mesh '{:s}': {:d} nodes, {:d} elements", name, mesh->getNodeCount(),
             mesh->getElementCount());
    return mesh;
}

std::unique_ptr<MeshLib::Mesh> createVertexSubMesh(MeshLib::Mesh const& domain,
                                                   std::string const& name,
                                                   std::vector<std::uint64_t> const& node_indices)
{
    ZEB_INFO("No boundary faces for sub-mesh '{:s}' ({:d} nodes). Creating vertex "
             "sub-mesh for Dirichlet BC.",
             name, node_indices.size());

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
    return SubMesh::buildSubMesh(name, std::move(nodes), std::move(elements), bulk_node_ids,
                                 nullptr);
}
} // namespace

struct NodeSetFaces::Data
{
    Data(MeshLib::Mesh const& domain_, std::vector<std::uint64_t> const& node_indices)
        : domain(domain_), set(node_indices, domain_.getNodeCount())
    {
    }

    MeshLib::Mesh const& domain;
    bool use_faces = false;
    bool searched = false; // faces (3D) or edges (2D) are looked for

    // While collecting: the set, and the set's nodes in consecutive parts,
    // each taken by one collect() call and collected on its own.
    NodeSet set;
    std::size_t part_count = 0;
    std::atomic<std::size_t> next_part{0};
    std::vector<KeptFaces> part_kept;
    std::vector<std::size_t> part_dropped;
    std::vector<std::uint64_t> first_element; // of each set node

    // The result.
    KeptFaces kept;
    std::size_t dropped = 0;
    std::vector<InteriorNode> interior; // when some face is kept
};

NodeSetFaces::NodeSetFaces(MeshLib::Mesh const& domain,
                           std::vector<std::uint64_t> const& node_indices,
                           std::size_t const nodes_per_part)
    : data_(std::make_unique<Data>(domain, node_indices))
{
    unsigned const dimension = domain.getDimension();
    if (dimension != 2 && dimension != 3)
    {
        return;
    }
    data_->use_faces = dimension == 3;
    data_->searched = true;
    // Each node's faces are decided on their own, so the parts' faces, one
    // after the other, are the faces in key order.
    std::size_t const part_size = std::max<std::size_t>(nodes_per_part, 1);
    data_->part_count = (data_->set.nodes.size() + part_size - 1) / part_size;
    data_->part_kept.resize(data_->part_count);
    data_->part_dropped.assign(data_->part_count, 0);
    data_->first_element.resize(data_->set.nodes.size());
}

void NodeSetFaces::collect()
{
    auto& d = *data_;
    if (!d.searched)
    {
        return;
    }
    std::optional<FaceCollector> collector;
    for (std::size_t p = d.next_part++; p < d.part_count; p = d.next_part++)
    {
        if (!collector)
        {
            collector.emplace(d.domain, d.set, d.use_faces);
        }
        auto const begin = d.set.nodes.size() * p / d.part_count;
        auto const end = d.set.nodes.size() * (p + 1) / d.part_count;
        d.part_kept[p] = collector->collect(std::span(d.set.nodes).subspan(begin, end - begin),
                                            d.part_dropped[p],
                                            std::span(d.first_element).subspan(begin, end - begin));
    }
}

void NodeSetFaces::finish()
{
    auto& d = *data_;
    for (auto& part : d.part_kept)
    {
        d.kept.append(part);
        part = KeptFaces();
    }
    for (auto const dropped : d.part_dropped)
    {
        d.dropped += dropped;
    }
    if (!d.kept.faces.empty())
    {
        d.interior = interiorNodes(d.domain, d.set, d.kept, d.first_element);
    }
    d.set = NodeSet({}, 0); // only the result is needed from here on
    std::vector<std::uint64_t>().swap(d.first_element);
}

NodeSetFaces::~NodeSetFaces() = default;

std::unique_ptr<MeshLib::Mesh> createNodeSetSubMesh(MeshLib::Mesh const& domain,
                                                    std::string const& name,
                                                    std::vector<std::uint64_t> const& node_indices)
{
    if (node_indices.empty())
    {
        ZEB_WARN("Empty node set for sub-mesh '{:s}'", name);
        return nullptr;
    }
    NodeSetFaces faces(domain, node_indices);
    faces.collect();
    faces.finish();
    return createNodeSetSubMesh(domain, name, node_indices, faces);
}

std::unique_ptr<MeshLib::Mesh> createNodeSetSubMesh(MeshLib::Mesh const& domain,
                                                    std::string const& name,
                                                    std::vector<std::uint64_t> const& node_indices,
                                                    NodeSetFaces const& faces,
                                                    std::shared_ptr<MeshLib::VtuCells const>* cells)
{
    if (node_indices.empty())
    {
        ZEB_WARN("Empty node set for sub-mesh '{:s}'", name);
        return nullptr;
    }

    auto const& data = faces.data();
    if (data.searched)
    {
        if (data.dropped > 0)
        {
            ZEB_INFO("Sub-mesh '{:s}': dropped {:d} duplicated/interior faces of the "
                     "volume node-set region (kept {:d} unique faces).",
                     name, data.dropped, data.kept.faces.size());
        }
        if (!data.kept.faces.empty())
        {
            return buildFaceSubMesh(domain, name, data.kept, data.interior, cells);
        }
    }
    return createVertexSubMesh(domain, name, node_indices);
}
