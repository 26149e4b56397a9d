/*
 * Attaches checked index vectors to a mesh, looks up its material ids, and builds a separate mesh
 * from selected elements. Both ways of adding values share one helper that checks the tuple count
 * and creates the vector, so they differ only in copying or moving the data. The selection
 * replaces the elements' nodes by copies and collects the source ids of both before the new mesh
 * renumbers them, then stores these ids through the same adding function.
 */
#include "MeshLib/Utils/addPropertyToMesh.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace MeshLib
{
namespace
{
/// The new, empty vector for `n_values` values; fatal as addPropertyToMesh().
PropertyVector<std::size_t>* newPropertyForValues(Mesh& mesh, std::string_view name,
                                                  MeshItemType item_type, int number_of_components,
                                                  std::size_t n_values)
{
    // 12 values with 3 components make 4 tuples, which must equal the node or element count. A
    // component count of zero or less gives 0 tuples instead of a division by zero. Item types
    // other than Node and Cell are not compared with the mesh.
    std::size_t const n_tuples =
        number_of_components > 0 ? n_values / static_cast<std::size_t>(number_of_components) : 0;
    if (item_type == MeshItemType::Node && n_tuples != mesh.getNodeCount())
    {
        ZEB_FATAL_IN("MeshLib::addPropertyToMesh",
                     "Error number of nodes ({:d}) does not match the number "
                     "of tuples ({:d}).",
                     mesh.getNodeCount(), n_tuples);
    }
    if (item_type == MeshItemType::Cell && n_tuples != mesh.getElementCount())
    {
        ZEB_FATAL_IN("MeshLib::addPropertyToMesh",
                     "Error number of elements ({:d}) does not match the "
                     "number of tuples ({:d}).",
                     mesh.getElementCount(), n_tuples);
    }
    auto* vector =
        mesh.getProperties().addPropertyVector<std::size_t>(name, item_type, number_of_components);
    if (vector == nullptr)
    {
        ZEB_FATAL_IN("MeshLib::addPropertyToMesh", "Error while creating PropertyVector '{:s}'.",
                     name);
    }
    return vector;
}
} // namespace

void addPropertyToMesh(Mesh& mesh, std::string_view name, MeshItemType item_type,
                       int number_of_components, std::span<std::size_t const> values)
{
    newPropertyForValues(mesh, name, item_type, number_of_components, values.size())
        ->assign(values.begin(), values.end());
}

void addPropertyToMesh(Mesh& mesh, std::string_view name, MeshItemType item_type,
                       int number_of_components, std::vector<std::size_t>&& values)
{
    auto* vector = newPropertyForValues(mesh, name, item_type, number_of_components, values.size());
    // Assigning through the std::vector base replaces the values alone; the name, item type and
    // component count set at creation stay.
    static_cast<std::vector<std::size_t>&>(*vector) = std::move(values);
}

PropertyVector<int> const* getMaterialIDs(Mesh const& mesh)
{
    auto const& properties = mesh.getProperties();
    // Checked first because the typed fetch is fatal on a mismatch. A mesh without the vector
    // yields null with no warning.
    if (properties.hasPropertyVector<int>("MaterialIDs", MeshItemType::Cell, 1))
    {
        return properties.getPropertyVector<int>("MaterialIDs", MeshItemType::Cell, 1);
    }
    if (properties.hasPropertyVector("MaterialIDs"))
    {
        ZEB_WARN("The 'MaterialIDs' mesh property exists but is either of wrong "
                 "type (must be int), or it is not defined on element / cell "
                 "data.");
    }
    return nullptr;
}

PropertyVector<int>* getMaterialIDs(Mesh& mesh)
{
    // The cast to const selects the overload above; a plain call would recurse.
    return const_cast<PropertyVector<int>*>(getMaterialIDs(static_cast<Mesh const&>(mesh)));
}

std::unique_ptr<Mesh> createMeshFromElementSelection(std::string mesh_name,
                                                     std::vector<Element*> elements,
                                                     bool compute_neighbors)
{
    ZEB_DBUG("Found {:d} elements in the mesh", elements.size());

    std::vector<std::size_t> bulk_element_ids;
    bulk_element_ids.reserve(elements.size());
    std::size_t max_source_id = 0;
    std::size_t node_references = 0;
    for (auto const* e : elements)
    {
        // Must be read before the Mesh is constructed, which renumbers the elements by position.
        bulk_element_ids.push_back(e->getID());
        unsigned const n = e->getNodeCount();
        node_references += n;
        for (unsigned k = 0; k < n; ++k)
        {
            max_source_id = std::max(max_source_id, e->getNode(k)->getID());
        }
    }

    // Own copy of every source node, made once per source id. Source ids are
    // node positions of the source mesh, so a plain table indexed by id
    // serves unless the ids are sparse compared with the selection.
    std::vector<Node*> new_nodes;
    // The table may have about four entries per node reference, plus 1024 so that small selections
    // qualify too. With 100 elements of 8 nodes the limit is 4 * 800 + 1024 = 4224: a largest id
    // of 4000 uses the table, one of 1000000 the hash map.
    bool const dense = max_source_id < 4 * node_references + 1024;
    std::vector<Node*> by_id(dense ? max_source_id + 1 : 0, nullptr);
    std::unordered_map<std::size_t, Node*> by_id_sparse;
    for (auto* e : elements)
    {
        unsigned const n = e->getNodeCount();
        for (unsigned k = 0; k < n; ++k)
        {
            Node const* source = e->getNode(k);
            // A reference to the slot, so that assigning `copy` below also records it for later
            // elements sharing the node. The hash map creates a missing slot as null.
            Node*& copy = dense ? by_id[source->getID()] : by_id_sparse[source->getID()];
            if (!copy)
            {
                // The copy keeps the source id for now; the ordering and bulk_node_ids below
                // depend on it.
                copy = new Node(*source);
                new_nodes.push_back(copy);
            }
            e->setNode(k, copy);
        }
    }

    if (dense)
    {
        // Both branches leave the copies in ascending source id; walking the table gives that
        // order without a sort. Nodes met as 7, 2, 5 become 2, 5, 7, get the new ids 0, 1, 2, and
        // bulk_node_ids holds {2, 5, 7}.
        new_nodes.clear();
        for (auto* copy : by_id)
        {
            if (copy)
                new_nodes.push_back(copy);
        }
    }
    else
    {
        std::sort(new_nodes.begin(), new_nodes.end(),
                  [](Node const* a, Node const* b) { return a->getID() < b->getID(); });
    }
    std::vector<std::size_t> bulk_node_ids;
    bulk_node_ids.reserve(new_nodes.size());
    for (auto const* n : new_nodes)
    {
        bulk_node_ids.push_back(n->getID());
    }

    // From here on the ids of nodes and elements are positions in the new mesh, so the source ids
    // survive only in the two bulk vectors.
    auto mesh = std::make_unique<Mesh>(std::move(mesh_name), std::move(new_nodes),
                                       std::move(elements), compute_neighbors);
    addPropertyToMesh(*mesh, "bulk_element_ids", MeshItemType::Cell, 1, bulk_element_ids);
    addPropertyToMesh(*mesh, getBulkIDString(MeshItemType::Node), MeshItemType::Node, 1,
                      bulk_node_ids);
    return mesh;
}
} // namespace MeshLib
