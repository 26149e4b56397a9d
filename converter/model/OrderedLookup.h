#pragma once

#include <iterator>

/// Finds keys in an ordered map one after another. Labels and set members
/// mostly come in ascending runs, so a key that is the successor of the one
/// found before is taken without a search; any other key is searched for.
template <typename Map>
class OrderedLookup
{
public:
    explicit OrderedLookup(Map const& map) : map_(map), next_(map.begin()) {}

    /// The entry of `key`, or the map's end.
    typename Map::const_iterator find(typename Map::key_type const& key)
    {
        auto it = (next_ != map_.end() && next_->first == key) ? next_ : map_.find(key);
        if (it != map_.end())
        {
            next_ = std::next(it);
        }
        return it;
    }

    typename Map::const_iterator end() const { return map_.end(); }

private:
    Map const& map_;
    typename Map::const_iterator next_;
};
