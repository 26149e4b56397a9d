#pragma once

// Ordered maps from node or element numbers to values: NumberMap maps a
// global number to its 0-based index in the domain mesh.
//
// An ordered map held as one sorted vector of pairs: 16 bytes per entry
// instead of the 60 or so of a tree node, and look-ups by binary search.
// Numbers are unique. Entries are normally appended in ascending order;
// inserting out of order works but moves the entries after it, so entries
// that may come in any order are gathered first and set with assign().

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

template <typename Mapped>
class BasicNumberMap
{
public:
    using key_type = std::uint64_t;
    using mapped_type = Mapped;
    using value_type = std::pair<key_type, mapped_type>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    BasicNumberMap() = default;
    /// Like a map built from the list: the first entry of a number counts.
    BasicNumberMap(std::initializer_list<value_type> entries)
    {
        for (auto const& [number, value] : entries)
        {
            if (!contains(number))
                (*this)[number] = value;
        }
    }

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    const_iterator find(key_type number) const
    {
        auto const it = lowerBound(number);
        return it != entries_.end() && it->first == number ? it : entries_.end();
    }
    bool contains(key_type number) const { return find(number) != end(); }
    std::size_t count(key_type number) const { return contains(number) ? 1 : 0; }
    mapped_type const& at(key_type number) const
    {
        auto const it = find(number);
        if (it == end())
            throw std::out_of_range("number map: no such number");
        return it->second;
    }

    /// The value of `number`, inserted as 0 when the number is new.
    mapped_type& operator[](key_type number)
    {
        if (entries_.empty() || entries_.back().first < number)
            return entries_.emplace_back(number, mapped_type{}).second;
        auto it = entries_.begin() + (lowerBound(number) - entries_.cbegin());
        if (it == entries_.end() || it->first != number)
            it = entries_.emplace(it, number, mapped_type{});
        return it->second;
    }

    /// Sets every given number to its value, as operator[] one after the
    /// other would (a later entry of a number wins), in one merge pass.
    void assign(std::vector<value_type> entries)
    {
        auto const by_number = [](value_type const& a, value_type const& b)
        { return a.first < b.first; };
        if (!std::is_sorted(entries.begin(), entries.end(), by_number))
            std::stable_sort(entries.begin(), entries.end(), by_number);
        // The last entry of every run of equal numbers stays.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < entries.size(); ++k)
        {
            if (kept > 0 && entries[kept - 1].first == entries[k].first)
                entries[kept - 1] = entries[k];
            else
                entries[kept++] = entries[k];
        }
        entries.resize(kept);
        if (entries_.empty())
        {
            entries_ = std::move(entries);
            return;
        }
        std::vector<value_type> merged;
        merged.reserve(entries_.size() + entries.size());
        auto old = entries_.begin();
        for (auto const& entry : entries)
        {
            while (old != entries_.end() && old->first < entry.first)
                merged.push_back(*old++);
            if (old != entries_.end() && old->first == entry.first)
                ++old;
            merged.push_back(entry);
        }
        merged.insert(merged.end(), old, entries_.end());
        entries_ = std::move(merged);
    }

    void reserve(std::size_t n) { entries_.reserve(n); }
    void clear() { entries_.clear(); }
    /// Keeps the entries for which `keep(entry)` is true; `keep` may change
    /// the value of an entry but not its number.
    template <typename Keep>
    void filter(Keep&& keep)
    {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](value_type& entry) { return !keep(entry); }),
                       entries_.end());
    }

    friend bool operator==(BasicNumberMap const&, BasicNumberMap const&) = default;

private:
    const_iterator lowerBound(key_type number) const
    {
        return std::lower_bound(entries_.begin(), entries_.end(), number,
                                [](value_type const& e, key_type n) { return e.first < n; });
    }

    std::vector<value_type> entries_;
};

/// Global node or element number -> 0-based index in the domain mesh.
using NumberMap = BasicNumberMap<std::uint64_t>;
