/*
 * Turns the name of a node or element set into zero-based indices, trying the scopes of the model
 * in a fixed order and taking the first that knows the name. Ids in the model count from 1 within
 * their instance, so an offset per instance shifts them into one common numbering. The offset maps
 * must be built first, from the same model, and passed to the resolve functions. Results keep the
 * order and repetitions of the set; callers that need them sorted and unique do that themselves.
 */
#include "converter/SetResolution.h"

#include <limits>
#include <optional>
#include <string_view>

#include "BaseLib/Logging.h"

namespace
{
// The running total is stored before the instance's own count is added, so each offset is the
// number of items in the instances iterated before it. Instances with 4 and 6 nodes get offsets 0
// and 4.
template <typename Count>
OffsetMap buildOffsetMap(InpModel const& model, Count count)
{
    OffsetMap offsets;
    std::uint64_t total = 0;
    for (auto const& [name, instance] : model.instances)
    {
        offsets[name] = total;
        total += count(instance);
    }
    return offsets;
}

// An instance that is not in the map, such as the empty name of a set tied to no instance, gets
// offset 0, so its ids are only made zero-based.
std::uint64_t offsetOf(OffsetMap const& offsets, std::string const& instance)
{
    auto const it = offsets.find(instance);
    return it == offsets.end() ? 0 : it->second;
}

// Ids are expected to start at 1: with offset 4, ids 1 and 3 become 4 and 6.
std::vector<std::uint64_t> shifted(std::vector<std::uint64_t> const& ids,
                                   std::uint64_t offset)
{
    std::vector<std::uint64_t> result;
    result.reserve(ids.size());
    for (auto const id : ids)
    {
        result.push_back(offset + id - 1);
    }
    return result;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
/// Label text as a number, strtoull-style: leading white space, an optional
/// sign (minus wraps modulo 2^64), the digits up to the first other
/// character. Nothing when there is no digit or the value overflows.
std::optional<std::uint64_t> labelFromText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t constexpr max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    bool any_digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        auto const digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. The division
        // rounds down, so a value passes exactly when value * 10 + digit still fits.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
        any_digit = true;
    }
    if (!any_digit)
        return std::nullopt;
    // Two's complement negation written out: for "-1", ~1 + 1 is 2^64 - 1.
    return negative ? (~value + 1) : value;
}

}  // namespace

// Nodes given on the instance itself take the place of its part's nodes; the two are not added. An
// instance whose part is unknown counts as 0 and does not move those after it.
OffsetMap buildNodeOffsetMap(InpModel const& model)
{
    return buildOffsetMap(model,
                          [&model](InpInstance const& instance) -> std::uint64_t
                          {
                              if (!instance.nodes.empty())
                                  return instance.nodes.size();
                              auto const part = model.parts.find(instance.part);
                              return part == model.parts.end() ? 0
                                                               : part->second.nodes.size();
                          });
}

// Follows the same rule as the node offsets, but decides on the element list alone, so an instance
// may take its nodes from itself and its elements from its part.
OffsetMap buildElementOffsetMap(InpModel const& model)
{
    return buildOffsetMap(model,
                          [&model](InpInstance const& instance) -> std::uint64_t
                          {
                              if (!instance.elements.empty())
                                  return instance.elements.size();
                              auto const part = model.parts.find(instance.part);
                              return part == model.parts.end()
                                         ? 0
                                         : part->second.elements.size();
                          });
}

// The result is zero-based even where the domain numbers nodes by label: domainNodeIndices() adds
// the 1 back before its lookup, so label 12 leaves here as 11 and is looked up as 12.
std::vector<std::uint64_t> resolveNodeSet(InpModel const& model,
                                          std::string const& name,
                                          OffsetMap const& node_offsets)
{
    if (auto const it = model.assembly_nsets.find(name); it != model.assembly_nsets.end())
    {
        auto const& set = it->second;
        std::uint64_t const offset = offsetOf(node_offsets, set.instance);
        auto result = shifted(set.ids, offset);
        ZEB_INFO("NSET '{:s}' resolved via assembly (instance={:s}, offset={:d}): {:d} nodes",
                 name, set.instance, offset, result.size());
        return result;
    }
    // The first instance that has the set wins; sets of the same name in later instances are not
    // merged in.
    for (auto const& [instance_name, instance] : model.instances)
    {
        auto const it = instance.nsets.find(name);
        if (it == instance.nsets.end())
            continue;
        auto result = shifted(it->second, offsetOf(node_offsets, instance_name));
        ZEB_INFO("NSET '{:s}' resolved via instance '{:s}': {:d} nodes", name,
                 instance_name, result.size());
        return result;
    }
    if (auto const it = model.nsets.find(name); it != model.nsets.end())
    {
        return shifted(it->second, 0);
    }
    // Comes last so that a set whose name is a number is preferred to the node with that label.
    // Without such a set, "7" gives the single index 6.
    if (auto const label = labelFromText(name))
    {
        return {*label - 1};
    }
    ZEB_WARN("NSET '{:s}' not found in any scope", name);
    return {};
}

// Logs nothing, also when the result is empty: exportVolumes() passes over such a set silently,
// while exportBodyFlux() warns.
std::vector<std::uint64_t> resolveElementSet(
    InpModel const& model, std::string const& name, OffsetMap const& element_offsets,
    std::map<std::uint64_t, std::uint64_t> const& element_index_by_label)
{
    if (auto const it = model.assembly_elsets.find(name); it != model.assembly_elsets.end())
    {
        return shifted(it->second.ids, offsetOf(element_offsets, it->second.instance));
    }
    if (auto const it = model.elsets.find(name); it != model.elsets.end())
    {
        // Without a label map the ids are taken as consecutive from 1. With one, the mapped value
        // is used as it stands, with no 1 subtracted.
        if (element_index_by_label.empty())
            return shifted(it->second, 0);
        std::vector<std::uint64_t> result;
        result.reserve(it->second.size());
        for (auto const id : it->second)
        {
            // Labels that have no entry in the map are dropped, so the result may be shorter than
            // the set, or empty.
            if (auto const found = element_index_by_label.find(id);
                found != element_index_by_label.end())
            {
                result.push_back(found->second);
            }
        }
        return result;
    }
    // Only the "instance.set" form is left. A bare number without a dot gives nothing here, unlike
    // in resolveNodeSet().
    auto const dot = name.find('.');
    if (dot == std::string::npos)
        return {};

    // Splits at the first dot, so later dots stay in the set name: "A.B.1" is "B.1" in instance
    // "A".
    std::string const instance_name = name.substr(0, dot);
    std::string const rest = name.substr(dot + 1);
    auto const instance = model.instances.find(instance_name);
    if (instance == model.instances.end())
        return {};
    std::uint64_t const offset = offsetOf(element_offsets, instance_name);

    if (auto const it = instance->second.elsets.find(rest);
        it != instance->second.elsets.end())
    {
        return shifted(it->second, offset);
    }
    // The part's set is used only when the instance has none of that name. Its ids are local to
    // the part, so they take this instance's offset.
    if (auto const part = model.parts.find(instance->second.part); part != model.parts.end())
    {
        if (auto const it = part->second.elsets.find(rest); it != part->second.elsets.end())
        {
            return shifted(it->second, offset);
        }
    }
    // A single element by its number within the instance: with offset 100, "A.5" gives 104.
    if (auto const label = labelFromText(rest))
    {
        return {offset + *label - 1};
    }
    return {};
}
