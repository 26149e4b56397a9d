#pragma once

#include "MeshLib/Elements/Element.h"
#include "MeshLib/Node.h"
#include "MeshLib/Properties.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace MeshLib
{
/// The elements using one node, in element order: their indices, and the
/// elements themselves when iterated.
class ConnectedElements
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element*;
        using difference_type = std::ptrdiff_t;
        using pointer = Element* const*;
        using reference = Element*;

        Iterator() = default;
        Iterator(std::uint32_t const* at, Element* const* elements) : at_(at), elements_(elements)
        {
        }
        Element* operator*() const { return elements_[*at_]; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        Iterator operator++(int)
        {
            auto const before = *this;
            ++at_;
            return before;
        }
        bool operator==(Iterator const& other) const { return at_ == other.at_; }

    private:
        std::uint32_t const* at_ = nullptr;
        Element* const* elements_ = nullptr;
    };

    ConnectedElements(std::span<std::uint32_t const> indices, Element* const* elements)
        : indices_(indices), elements_(elements)
    {
    }

    /// Element indices: reading them needs no visit to the elements.
    std::span<std::uint32_t const> indices() const { return indices_; }
    std::size_t size() const { return indices_.size(); }
    bool empty() const { return indices_.empty(); }
    Element* front() const { return elements_[indices_.front()]; }
    Iterator begin() const { return {indices_.data(), elements_}; }
    Iterator end() const { return {indices_.data() + indices_.size(), elements_}; }

private:
    std::span<std::uint32_t const> indices_;
    Element* const* elements_;
};

/// A mesh: owns its nodes, elements and property vectors. Building a mesh
/// numbers nodes and elements by position and records which elements use
/// each node.
class Mesh
{
public:
    /// Takes over the nodes, the elements and the properties (a copy of them
    /// when the caller keeps its own).
    Mesh(std::string name, std::vector<Node*> nodes, std::vector<Element*> elements,
         bool compute_element_neighbors = false, Properties properties = Properties());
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
    ConnectedElements getConnectedElements(Node const& node) const;
    /// The same for the node with index `node_id`.
    ConnectedElements getConnectedElements(std::size_t node_id) const;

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
    // Connected-element lists in one block of element indices, built on
    // first use (a mesh that is only written never needs them): the list of
    // node i is connected_[connected_offsets_[i] .. connected_offsets_[i + 1]).
    mutable std::vector<std::size_t> connected_offsets_;
    mutable std::unique_ptr<std::uint32_t[]> connected_;
    mutable bool connected_built_ = false;
    bool compute_element_neighbors_;
    bool owns_items_ = true;
    std::unique_ptr<ItemStorage> storage_; // holds the items when set
};

/// An owned mesh of the given nodes and elements, without neighbours and
/// properties.
std::unique_ptr<Mesh> createMesh(std::string name, std::vector<Node*> nodes,
                                 std::vector<Element*> elements);
} // namespace MeshLib
