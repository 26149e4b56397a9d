/*
 * Keeps the neighbour links of an element: the slot array appears with the first write, and a null
 * slot marks a side with nothing attached. addNeighbor() finds a common face by its nodes and
 * fills only this element's slot, so a link in both directions needs a second write on the other
 * element, using the returned face index.
 */
#include "MeshLib/Elements/Element.h"

#include <algorithm>

namespace MeshLib
{
bool Element::isBoundaryElement() const
{
    unsigned const n = getNeighborCount();
    for (unsigned i = 0; i < n; ++i)
    {
        if (getNeighbor(i) == nullptr)
        {
            return true;
        }
    }
    return false;
}

void Element::setNeighbor(Element const* neighbor, unsigned i)
{
    if (!neighbors_)
    {
        // Value-initialised: every slot starts empty.
        neighbors_ = std::make_unique<Element const*[]>(getNeighborCount());
    }
    neighbors_[i] = neighbor;
}

void Element::copyNeighbors(Element const& other)
{
    if (!other.neighbors_)
    {
        neighbors_.reset();
        return;
    }
    // The length comes from this element, hence the same-kind rule: a source with fewer slots
    // would be read past its end.
    unsigned const n = getNeighborCount();
    neighbors_ = std::make_unique<Element const*[]>(n);
    std::copy_n(other.neighbors_.get(), n, neighbors_.get());
}

std::optional<unsigned> Element::addNeighbor(Element* e)
{
    if (e == this || e == nullptr || e->getDimension() != getDimension())
    {
        return std::nullopt;
    }
    unsigned const n_neighbors = getNeighborCount();
    for (unsigned i = 0; i < n_neighbors; ++i)
    {
        if (getNeighbor(i) == e)
        {
            return std::nullopt;
        }
    }

    // A point element (dimension 0) is decided at its first shared node.
    unsigned const needed = std::max(getDimension(), 1u);
    Node const* shared[3] = {nullptr, nullptr, nullptr};
    unsigned n_shared = 0;
    unsigned const n = getBaseNodeCount();
    unsigned const m = e->getBaseNodeCount();
    for (unsigned k = 0; k < n; ++k)
    {
        Node const* const node = getNode(k);
        for (unsigned l = 0; l < m; ++l)
        {
            // Nodes match by address; two nodes at equal coordinates are not shared.
            if (e->getNode(l) != node)
            {
                continue;
            }
            // needed is at most 3, so the array cannot overflow before the return below.
            shared[n_shared++] = node;
            if (n_shared == needed)
            {
                unsigned const own_face = identifyFace(shared);
                unsigned const other_face = e->identifyFace(shared);
                if (own_face == no_face || other_face == no_face)
                {
                    return std::nullopt;
                }
                setNeighbor(e, own_face);
                return other_face;
            }
        }
    }
    return std::nullopt;
}
} // namespace MeshLib
