/*
 * Keeps the node and element lists of a mesh, numbers them, and finds which elements meet at a
 * node and which are neighbors. Elsewhere in the class an id is used as a position in these lists,
 * so numbering has to come first; the constructor does it, while the factory functions rely on
 * items already numbered. The node-to-element lists are built on first use and kept until
 * released, and the neighbor search reads them. Who frees the items depends on whether the mesh
 * owns them singly, holds their storage or is a view.
 */
#include "MeshLib/Mesh.h"

#include "BaseLib/InParts.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>
#include <stdexcept>
#include <utility>

namespace MeshLib
{
namespace
{
// Atomic, so meshes created on different threads still get different ids.
std::atomic<std::size_t> mesh_counter{0};
} // namespace

Mesh::Mesh(std::string name, std::vector<Node*> nodes, std::vector<Element*> elements,
           bool compute_element_neighbors, Properties properties)
    : id_(mesh_counter++), name_(std::move(name)), nodes_(std::move(nodes)),
      elements_(std::move(elements)), properties_(std::move(properties)),
      compute_element_neighbors_(compute_element_neighbors)
{
    // Overwrites ids the items had before. Items shared with another mesh are renumbered there as
    // well.
    for (std::size_t i = 0; i < nodes_.size(); ++i)
    {
        nodes_[i]->setID(i);
    }
    for (std::size_t i = 0; i < elements_.size(); ++i)
    {
        elements_[i]->setID(i);
        dimension_ = std::max(dimension_, elements_[i]->getDimension());
    }
    // Must follow the numbering above, because the search looks up node lists by id and sorts
    // elements by id.
    if (compute_element_neighbors_)
    {
        computeElementNeighbors();
    }
}

// The caller guarantees that each id equals the position in its list and that dimension is the
// largest element dimension. Neither is checked here, and no neighbors are computed for the items.
std::unique_ptr<Mesh> Mesh::withNumberedItems(std::string name, std::vector<Node*> nodes,
                                              std::vector<Element*> elements,
                                              unsigned const dimension)
{
    // Built empty, then given the item lists: the constructor would renumber.
    auto mesh =
        std::make_unique<Mesh>(std::move(name), std::vector<Node*>{}, std::vector<Element*>{});
    mesh->nodes_ = std::move(nodes);
    mesh->elements_ = std::move(elements);
    mesh->dimension_ = dimension;
    return mesh;
}

// Copies the pointer lists, not the items, so the source must outlive the view and changes to an
// item show in both.
std::unique_ptr<Mesh> Mesh::viewOf(std::string name, Mesh const& source)
{
    auto view =
        withNumberedItems(std::move(name), source.nodes_, source.elements_, source.dimension_);
    view->owns_items_ = false;
    return view;
}

std::unique_ptr<Mesh> Mesh::inStorage(std::string name, std::vector<Node*> nodes,
                                      std::vector<Element*> elements, unsigned const dimension,
                                      std::unique_ptr<ItemStorage> storage)
{
    // A spot check in debug builds: only the last id is compared with its position.
    assert(nodes.empty() || nodes.back()->getID() == nodes.size() - 1);
    assert(elements.empty() || elements.back()->getID() == elements.size() - 1);
    auto mesh =
        withNumberedItems(std::move(name), std::move(nodes), std::move(elements), dimension);
    // From here on the storage frees the items and the destructor leaves them alone; deleting
    // single items inside larger blocks would be invalid.
    mesh->storage_ = std::move(storage);
    return mesh;
}

Mesh::~Mesh()
{
    if (!owns_items_ || storage_)
    {
        return;
    }
    for (auto* e : elements_)
    {
        delete e;
    }
    for (auto* n : nodes_)
    {
        delete n;
    }
}

// Stores the lists of the nodes back to back in connected_, with the list of node i between
// connected_offsets_[i] and connected_offsets_[i + 1]. The first call must have finished before
// other threads ask for lists, since the flag is set ahead of the filling.
void Mesh::buildConnectedElements() const
{
    if (connected_built_)
    {
        return;
    }
    // Element positions are stored in 32 bits to keep the lists small, so larger ones would be cut
    // off.
    if (elements_.size() > std::numeric_limits<std::uint32_t>::max())
    {
        throw std::length_error("too many elements for the connected-element lists");
    }
    connected_built_ = true;
    // The elements are split into consecutive parts, counted and filled side
    // by side: a node's elements of one part follow those of the parts
    // before it, so every list is in element order. Per part, count the uses
    // of each node; the counts turn into offsets and into each part's fill
    // positions.
    std::size_t const n_nodes = nodes_.size();
    std::size_t const parts = BaseLib::partsFor(elements_.size());
    auto const inPart = [&](std::size_t const p, auto&& visit)
    {
        for (std::size_t i = BaseLib::partBegin(elements_.size(), parts, p);
             i < BaseLib::partBegin(elements_.size(), parts, p + 1); ++i)
        {
            auto* const e = elements_[i];
            auto const* const nodes = e->getNodes();
            unsigned const n = e->getNodeCount();
            for (unsigned k = 0; k < n; ++k)
            {
                visit(static_cast<std::uint32_t>(i), nodes[k]->getID());
            }
        }
    };
    auto const eachPart = [parts](auto const& work) { BaseLib::runInParts(parts, work); };

    // One row of counters per part lets the parts count without locks, at the cost of parts times
    // nodes entries.
    std::vector<std::vector<std::size_t>> position(parts, std::vector<std::size_t>(n_nodes, 0));
    eachPart([&](std::size_t const p)
             { inPart(p, [&](std::uint32_t, std::size_t const node) { ++position[p][node]; }); });
    connected_offsets_.assign(n_nodes + 1, 0);
    for (std::size_t i = 0; i < n_nodes; ++i)
    {
        std::size_t at = connected_offsets_[i];
        for (auto& part : position)
        {
            // Swaps the count of a part for its start and moves on by that count. With the offset
            // at 10 and counts 2 and 3, the parts start at 10 and 12 and the next node at 15.
            at += std::exchange(part[i], at);
        }
        connected_offsets_[i + 1] = at;
    }
    // Every slot is written below, by one part.
    connected_.reset(new std::uint32_t[connected_offsets_[n_nodes]]);
    eachPart(
        [&](std::size_t const p)
        {
            inPart(p, [&](std::uint32_t const e, std::size_t const node)
                   { connected_[position[p][node]++] = e; });
        });
}

// Needed after the items change, as the lists are not updated by themselves. Lists handed out
// earlier point into the freed memory and must not be used any more.
void Mesh::releaseConnectedElements() const
{
    connected_built_ = false;
    std::vector<std::size_t>().swap(connected_offsets_);
    connected_.reset();
}

ConnectedElements Mesh::getConnectedElements(Node const& node) const
{
    return getConnectedElements(node.getID());
}

// The result refers to the arrays of the mesh and copies nothing. node_id must be below the node
// count; a node without elements gives an empty list.
ConnectedElements Mesh::getConnectedElements(std::size_t const node_id) const
{
    buildConnectedElements();
    return {std::span<std::uint32_t const>(connected_.get() + connected_offsets_[node_id],
                                           connected_offsets_[node_id + 1] -
                                               connected_offsets_[node_id]),
            elements_.data()};
}

void Mesh::computeElementNeighbors()
{
    buildConnectedElements();
    std::vector<Element*> candidates;
    for (auto* e : elements_)
    {
        candidates.clear();
        unsigned const n_base = e->getBaseNodeCount();
        for (unsigned k = 0; k < n_base; ++k)
        {
            auto const list = getConnectedElements(*e->getNode(k));
            candidates.insert(candidates.end(), list.begin(), list.end());
        }
        // Brings repeated candidates together, so the length of a run is the number of base nodes
        // of e through which the candidate was met. Sorting by id instead of address keeps the
        // result the same from run to run.
        std::sort(candidates.begin(), candidates.end(),
                  [](Element const* a, Element const* b) { return a->getID() < b->getID(); });
        // A candidate met through fewer base nodes of e than the dimension
        // of e cannot share that many base nodes with it, so addNeighbor
        // would find nothing: only the others are tried, in the same order.
        unsigned const needed = std::max(e->getDimension(), 1u);
        for (std::size_t first = 0; first < candidates.size();)
        {
            std::size_t last = first + 1;
            while (last < candidates.size() && candidates[last] == candidates[first])
            {
                ++last;
            }
            auto* const c = candidates[first];
            // For a tetrahedron 3 is needed: one sharing a face appears 3 times and is tried, one
            // sharing just an edge appears twice and is skipped.
            if (last - first >= needed)
            {
                // e is among its own candidates, hence the test against c. A hit is entered on
                // both sides at once, with the returned face index as the place of e in c.
                if (auto const face = e->addNeighbor(c); face && c != e)
                {
                    c->setNeighbor(e, *face);
                }
            }
            first = last;
        }
    }
}

// Goes through the numbering constructor, so the ids of the given items are replaced by their
// positions.
std::unique_ptr<Mesh> createMesh(std::string name, std::vector<Node*> nodes,
                                 std::vector<Element*> elements)
{
    return std::make_unique<Mesh>(std::move(name), std::move(nodes), std::move(elements));
}
} // namespace MeshLib
