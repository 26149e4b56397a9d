/*
 * Manages the lifetime of the vectors behind the map's raw pointers, and maps item types to the
 * names of their bulk id arrays. Each vector belongs to exactly one container: copying clones it,
 * moving hands the pointer over, and removal or destruction deletes it.
 */
#include "MeshLib/Properties.h"

#include "BaseLib/Logging.h"

#include <utility>

namespace MeshLib
{
Properties::Properties(Properties const& other)
{
    for (auto const& [name, vector] : other.properties_)
    {
        properties_.emplace(name, vector->clone({}));
    }
}

Properties::Properties(Properties&& other) noexcept : properties_(std::move(other.properties_))
{
    // A moved-from map is only guaranteed to be valid, not empty. Clearing it ensures that the
    // source's destructor cannot delete vectors now owned here.
    other.properties_.clear();
}

Properties& Properties::operator=(Properties const& other)
{
    if (this != &other)
    {
        Properties copy(other);
        // Cloning is finished before anything changes here, so an exception leaves this container
        // as it was. The old vectors are deleted with `copy`.
        std::swap(properties_, copy.properties_);
    }
    return *this;
}

Properties& Properties::operator=(Properties&& other) noexcept
{
    if (this != &other)
    {
        // The previous vectors are not freed here; they live on in `other` until it is destroyed
        // or changed.
        std::swap(properties_, other.properties_);
    }
    return *this;
}

Properties::~Properties()
{
    for (auto& entry : properties_)
    {
        delete entry.second;
    }
}

bool Properties::hasPropertyVector(std::string_view name) const
{
    return properties_.find(name) != properties_.end();
}

void Properties::removePropertyVector(std::string_view name)
{
    auto const it = properties_.find(name);
    if (it == properties_.end())
    {
        return;
    }
    delete it->second;
    // Erasing by iterator keeps this valid even if `name` views the deleted vector's own name
    // string.
    properties_.erase(it);
}

std::vector<std::string> Properties::getPropertyVectorNames() const
{
    std::vector<std::string> names;
    names.reserve(properties_.size());
    for (auto const& entry : properties_)
    {
        names.push_back(entry.first);
    }
    return names;
}

std::string getBulkIDString(MeshItemType mesh_item_type)
{
    switch (mesh_item_type)
    {
    case MeshItemType::Node:
        return "bulk_node_ids";
    case MeshItemType::Edge:
        return "bulk_edge_ids";
    case MeshItemType::Face:
        return "bulk_face_ids";
    case MeshItemType::Cell:
        return "bulk_element_ids";
    case MeshItemType::IntegrationPoint:
        ZEB_FATAL_IN("MeshLib::getBulkIDString", "MeshItemType::IntegrationPoint is not handled.");
    }
    ZEB_FATAL_IN("MeshLib::getBulkIDString",
                 "Unknown mesh item type. At the moment only for mesh item "
                 "types 'Node', 'Cell', and 'Face' mapping names are specified.");
}
} // namespace MeshLib
