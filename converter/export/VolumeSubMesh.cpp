#include "converter/export/VolumeSubMesh.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/MeshItemType.h"
#include "MeshLib/Node.h"
#include "MeshLib/Utils/addPropertyToMesh.h"
#include "converter/export/SubMeshCommon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
template <typename T>
void sortUnique(std::vector<T>& v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

constexpr std::uint8_t corner_use = 1;
constexpr std::uint8_t any_use = 2;

bool keyHolds(SubMesh::FaceKey const& key, std::uint64_t node)
{
    return std::find(key.nodes.begin(), key.nodes.begin() + key.size, node) !=
           key.nodes.begin() + key.size;
}

/// Whether a node lies on a face (3D) or edge (otherwise) that only one
/// selected element has.
///
/// A node is on such a face exactly when, among the faces of the selected
/// elements around it, one key occurs once; every face holding the node
/// belongs to an element connected to it, so the test looks only at those.
class SingleFaceTest
{
public:
    SingleFaceTest(MeshLib::Mesh const& domain, std::vector<std::uint8_t> const& is_selected)
        : domain_(domain), is_selected_(is_selected), use_faces_(domain.getDimension() == 3)
    {
    }

    bool operator()(std::uint64_t const node)
    {
        around_.clear();
        for (auto const index : domain_.getConnectedElements(node).indices())
        {
            if (is_selected_[index])
                around_.push_back(domain_.getElement(index));
        }
        sortUnique(around_);
        keys_.clear();
        for (auto const* e : around_)
        {
            unsigned const count = SubMesh::boundaryCount(*e, use_faces_);
            for (unsigned i = 0; i < count; ++i)
            {
                auto key = SubMesh::makeFaceKey(*e, use_faces_, i);
                if (keyHolds(key, node))
                    keys_.push_back(key);
            }
        }
        auto const single = [this](SubMesh::FaceKey const& key)
        { return std::count(keys_.begin(), keys_.end(), key) == 1; };
        return std::ranges::any_of(keys_, single);
    }

private:
    MeshLib::Mesh const& domain_;
    std::vector<std::uint8_t> const& is_selected_;
    bool const use_faces_;
    std::vector<MeshLib::Element const*> around_;
    std::vector<SubMesh::FaceKey> keys_;
};

/// Whether one of `count` candidates is a corner node of the region that
/// lies on no face or edge only one selected element has. `corner(k)` gives
/// candidate k's node, or nothing when it is no corner of the region. The
/// candidates are tried from the middle outwards, where an interior node of
/// a volume region is usually found at once.
template <typename Corner>
bool hasInteriorNode(MeshLib::Mesh const& domain, std::vector<std::uint8_t> const& is_selected,
                     std::size_t const count, Corner const& corner)
{
    SingleFaceTest on_single_face(domain, is_selected);
    for (std::size_t k = 0; k < count; ++k)
    {
        auto const node = corner((count / 2 + k) % count);
        if (node && !on_single_face(*node))
            return true;
    }
    return false;
}

/// The test for a region known by how it uses each node (nodeUse()).
bool hasInteriorNode(MeshLib::Mesh const& domain, std::vector<std::uint8_t> const& is_selected,
                     std::vector<std::uint8_t> const& node_use)
{
    std::vector<std::uint64_t> region_nodes;
    for (std::uint64_t i = 0; i < node_use.size(); ++i)
    {
        if (node_use[i] & corner_use)
            region_nodes.push_back(i);
    }
    return hasInteriorNode(domain, is_selected, region_nodes.size(),
                           [&](std::size_t const k) { return std::optional(region_nodes[k]); });
}

/// The same when every domain element is selected, without a pass over
/// the elements: the region's corner nodes are the domain nodes that are a
/// corner of a connected element.
bool wholeDomainHasInteriorNode(MeshLib::Mesh const& domain,
                                std::vector<std::uint8_t> const& is_selected)
{
    auto const is_corner = [&](std::uint64_t const node)
    {
        for (auto const* e : domain.getConnectedElements(node))
        {
            auto const* const nodes = e->getNodes();
            unsigned const corners = e->getBaseNodeCount();
            for (unsigned k = 0; k < corners; ++k)
            {
                if (nodes[k]->getID() == node)
                    return true;
            }
        }
        return false;
    };
    return hasInteriorNode(domain, is_selected, domain.getNodeCount(),
                           [&](std::uint64_t const node)
                           { return is_corner(node) ? std::optional(node) : std::nullopt; });
}

/// Whether every domain node belongs to an element.
bool everyNodeUsed(MeshLib::Mesh const& domain)
{
    for (std::size_t i = 0; i < domain.getNodeCount(); ++i)
    {
        if (domain.getConnectedElements(i).empty())
            return false;
    }
    return true;
}

/// How the selected elements use each domain node: `corner_use` for a
/// corner node of one of them, `any_use` for any of their nodes.
std::vector<std::uint8_t> nodeUse(MeshLib::Mesh const& domain,
                                  std::vector<MeshLib::Element const*> const& selected)
{
    std::vector<std::uint8_t> use(domain.getNodeCount(), 0);
    for (auto const* e : selected)
    {
        auto const* const nodes = e->getNodes();
        unsigned const corners = e->getBaseNodeCount();
        unsigned const n = e->getNodeCount();
        for (unsigned k = 0; k < n; ++k)
        {
            use[nodes[k]->getID()] |= k < corners ? corner_use | any_use : any_use;
        }
    }
    return use;
}

/// The volume mesh of a selection of every domain element when every domain
/// node is used. A copy would hold the domain's nodes and elements in the
/// domain's order (nodes ascending by bulk id), so the domain's own are
/// written through a view, with the identity as bulk ids.
std::unique_ptr<MeshLib::Mesh> wholeDomainView(MeshLib::Mesh const& domain, std::string const& name)
{
    ZEB_DBUG("Found {:d} elements in the mesh", domain.getElementCount());
    auto mesh = MeshLib::Mesh::viewOf(name, domain);
    MeshLib::addPropertyToMesh(*mesh, "bulk_element_ids", MeshLib::MeshItemType::Cell, 1,
                               SubMesh::identityIds(domain.getElementCount()));
    MeshLib::addPropertyToMesh(*mesh, MeshLib::getBulkIDString(MeshLib::MeshItemType::Node),
                               MeshLib::MeshItemType::Node, 1,
                               SubMesh::identityIds(domain.getNodeCount()));
    return mesh;
}

void logSingleLayer(std::string const& name, std::size_t const element_count)
{
    ZEB_INFO("Set '{:s}' is a single-layer/surface region ({:d} elements, no interior "
             "nodes); skipping volume export (it is a face set, already represented "
             "by its boundary sub-mesh).",
             name, element_count);
}

/// Gives the volume mesh the domain's material ids of its elements, and
/// announces it.
std::unique_ptr<MeshLib::Mesh> withMaterialIDs(MeshLib::Mesh const& domain, std::string const& name,
                                               std::unique_ptr<MeshLib::Mesh> mesh)
{
    if (!mesh)
    {
        return nullptr;
    }
    auto const* domain_material_ids = MeshLib::getMaterialIDs(domain);
    auto const& properties = mesh->getProperties();
    if (domain_material_ids && properties.hasPropertyVector<std::uint64_t>(
                                   "bulk_element_ids", MeshLib::MeshItemType::Cell, 1))
    {
        auto const& bulk_element_ids = *properties.getPropertyVector<std::uint64_t>(
            "bulk_element_ids", MeshLib::MeshItemType::Cell, 1);
        auto* material_ids = mesh->getProperties().addPropertyVector<int>(
            "MaterialIDs", MeshLib::MeshItemType::Cell, 1);
        if (material_ids)
        {
            material_ids->resize(mesh->getElementCount());
            for (std::size_t i = 0; i < mesh->getElementCount(); ++i)
            {
                (*material_ids)[i] = (*domain_material_ids)[bulk_element_ids[i]];
            }
        }
    }

    ZEB_INFO("Volume sub-mesh '{:s}': {:d} nodes, {:d} elements", name, mesh->getNodeCount(),
             mesh->getElementCount());
    return mesh;
}
} // namespace

std::unique_ptr<MeshLib::Mesh>
createVolumeSubMesh(MeshLib::Mesh const& domain, std::string const& name,
                    std::vector<std::uint64_t> const& element_indices, bool keep_single_layer)
{
    // The distinct valid indices in ascending order, through a flag per
    // domain element.
    std::vector<std::uint8_t> is_selected(domain.getElementCount(), 0);
    std::size_t selected_count = 0;
    for (auto const i : element_indices)
    {
        if (i < is_selected.size() && !is_selected[i])
        {
            is_selected[i] = 1;
            ++selected_count;
        }
    }
    if (selected_count == 0)
    {
        ZEB_WARN("Volume sub-mesh '{:s}' has no valid elements", name);
        return nullptr;
    }
    bool const whole_domain = selected_count == domain.getElementCount();
    // The volume of every element: the domain itself when it uses every
    // node, so the region's nodes are known without a pass over the
    // elements.
    if (whole_domain && everyNodeUsed(domain))
    {
        if (!keep_single_layer && !wholeDomainHasInteriorNode(domain, is_selected))
        {
            logSingleLayer(name, selected_count);
            return nullptr;
        }
        return withMaterialIDs(domain, name, wholeDomainView(domain, name));
    }

    std::vector<MeshLib::Element const*> selected;
    selected.reserve(selected_count);
    for (std::size_t i = 0; i < is_selected.size(); ++i)
    {
        if (is_selected[i])
            selected.push_back(domain.getElement(i));
    }

    if (!keep_single_layer && !hasInteriorNode(domain, is_selected, nodeUse(domain, selected)))
    {
        logSingleLayer(name, selected.size());
        return nullptr;
    }

    std::vector<MeshLib::Element*> clones;
    clones.reserve(selected.size());
    for (auto const* e : selected)
    {
        clones.push_back(e->clone());
    }
    // Neighbours are of no use to a mesh that is only written.
    return withMaterialIDs(domain, name,
                           MeshLib::createMeshFromElementSelection(name, std::move(clones), false));
}
