#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "MeshLib/Elements/Element.h"
#include "MeshLib/Node.h"
#include "MeshLib/Properties.h"

namespace MeshLib
{
/// A mesh: owns its nodes, elements and property vectors. Building a mesh
/// numbers nodes and elements by position and records which elements use
/// each node.
class Mesh
{
public:
    /// Takes over the nodes and elements; clones the given properties.
    Mesh(std::string name, std::vector<Node*> nodes,
         std::vector<Element*> elements, bool compute_element_neighbors = false,
         Properties const& properties = Properties());
    virtual ~Mesh();

    Mesh(Mesh const&) = delete;
    Mesh& operator=(Mesh const&) = delete;

    std::size_t getID() const { return id_; }
    std::string const& getName() const { return name_; }
    /// Largest element dimension; 0 without elements.
    unsigned getDimension() const { return dimension_; }

    std::size_t getNodeCount() const { return nodes_.size(); }
    std::size_t getElementCount() const { return elements_.size(); }
    std::vector<Node*> const& getNodes() const { return nodes_; }
    std::vector<Element*> const& getElements() const { return elements_; }
    /// No range check.
    Node const* getNode(std::size_t i) const { return nodes_[i]; }
    Node* getNode(std::size_t i) { return nodes_[i]; }
    Element const* getElement(std::size_t i) const { return elements_[i]; }
    Element* getElement(std::size_t i) { return elements_[i]; }

    Properties& getProperties() { return properties_; }
    Properties const& getProperties() const { return properties_; }

    /// The elements using `node` (looked up by its id), in element order;
    /// an element listing the node twice appears twice.
    std::span<Element* const> getConnectedElements(Node const& node) const;
    /// The same for the node with index `node_id`.
    std::span<Element* const> getConnectedElements(std::size_t node_id) const;

    /// Builds the connected-element lists now; they are otherwise built on
    /// first use. Once built, getConnectedElements() only reads and may be
    /// called from several threads at once.
    void buildConnectedElements() const;
    /// Frees the connected-element lists; they are built again if asked for.
    void releaseConnectedElements() const;

    /// Fills the neighbour slots of all elements from shared corner nodes.
    void computeElementNeighbors();

    /// Holds the nodes and elements of a mesh in a few large blocks.
    class ItemStorage
    {
    public:
        virtual ~ItemStorage() = default;
    };
    /// An owned mesh of nodes and elements that `storage` holds: they are
    /// freed with it, not one by one. The caller has numbered them already
    /// (each item's id is its position in its list) and knows the mesh's
    /// dimension, the largest of its elements'.
    static std::unique_ptr<Mesh> inStorage(std::string name, std::vector<Node*> nodes,
                                           std::vector<Element*> elements, unsigned dimension,
                                           std::unique_ptr<ItemStorage> storage);

    /// A mesh over the nodes and elements of `source`, in the same order,
    /// without copying them and without properties. The view does not own
    /// them: `source` must outlive it, and neither renumbers them.
    static std::unique_ptr<Mesh> viewOf(std::string name, Mesh const& source);
    /// False for a view.
    bool ownsItems() const { return owns_items_; }

private:
    /// A mesh given item lists whose ids are their positions already.
    static std::unique_ptr<Mesh> withNumberedItems(std::string name, std::vector<Node*> nodes,
                                                   std::vector<Element*> elements,
                                                   unsigned dimension);

    std::size_t id_;
    unsigned dimension_ = 0;
    std::string name_;
    std::vector<Node*> nodes_;
    std::vector<Element*> elements_;
    Properties properties_;
    // Connected-element lists in one block, built on first use (a mesh that
    // is only written never needs them): the list of node i is
    // connected_[connected_offsets_[i] .. connected_offsets_[i + 1]).
    mutable std::vector<std::size_t> connected_offsets_;
    mutable std::unique_ptr<Element*[]> connected_;
    mutable bool connected_built_ = false;
    bool compute_element_neighbors_;
    bool owns_items_ = true;
    std::unique_ptr<ItemStorage> storage_;  // holds the items when set
};

/// An owned mesh of the given nodes and elements, without neighbours and
/// properties.
std::unique_ptr<Mesh> createMesh(std::string name, std::vector<Node*> nodes,
                                 std::vector<Element*> elements);
}  // namespace MeshLib
