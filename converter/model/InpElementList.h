#pragma once

// The elements of a deck (or of a part or instance) in a few flat arrays:
// labels, type indices into one table of type names, and all node labels
// one after the other with an offset per element. A deck with millions of
// elements then costs its labels and little more, instead of a heap block
// per element.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// An element as the reader puts it together, before it joins a list.
struct InpElement
{
    std::uint64_t id = 0;
    std::string type; ///< TYPE= of *ELEMENT, upper case; empty when absent
    std::vector<std::uint64_t> nodes;
};

/// The node labels of one listed element, read in place.
class InpLabels : public std::span<std::uint64_t const>
{
public:
    using std::span<std::uint64_t const>::span;
    using const_iterator = iterator;

    friend bool operator==(InpLabels const& a, InpLabels const& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(InpLabels const& a, std::vector<std::uint64_t> const& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};

/// One element of a list, read in place: valid until the list changes
/// (the type name stays valid as long as the list lives).
struct InpElementView
{
    std::uint64_t id = 0;
    std::string const& type;
    InpLabels nodes;

    InpElement copy() const { return {id, type, {nodes.begin(), nodes.end()}}; }
};

class InpElementList
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = InpElementView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = InpElementView;

        Iterator() = default;
        Iterator(InpElementList const* list, std::size_t at) : list_(list), at_(at) {}
        InpElementView operator*() const { return (*list_)[at_]; }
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
        InpElementList const* list_ = nullptr;
        std::size_t at_ = 0;
    };

    InpElementList() = default;
    InpElementList(std::initializer_list<InpElement> elements);
    InpElementList& operator=(std::initializer_list<InpElement> elements);

    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    /// No range check.
    InpElementView operator[](std::size_t i) const
    {
        return {ids_[i], types_[type_of_[i]],
                InpLabels(labels_.data() + offsets_[i], offsets_[i + 1] - offsets_[i])};
    }
    InpElementView back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    std::uint64_t id(std::size_t i) const { return ids_[i]; }
    std::string const& type(std::size_t i) const { return types_[type_of_[i]]; }
    /// The node labels of element i, to be changed in place.
    std::span<std::uint64_t> nodesOf(std::size_t i)
    {
        return {labels_.data() + offsets_[i], offsets_[i + 1] - offsets_[i]};
    }
    /// Every node label of every element, in list order.
    std::span<std::uint64_t> allNodes() { return labels_; }
    std::size_t labelCount() const { return labels_.size(); }
    /// The type names of the elements, each once, in the order the list met
    /// them first (since it was last cleared).
    std::deque<std::string> const& types() const { return types_; }

    void push_back(InpElement const& element) { add(element.id, element.type, element.nodes); }
    void add(std::uint64_t id, std::string_view type, std::span<std::uint64_t const> nodes);
    void clear();

    /// Keeps, in order, the elements i for which keep(i, kept) is true,
    /// `kept` being the position element i then takes. keep() may read
    /// element i; the elements before it have moved already.
    template <typename Keep>
    void keepIf(Keep&& keep)
    {
        std::size_t kept = 0;
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < ids_.size(); ++i)
        {
            auto const begin = offsets_[i];
            auto const end = offsets_[i + 1];
            if (!keep(i, kept))
                continue;
            if (kept != i)
            {
                std::copy(labels_.begin() + static_cast<std::ptrdiff_t>(begin),
                          labels_.begin() + static_cast<std::ptrdiff_t>(end),
                          labels_.begin() + static_cast<std::ptrdiff_t>(at));
                ids_[kept] = ids_[i];
                type_of_[kept] = type_of_[i];
            }
            at += end - begin;
            offsets_[kept + 1] = at;
            ++kept;
        }
        ids_.resize(kept);
        type_of_.resize(kept);
        offsets_.resize(kept + 1);
        labels_.resize(at);
    }

private:
    std::uint32_t typeIndex(std::string_view type);

    std::vector<std::uint64_t> ids_;
    std::vector<std::uint32_t> type_of_;
    /// Element i's labels are labels_[offsets_[i] .. offsets_[i + 1]).
    std::vector<std::uint64_t> offsets_{0};
    std::vector<std::uint64_t> labels_;
    /// The type names in order of first use; a deque, so that the names a
    /// view refers to never move.
    std::deque<std::string> types_;
    std::uint32_t last_type_ = 0;
};
