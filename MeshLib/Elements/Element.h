#pragma once

#include "MeshLib/CellType.h"
#include "MeshLib/Node.h"
#include "geometry/Point3d.h"

#include <bitset>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace MeshLib
{
/// Result bits of Element::validate().
enum class ElementErrorFlag : unsigned
{
    ZeroVolume = 0,  ///< bit 0 (value 1)
    NonCoplanar = 1, ///< bit 1 (value 2)
    NonConvex = 2,   ///< bit 2 (value 4)
    NodeOrder = 3    ///< bit 3 (value 8)
};
using ElementErrorFlags = std::bitset<4>;

/// An element: a cell of a mesh over nodes it does not own. The concrete
/// kinds are the TemplateElement instantiations.
class Element
{
public:
    static constexpr std::size_t no_id = std::numeric_limits<std::size_t>::max();
    /// Result of identifyFace() when no face matches.
    static constexpr unsigned no_face = std::numeric_limits<unsigned>::max();

    virtual ~Element() = default;

    Element(Element const&) = delete;
    Element& operator=(Element const&) = delete;

    /// Length, area or volume, from the corner nodes.
    virtual double computeVolume() const = 0;
    virtual Node const* getNode(unsigned i) const = 0;
    virtual Node* getNode(unsigned i) = 0;
    virtual void setNode(unsigned i, Node* node) = 0;
    /// The element's node array (getNodeCount() entries).
    virtual Node* const* getNodes() const = 0;
    virtual unsigned getDimension() const = 0;

    /// A new edge element, or null (error logged) for an invalid index.
    virtual std::unique_ptr<Element> getEdge(unsigned i) const = 0;
    /// A new face element (3D), the edge (2D) or null (1D, 0D, invalid
    /// index).
    virtual std::unique_ptr<Element> getFace(unsigned i) const = 0;
    /// getFace() of 3D elements, getEdge() of 2D elements; fatal for line
    /// and point elements.
    virtual std::unique_ptr<Element> getBoundary(unsigned i) const = 0;
    virtual unsigned getBoundaryCount() const = 0;
    virtual unsigned getEdgeCount() const = 0;
    virtual unsigned getFaceCount() const = 0;

    /// Neighbour slot i (no range check); null when empty.
    Element const* getNeighbor(unsigned i) const { return neighbors_ ? neighbors_[i] : nullptr; }
    virtual unsigned getNeighborCount() const = 0;
    virtual unsigned getBaseNodeCount() const = 0;
    virtual unsigned getNodeCount() const = 0;
    virtual MeshElemType getGeometryType() const = 0;
    virtual CellType getCellType() const = 0;
    /// True when at least one neighbour slot is empty.
    virtual bool isBoundaryElement() const;
    /// True when local nodes i and j are the two ends of an edge.
    virtual bool isEdge(unsigned i, unsigned j) const = 0;
    virtual bool containsPoint(MathLib::Point3d const& p,
                               double eps = std::numeric_limits<double>::epsilon()) const = 0;
    virtual ElementErrorFlags validate() const = 0;

    /// A new element of the same kind over `nodes` (a heap array of
    /// getNodeCount() pointers that the new element takes over and frees),
    /// with the given id and empty neighbour slots.
    virtual Element* clone(Node** nodes, std::size_t id) const = 0;
    /// A new element of the same kind with the same nodes, id and
    /// neighbours.
    virtual Element* clone() const = 0;

    virtual double getContent() const = 0;
    /// Index of the face (3D; edge for 2D) holding the given nodes, or
    /// no_face. Reads the first three (3D), two (2D) or one node pointers.
    virtual unsigned identifyFace(Node const* const* nodes) const = 0;
    /// Orientation test of the node order.
    virtual bool checkNodeOrder() const = 0;
    /// Node k of edge `edge` (no range check); null when the kind has no
    /// edges.
    virtual Node* getEdgeNode(unsigned edge, unsigned k) const = 0;

    // Allocation-free access to the topology tables.

    /// Local node indices of edge i (2 or 3 entries); empty for points.
    virtual std::span<unsigned const> getEdgeNodeIndices(unsigned i) const = 0;
    /// Local node indices of face i in face order (corners first), without
    /// fillers. For 2D elements the faces are the edges; empty for 1D/0D.
    virtual std::span<unsigned const> getFaceNodeIndices(unsigned i) const = 0;
    /// Number of nodes of face i (edge i for 2D; 0 for 1D/0D).
    virtual unsigned getFaceNodeCount(unsigned i) const = 0;
    /// Number of corner nodes of face i (edge i for 2D; 0 for 1D/0D).
    virtual unsigned getFaceBaseNodeCount(unsigned i) const = 0;
    /// Cell type of the element getFace(i) would make (INVALID for 1D/0D).
    virtual CellType getFaceCellType(unsigned i) const = 0;

    /// Writes neighbour slot i, allocating the slots on first use.
    void setNeighbor(Element const* neighbor, unsigned i);

    /// If `e` shares a face (3D: three corner nodes, 2D: two, 1D: one, 0D:
    /// one) with this element and is not yet a neighbour, stores it in the
    /// matching slot and returns the index of the shared face of `e`.
    std::optional<unsigned> addNeighbor(Element* e);

    std::size_t getID() const { return id_; }
    void setID(std::size_t id) { id_ = id; }

protected:
    explicit Element(std::size_t id) : id_(id) {}

    /// Copies the neighbour slots of `other` (same kind).
    void copyNeighbors(Element const& other);

private:
    std::size_t id_;
    /// getNeighborCount() slots, allocated when the first one is written.
    std::unique_ptr<Element const*[]> neighbors_;
};
} // namespace MeshLib
