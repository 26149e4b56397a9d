/*
 * Adds, checks and fetches typed vectors in a map that stores them through pointers to their
 * common base. The value type is recovered with dynamic_cast, so a stored vector matches only the
 * T it was created with. The checking member answers a mismatch with a warning and false, while
 * the fetching members treat it as fatal; a caller unsure of a vector's form therefore checks
 * first and fetches second. The non-const fetches run through the const ones, which hold the
 * lookup and the comparisons.
 */
#pragma once

// Template members of MeshLib::Properties; included by Properties.h.

#include "BaseLib/Logging.h"

#include <memory>
#include <type_traits>

namespace MeshLib
{
// The returned pointer is for filling and reading the vector; the container keeps ownership, so
// callers must not delete it, and it dangles once the vector is removed or the container is
// destroyed.
template <typename T>
PropertyVector<T>* Properties::addPropertyVector(std::string_view name, MeshItemType mesh_item_type,
                                                 int n_components)
{
    if (properties_.find(name) != properties_.end())
    {
        ZEB_ERR("A property of the name '{:s}' is already assigned to the mesh.", name);
        return nullptr;
    }
    auto vector =
        std::make_unique<PropertyVector<T>>(std::string(name), mesh_item_type, n_components);
    // The unique_ptr still owns the vector while the map entry is made, so a throwing emplace()
    // does not leak it. Only then does release() leave the map as the sole owner.
    properties_.emplace(std::string(name), vector.get());
    return vector.release();
}

template <typename T>
bool Properties::hasPropertyVector(std::string_view name, MeshItemType mesh_item_type,
                                   int n_components) const
{
    auto const it = properties_.find(name);
    if (it == properties_.end())
    {
        return false;
    }
    // PropertyVector is final, so the cast succeeds for exactly this T: a vector of int is not
    // accepted as unsigned int, and no values are converted.
    auto const* vector = dynamic_cast<PropertyVector<T> const*>(it->second);
    if (vector == nullptr)
    {
        ZEB_WARN("Property {} exists but does not have the requested type {}.", name,
                 typeName<T>());
        return false;
    }
    // The first mismatch ends the check, so one call gives at most one warning even when item type
    // and component count both differ.
    if (vector->getMeshItemType() != mesh_item_type)
    {
        ZEB_WARN("Property {} exists but does not have the requested mesh item "
                 "type {}.",
                 name, toString(mesh_item_type));
        return false;
    }
    if (vector->getNumberOfGlobalComponents() != n_components)
    {
        ZEB_WARN("Property {} exists but does not have the requested number of "
                 "components {}",
                 name, n_components);
        return false;
    }
    return true;
}

template <typename T>
PropertyVector<T> const* Properties::getPropertyVector(std::string_view name) const
{
    auto const it = properties_.find(name);
    if (it == properties_.end())
    {
        ZEB_FATAL_IN("MeshLib::Properties::getPropertyVector",
                     "A PropertyVector with the specified name '{:s}' is not "
                     "available.",
                     name);
    }
    // Relies on the fatal branch above not returning, since `it` would be end() here.
    auto const* vector = dynamic_cast<PropertyVector<T> const*>(it->second);
    if (vector == nullptr)
    {
        ZEB_FATAL_IN("MeshLib::Properties::getPropertyVector",
                     "The PropertyVector '{:s}' has a different type than the "
                     "requested PropertyVector.",
                     name);
    }
    return vector;
}

template <typename T>
PropertyVector<T>* Properties::getPropertyVector(std::string_view name)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is valid because the map stores pointers to non-const vectors.
    return const_cast<PropertyVector<T>*>(std::as_const(*this).template getPropertyVector<T>(name));
}

template <typename T>
PropertyVector<T> const* Properties::getPropertyVector(std::string_view name,
                                                       MeshItemType mesh_item_type,
                                                       int n_components) const
{
    auto const it = properties_.find(name);
    if (it == properties_.end())
    {
        ZEB_FATAL_IN("MeshLib::Properties::getPropertyVector",
                     "A PropertyVector with name '{:s}' does not exist in the "
                     "mesh.",
                     name);
    }
    auto const* vector = dynamic_cast<PropertyVector<T> const*>(it->second);
    if (vector == nullptr)
    {
        // Both branches are fatal and differ only in how much the message says.
        if constexpr (std::is_same_v<T, int>)
        {
            ZEB_FATAL_IN("MeshLib::Properties::getPropertyVector",
                         "Could not cast the data type of the PropertyVector "
                         "'{:s}' (type: '{:s}') to the requested data type "
                         "'{:s}'.",
                         name, "MeshLib::PropertyVectorBase",
                         std::string("MeshLib::PropertyVector<") + typeName<T>() + ">");
        }
        else
        {
            ZEB_FATAL_IN("MeshLib::Properties::getPropertyVector",
                         "Could not cast the data type of the PropertyVector "
                         "'{:s}' to requested data type.",
                         name);
        }
    }
    if (vector->getMeshItemType() != mesh_item_type)
    {
        ZEB_FATAL_IN("MeshLib::Properties::getPropertyVector",
                     "The PropertyVector '{:s}' has type '{:s}'. A '{:s}' field "
                     "is requested.",
                     name, toString(vector->getMeshItemType()), toString(mesh_item_type));
    }
    // The count must be equal, not merely large enough: a vector with 3 components is refused when
    // 1 is requested.
    if (vector->getNumberOfGlobalComponents() != n_components)
    {
        ZEB_FATAL_IN("MeshLib::Properties::getPropertyVector",
                     "PropertyVector '{:s}' has {:d} components, {:d} "
                     "components are needed.",
                     name, vector->getNumberOfGlobalComponents(), n_components);
    }
    return vector;
}

template <typename T>
PropertyVector<T>* Properties::getPropertyVector(std::string_view name, MeshItemType mesh_item_type,
                                                 int n_components)
{
    return const_cast<PropertyVector<T>*>(
        std::as_const(*this).template getPropertyVector<T>(name, mesh_item_type, n_components));
}
} // namespace MeshLib
