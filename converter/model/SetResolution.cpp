/*
 * Resolves a deck name by trying the scopes that may hold it in a fixed order and converting the
 * labels found there into global positions. The offset maps come first: they are built from the
 * model and then passed to each resolver, which adds the offset of the instance that owns the set.
 * Both resolvers run their search twice, by exact names and then ignoring case, and stop at the
 * first scope that matches. A set that exists but is empty still counts as a match, so callers
 * need `found` to tell it from an unknown name.
 */
#include "converter/model/SetResolution.h"

#include "BaseLib/Logging.h"
#include "converter/model/InpFields.h"
#include "converter/model/NameLookup.h"
#include "converter/model/OrderedLookup.h"

#include <limits>
#include <optional>
#include <string_view>

namespace
{
using NameLookup::Match;

// Keeps a running total over the instances in map order. Counts of 4, 6 and 3 give the offsets 0,
// 4 and 10.
template <typename Count>
OffsetMap buildOffsetMap(InpModel const& model, Count count)
{
    OffsetMap offsets;
    std::uint64_t total = 0;
    for (auto const& [name, instance] : model.instances)
    {
        // The offset is stored before the instance's own count is added, so it covers only the
        // instances before it.
        offsets[name] = total;
        total += count(instance);
    }
    return offsets;
}

// An instance that the map does not hold gets offset 0, so its labels are treated like model-level
// ones.
std::uint64_t offsetOf(OffsetMap const& offsets, std::string const& instance)
{
    auto const it = offsets.find(instance);
    return it == offsets.end() ? 0 : it->second;
}

// Expects labels from 1 up, since the sum is unsigned and 0 + 0 - 1 would wrap. Label 3 at offset
// 10 becomes 10 + 3 - 1 = 12. Order and duplicates are kept.
std::vector<std::uint64_t> shifted(std::vector<std::uint64_t> const& ids, std::uint64_t offset)
{
    std::vector<std::uint64_t> result;
    result.reserve(ids.size());
    for (auto const id : ids)
    {
        result.push_back(offset + id - 1);
    }
    return result;
}

/// The label conversion of the reader; nothing when the text holds no
/// number or the number overflows.
std::optional<std::uint64_t> labelFromText(std::string_view text)
{
    try
    {
        return InpFields::toLabel(text);
    }
    catch (std::exception const&)
    {
        // A text that is no label is an ordinary outcome here, so the exception ends as an empty
        // result and the caller can go on to "not found".
        return std::nullopt;
    }
}

/// The dotted form "instance.set" of a set that an instance or its part
/// defines: the instance's own sets first, then its part's. Null when the
/// prefix names no instance or neither holds the set.
std::vector<std::uint64_t> const* findDottedSet(InpModel const& model, std::string const& name,
                                                InpSetMap InpInstance::*instance_sets,
                                                InpSetMap InpPart::*part_sets, Match match,
                                                std::string_view what, std::string* instance_name,
                                                std::string* rest)
{
    // The first dot splits the name, so "Part-1-1.Set.A" gives the instance "Part-1-1" and the
    // rest "Set.A". Without a dot both output strings stay untouched; with one they are filled
    // even when the result is null, which findElementSet() relies on for its label form.
    auto const dot = name.find('.');
    if (dot == std::string::npos)
        return nullptr;
    *instance_name = name.substr(0, dot);
    *rest = name.substr(dot + 1);
    // On a match the caller's instance name is replaced by the spelling of the model. The offset
    // map is keyed by that spelling and offsetOf() compares exactly, so the spelling of the deck
    // could miss the offset.
    auto const instance = NameLookup::find(model.instances, *instance_name, match, "instance");
    if (instance == model.instances.end())
        return nullptr;
    *instance_name = instance->first;
    // The member pointers select node sets or element sets, so one search serves both kinds. The
    // pointer returned refers into the model and is valid only while those sets are unchanged.
    auto const& own = instance->second.*instance_sets;
    if (auto const it = NameLookup::find(own, *rest, match, what); it != own.end())
        return &it->second;
    if (auto const part = NameLookup::findNamed(model.parts, instance->second.part, "part");
        part != model.parts.end())
    {
        auto const& sets = part->second.*part_sets;
        if (auto const it = NameLookup::find(sets, *rest, match, what); it != sets.end())
            return &it->second;
    }
    return nullptr;
}

/// The part an instance stands for, looked up by name as the deck spells it.
InpPart const* partOf(InpModel const& model, InpInstance const& instance)
{
    auto const part = NameLookup::findNamed(model.parts, instance.part, "part");
    return part == model.parts.end() ? nullptr : &part->second;
}
} // namespace

OffsetMap buildNodeOffsetMap(InpModel const& model)
{
    return buildOffsetMap(model,
                          [&model](InpInstance const& instance) -> std::uint64_t
                          {
                              if (!instance.nodes.empty())
                                  return instance.nodes.size();
                              auto const* part = partOf(model, instance);
                              // A missing part counts as 0, so the next instance gets the same
                              // offset as this one.
                              return part == nullptr ? 0 : part->nodes.size();
                          });
}

// Elements are judged apart from nodes: an instance with its own nodes but no elements still takes
// its element count from the part.
OffsetMap buildElementOffsetMap(InpModel const& model)
{
    return buildOffsetMap(model,
                          [&model](InpInstance const& instance) -> std::uint64_t
                          {
                              if (!instance.elements.empty())
                                  return instance.elements.size();
                              auto const* part = partOf(model, instance);
                              return part == nullptr ? 0 : part->elements.size();
                          });
}

namespace
{
/// The node set of `name` by exact names only, or ignoring case.
std::optional<std::vector<std::uint64_t>> findNodeSet(InpModel const& model,
                                                      std::string const& name,
                                                      OffsetMap const& node_offsets, Match match)
{
    // An assembly set carries the name of its instance, and its labels are local to that instance.
    if (auto const it = NameLookup::find(model.assembly_nsets, name, match, "NSET");
        it != model.assembly_nsets.end())
    {
        auto const& set = it->second;
        std::uint64_t const offset = offsetOf(node_offsets, set.instance);
        auto result = shifted(set.ids, offset);
        ZEB_INFO("NSET '{:s}' resolved via assembly (instance={:s}, offset={:d}): {:d} nodes", name,
                 set.instance, offset, result.size());
        return result;
    }
    // The first instance in map order that holds the name wins; sets of the same name in later
    // instances are not merged into it.
    for (auto const& [instance_name, instance] : model.instances)
    {
        auto const it = NameLookup::find(instance.nsets, name, match, "NSET");
        if (it == instance.nsets.end())
            continue;
        auto result = shifted(it->second, offsetOf(node_offsets, instance_name));
        ZEB_INFO("NSET '{:s}' resolved via instance '{:s}': {:d} nodes", name, instance_name,
                 result.size());
        return result;
    }
    if (auto const it = NameLookup::find(model.nsets, name, match, "NSET"); it != model.nsets.end())
    {
        return shifted(it->second, 0);
    }
    // "instance.set" names a set of that instance or of its part, as history
    // data written for assemblies does (*Boundary / Part-1-1.Set-1, 1, 3).
    std::string instance_name;
    std::string rest;
    // The dotted form comes last, so a set whose full name contains a dot is found by the scopes
    // above before the name is split.
    if (auto const* set = findDottedSet(model, name, &InpInstance::nsets, &InpPart::nsets, match,
                                        "NSET", &instance_name, &rest))
    {
        auto result = shifted(*set, offsetOf(node_offsets, instance_name));
        ZEB_INFO("NSET '{:s}' resolved via instance '{:s}': {:d} nodes", name, instance_name,
                 result.size());
        return result;
    }
    return std::nullopt;
}

/// The element set of `name` by exact names only, or ignoring case.
std::optional<std::vector<std::uint64_t>>
findElementSet(InpModel const& model, std::string const& name, OffsetMap const& element_offsets,
               NumberMap const& element_index_by_label, Match match)
{
    // Unlike findNodeSet(), this search does not go through the instances for a plain name; a set
    // of an instance or its part is reached only as "instance.set".
    if (auto const it = NameLookup::find(model.assembly_elsets, name, match, "ELSET");
        it != model.assembly_elsets.end())
    {
        return shifted(it->second.ids, offsetOf(element_offsets, it->second.instance));
    }
    if (auto const it = NameLookup::find(model.elsets, name, match, "ELSET");
        it != model.elsets.end())
    {
        // Without a number map the labels are taken to run from 1, so label 5 becomes index 4.
        if (element_index_by_label.empty())
            return shifted(it->second, 0);
        std::vector<std::uint64_t> result;
        result.reserve(it->second.size());
        // One lookup object serves the whole loop because it remembers where the last label was
        // found.
        OrderedLookup lookup(element_index_by_label);
        for (auto const id : it->second)
        {
            // Labels that the map does not know are dropped, so the result can be shorter than the
            // set. With 10 mapped to 0 and 20 to 1, the set 10, 20, 30 gives 0, 1.
            if (auto const found = lookup.find(id); found != lookup.end())
            {
                result.push_back(found->second);
            }
        }
        return result;
    }
    std::string instance_name;
    std::string rest;
    if (auto const* set = findDottedSet(model, name, &InpInstance::elsets, &InpPart::elsets, match,
                                        "ELSET", &instance_name, &rest))
    {
        return shifted(*set, offsetOf(element_offsets, instance_name));
    }
    // The dot test comes first because instance_name is filled only for dotted names. In the pass
    // ignoring case it already holds the spelling of the model, so the exact contains() works
    // there too.
    if (name.find('.') == std::string::npos || !model.instances.contains(instance_name))
        return std::nullopt;
    std::uint64_t const offset = offsetOf(element_offsets, instance_name);
    // "Part-1-1.7" with an instance offset of 20 gives 20 + 7 - 1 = 26.
    if (auto const label = labelFromText(rest))
    {
        return std::vector<std::uint64_t>{offset + *label - 1};
    }
    return std::nullopt;
}
} // namespace

std::vector<std::uint64_t> resolveNodeSet(InpModel const& model, std::string const& name,
                                          OffsetMap const& node_offsets, bool* found)
{
    // Set in advance, so that only the path without a match has to change it.
    if (found)
        *found = true;
    // Every scope is searched by exact name before case is ignored, so an exact match in a late
    // scope beats a match in an early scope that differs in case.
    for (Match const match : {Match::Exact, Match::IgnoringCase})
    {
        if (auto result = findNodeSet(model, name, node_offsets, match))
            return std::move(*result);
    }
    // Sets go first, so a set named "12" hides node 12. Without such a set, "12" is a model-level
    // label and gives index 11.
    if (auto const label = labelFromText(name))
    {
        return {*label - 1};
    }
    ZEB_WARN("NSET '{:s}' not found in any scope", name);
    if (found)
        *found = false;
    return {};
}

std::vector<std::uint64_t> resolveElementSet(InpModel const& model, std::string const& name,
                                             OffsetMap const& element_offsets,
                                             NumberMap const& element_index_by_label, bool* found)
{
    // In contrast to resolveNodeSet(), a bare number is not tried as a label and a miss logs
    // nothing. `found` is true even when the number map dropped every label of the set.
    for (Match const match : {Match::Exact, Match::IgnoringCase})
    {
        if (auto result =
                findElementSet(model, name, element_offsets, element_index_by_label, match))
        {
            if (found)
                *found = true;
            return std::move(*result);
        }
    }
    if (found)
        *found = false;
    return {};
}
