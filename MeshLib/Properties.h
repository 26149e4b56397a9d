#pragma once

#include "MeshLib/MeshItemType.h"
#include "MeshLib/PropertyVector.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace MeshLib
{
/// The named property vectors of a mesh, in name order. Owns its vectors;
/// copying a container clones every vector.
class Properties
{
public:
    using Map = std::map<std::string, PropertyVectorBase*, std::less<>>;

    Properties() = default;
    Properties(Properties const& other);
    Properties(Properties&& other) noexcept;
    Properties& operator=(Properties const& other);
    Properties& operator=(Properties&& other) noexcept;
    ~Properties();

    /// A new empty vector under `name`; null (with an error message) when
    /// the name is taken.
    template <typename T>
    PropertyVector<T>* addPropertyVector(std::string_view name, MeshItemType mesh_item_type,
                                         int n_components = 1);

    /// True when a vector of that name, value type, item type and number of
    /// components exists; a mismatch is reported as a warning.
    template <typename T>
    bool hasPropertyVector(std::string_view name, MeshItemType mesh_item_type,
                           int n_components) const;

    /// True when a vector of that name exists, of any kind.
    bool hasPropertyVector(std::string_view name) const;

    /// The vector of that name and value type; fatal when absent or of
    /// another value type.
    template <typename T>
    PropertyVector<T> const* getPropertyVector(std::string_view name) const;
    template <typename T>
    PropertyVector<T>* getPropertyVector(std::string_view name);

    /// The vector of that name, value type, item type and number of
    /// components; fatal on any mismatch.
    template <typename T>
    PropertyVector<T> const* getPropertyVector(std::string_view name, MeshItemType mesh_item_type,
                                               int n_components) const;
    template <typename T>
    PropertyVector<T>* getPropertyVector(std::string_view name, MeshItemType mesh_item_type,
                                         int n_components);

    /// Deletes the vector of that name, if any.
    void removePropertyVector(std::string_view name);

    std::vector<std::string> getPropertyVectorNames() const;
    std::size_t size() const { return properties_.size(); }
    bool empty() const { return properties_.empty(); }

    /// Iteration over (name, vector) in name order.
    Map::const_iterator begin() const { return properties_.begin(); }
    Map::const_iterator end() const { return properties_.end(); }

private:
    Map properties_;
};

/// Name of the array holding bulk mesh ids of the given item type:
/// "bulk_node_ids", "bulk_edge_ids", "bulk_face_ids", "bulk_element_ids";
/// fatal for IntegrationPoint and unknown values.
std::string getBulkIDString(MeshItemType mesh_item_type);
} // namespace MeshLib

#include "MeshLib/Properties-impl.h"
