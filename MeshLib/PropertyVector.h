#pragma once

#include "MeshLib/MeshItemType.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace MeshLib
{
/// Readable name of a value type for messages ("int", "double",
/// "unsigned long", ...); the compiler's type name for other types.
template <typename T>
char const* typeName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, signed char>)
        return "signed char";
    else if constexpr (std::is_same_v<T, unsigned char>)
        return "unsigned char";
    else if constexpr (std::is_same_v<T, short>)
        return "short";
    else if constexpr (std::is_same_v<T, unsigned short>)
        return "unsigned short";
    else if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, unsigned int>)
        return "unsigned int";
    else if constexpr (std::is_same_v<T, long>)
        return "long";
    else if constexpr (std::is_same_v<T, unsigned long>)
        return "unsigned long";
    else if constexpr (std::is_same_v<T, long long>)
        return "long long";
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return "unsigned long long";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_same_v<T, long double>)
        return "long double";
    else
        return typeid(T).name();
}

/// Common part of the named value arrays of a mesh.
class PropertyVectorBase
{
public:
    /// A new vector of the same dynamic type holding all values except
    /// those at `exclude_positions` (ascending value positions).
    virtual PropertyVectorBase* clone(std::vector<std::size_t> const& exclude_positions) const = 0;
    virtual ~PropertyVectorBase() = default;

    MeshItemType getMeshItemType() const { return mesh_item_type_; }
    std::string const& getPropertyName() const { return property_name_; }
    int getNumberOfGlobalComponents() const { return n_components_; }
    /// The VTU output skips vectors whose flag is false.
    bool is_for_output = true;

protected:
    PropertyVectorBase(std::string property_name, MeshItemType mesh_item_type, int n_components)
        : n_components_(n_components), mesh_item_type_(mesh_item_type),
          property_name_(std::move(property_name))
    {
    }
    PropertyVectorBase(PropertyVectorBase const&) = default;
    PropertyVectorBase& operator=(PropertyVectorBase const&) = default;

    int n_components_;
    MeshItemType mesh_item_type_;
    std::string property_name_;
};

/// A named array of values of type T, item-major: the components of item
/// 0, then those of item 1, and so on.
template <typename T>
class PropertyVector final : public PropertyVectorBase, public std::vector<T>
{
public:
    using value_type = T;

    PropertyVector(std::string property_name, MeshItemType mesh_item_type, int n_components = 1)
        : PropertyVectorBase(std::move(property_name), mesh_item_type, n_components)
    {
    }

    PropertyVector* clone(std::vector<std::size_t> const& exclude_positions) const override
    {
        auto* copy = new PropertyVector(property_name_, mesh_item_type_, n_components_);
        copy->is_for_output = is_for_output;
        std::vector<T> const& values = *this;
        copy->reserve(values.size() - std::min(values.size(), exclude_positions.size()));
        auto skip = exclude_positions.begin();
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            while (skip != exclude_positions.end() && *skip < i)
            {
                ++skip;
            }
            if (skip != exclude_positions.end() && *skip == i)
            {
                continue;
            }
            copy->push_back(values[i]);
        }
        return copy;
    }

    /// Number of items (values / components).
    std::size_t getNumberOfTuples() const
    {
        return n_components_ > 0 ? this->size() / static_cast<std::size_t>(n_components_) : 0;
    }

    T& getComponent(std::size_t tuple, int component)
    {
        return (*this)[tuple * static_cast<std::size_t>(n_components_) +
                       static_cast<std::size_t>(component)];
    }
    T const& getComponent(std::size_t tuple, int component) const
    {
        return (*this)[tuple * static_cast<std::size_t>(n_components_) +
                       static_cast<std::size_t>(component)];
    }
};
} // namespace MeshLib
