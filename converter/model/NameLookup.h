#pragma once

// Names of sets, surfaces, materials, parts and instances are
// case-insensitive in a deck, while the model keeps them as written. A name
// is looked up exactly first, so decks that spell their names consistently
// resolve as they are written; only when nothing matches exactly is a name
// that differs in case taken, with a warning. When several names differ
// from it only in case, none is taken: the lookup fails as the exact one
// did, and the warning names them.

#include "BaseLib/Logging.h"

#include <string>
#include <string_view>
#include <vector>

namespace NameLookup
{
/// ASCII letters compared without case, every other byte as it is.
bool equalIgnoringCase(std::string_view a, std::string_view b);

enum class Match
{
    Exact,
    IgnoringCase
};

/// Logs that `name` (a `what`: "NSET", "surface", ...) was taken for
/// `found`, or that it matches every name in `candidates` up to case.
void reportCaseMatch(std::string_view what, std::string_view name, std::string_view found);
void reportAmbiguous(std::string_view what, std::string_view name,
                     std::vector<std::string_view> const& candidates);

/// The entry of `name` in a map keyed by name: with Match::Exact the exact
/// key only; with Match::IgnoringCase the one key equal to it up to case
/// (reported), or the end when there are none or several (reported).
template <typename Map>
typename Map::const_iterator find(Map const& map, std::string const& name, Match match,
                                  std::string_view what)
{
    if (match == Match::Exact)
    {
        return map.find(name);
    }
    auto found = map.end();
    std::vector<std::string_view> candidates;
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        if (equalIgnoringCase(it->first, name))
        {
            found = it;
            candidates.push_back(it->first);
        }
    }
    if (candidates.size() > 1)
    {
        reportAmbiguous(what, name, candidates);
        return map.end();
    }
    if (found != map.end() && found->first != name)
    {
        reportCaseMatch(what, name, found->first);
    }
    return found;
}

/// The exact entry of `name`, else the one that differs only in case.
template <typename Map>
typename Map::const_iterator findNamed(Map const& map, std::string const& name,
                                       std::string_view what)
{
    auto const exact = map.find(name);
    return exact != map.end() ? exact : find(map, name, Match::IgnoringCase, what);
}
} // namespace NameLookup
