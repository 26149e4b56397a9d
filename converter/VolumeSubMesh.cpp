/*
 * Extracts a chosen set of domain elements into a mesh of its own, but only when the set has real
 * thickness. The element indices are first cleaned, then the selection is tested for an interior
 * node by counting the faces or edges its elements share, and only then are the elements cloned
 * and the domain's material ids carried over. A null result means no valid index, a selection
 * without interior nodes or a failed mesh creation, so callers must check for it.
 */
#include "converter/VolumeSubMesh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/MeshItemType.h"
#include "MeshLib/Node.h"
#include "MeshLib/Utils/addPropertyToMesh.h"
#include "converter/SubMeshCommon.h"

namespace
{
// Sorting has to come first because std::unique drops only neighbouring duplicates.
template <typename T>
void sortUnique(std::vector<T>& v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

/// True when every corner node of the selected elements lies on a face
/// (3D) or edge (otherwise) that only one selected element has.
bool hasNoInteriorNode(std::vector<MeshLib::Element const*> const& selected,
                       unsigned const dimension)
{
    std::vector<std::uint64_t> region_nodes;
    for (auto const* e : selected)
    {
        for (unsigned k = 0; k < e->getBaseNodeCount(); ++k)
        {
            region_nodes.push_back(e->getNode(k)->getID());
        }
    }
    sortUnique(region_nodes);

    bool const use_faces = dimension == 3;
    std::vector<SubMesh::FaceKey> keys;
    for (auto const* e : selected)
    {
        unsigned const count = SubMesh::boundaryCount(*e, use_faces);
        for (unsigned i = 0; i < count; ++i)
        {
            keys.push_back(SubMesh::makeFaceKey(*e, use_faces, i));
        }
    }
    std::sort(keys.begin(), keys.end());

    std::vector<std::uint64_t> boundary_nodes;
    // Equal keys are adjacent after the sort, so g jumps from one run to the next. A run of length
    // 1 is an outer face; a face shared by two elements forms a run of 2 and adds no nodes.
    for (std::size_t g = 0; g < keys.size();)
    {
        std::size_t end = g + 1;
        while (end < keys.size() && keys[end] == keys[g])
        {
            ++end;
        }
        if (end - g == 1)
        {
            boundary_nodes.insert(boundary_nodes.end(), keys[g].nodes.begin(),
                                  keys[g].nodes.begin() + keys[g].size);
        }
        g = end;
    }
    sortUnique(boundary_nodes);

    // Both lists are free of duplicates and come from the same elements, so comparing sizes is
    // enough. One hexahedron has 8 of 8 nodes outside, giving true; a 2x2x2 block has 26 of 27,
    // giving false.
    return boundary_nodes.size() >= region_nodes.size();
}
}  // namespace

std::unique_ptr<MeshLib::Mesh> createVolumeSubMesh(
    MeshLib::Mesh const& domain, std::string const& name,
    std::vector<std::uint64_t> const& element_indices)
{
    std::vector<std::uint64_t> indices;
    indices.reserve(element_indices.size());
    for (auto const i : element_indices)
    {
        // Indices past the end of the domain are dropped without a message, which keeps the
        // getElement calls below in range.
        if (i < domain.getElementCount())
        {
            indices.push_back(i);
        }
    }
    // A repeated index would also make each face of that element appear twice and so pass for an
    // interior one.
    sortUnique(indices);
    if (indices.empty())
    {
        ZEB_WARN("Volume sub-mesh '{:s}' has no valid elements", name);
        return nullptr;
    }

    std::vector<MeshLib::Element const*> selected;
    selected.reserve(indices.size());
    for (auto const i : indices)
    {
        selected.push_back(domain.getElement(i));
    }

    if (hasNoInteriorNode(selected, domain.getDimension()))
    {
        ZEB_INFO(
            "Set '{:s}' is a single-layer/surface region ({:d} elements, no interior "
            "nodes); skipping volume export (it is a face set, already represented "
            "by its boundary sub-mesh).",
            name, selected.size());
        return nullptr;
    }

    std::vector<MeshLib::Element*> clones;
    clones.reserve(selected.size());
    for (auto const* e : selected)
    {
        clones.push_back(e->clone());
    }
    auto mesh = MeshLib::createMeshFromElementSelection(name, std::move(clones));
    if (!mesh)
    {
        return nullptr;
    }

    auto const* domain_material_ids = MeshLib::getMaterialIDs(domain);
    auto const& properties = mesh->getProperties();
    // Without both arrays the mesh is still returned, just with no MaterialIDs.
    if (domain_material_ids &&
        properties.hasPropertyVector<std::uint64_t>("bulk_element_ids",
                                                    MeshLib::MeshItemType::Cell, 1))
    {
        auto const& bulk_element_ids = *properties.getPropertyVector<std::uint64_t>(
            "bulk_element_ids", MeshLib::MeshItemType::Cell, 1);
        auto* material_ids = mesh->getProperties().addPropertyVector<int>(
            "MaterialIDs", MeshLib::MeshItemType::Cell, 1);
        if (material_ids)
        {
            // Indexing does not grow the vector, so it needs its full size before the loop. If
            // bulk_element_ids[0] is 7, element 0 gets the material of domain element 7.
            material_ids->resize(mesh->getElementCount());
            for (std::size_t i = 0; i < mesh->getElementCount(); ++i)
            {
                (*material_ids)[i] = (*domain_material_ids)[bulk_element_ids[i]];
            }
        }
    }

    ZEB_INFO("Volume sub-mesh '{:s}': {:d} nodes, {:d} elements", name,
             mesh->getNodeCount(), mesh->getElementCount());
    return mesh;
}
