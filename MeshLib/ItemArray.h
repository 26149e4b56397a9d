#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace MeshLib
{
/// Up to a fixed number of objects of one type in a single allocation,
/// constructed in place one after the other and never moved: pointers to
/// them stay valid as long as the array lives. For nodes and elements,
/// which are not movable and would otherwise take one allocation each.
template <typename T>
class ItemArray
{
public:
    explicit ItemArray(std::size_t capacity)
        : items_(capacity == 0 ? nullptr
                               : static_cast<T*>(::operator new (capacity * sizeof(T),
                                                                 std::align_val_t{alignof(T)})))
    {
    }

    ~ItemArray()
    {
        std::destroy_n(items_, size_);
        if (items_ != nullptr)
        {
            ::operator delete (items_, std::align_val_t{alignof(T)});
        }
    }

    ItemArray(ItemArray const&) = delete;
    ItemArray& operator=(ItemArray const&) = delete;

    /// Constructs the next object; the caller keeps within the capacity.
    template <typename... Args>
    T* emplace(Args&&... args)
    {
        T* item = std::construct_at(items_ + size_, std::forward<Args>(args)...);
        ++size_;
        return item;
    }

    std::size_t size() const { return size_; }

private:
    T* items_;
    std::size_t size_ = 0;
};
} // namespace MeshLib
