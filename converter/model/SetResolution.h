#pragma once

// Turns set names of the deck into global 0-based node and element indices.
// An instance-local label becomes instance offset + label - 1, a model-level
// label becomes label - 1 (or, for element sets, the index an element number
// map gives it).

#include "converter/model/InpModel.h"
#include "converter/model/NumberMap.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using OffsetMap = std::map<std::string, std::uint64_t>;

/// Per instance, in name order, the number of nodes of all instances before
/// it. An instance counts its own nodes, or its part's when its own list is
/// empty (nothing when the part is missing). Empty without instances.
OffsetMap buildNodeOffsetMap(InpModel const& model);

/// The same with element counts.
OffsetMap buildElementOffsetMap(InpModel const& model);

/// Global 0-based node indices of a node set (assembly set, then an
/// instance's own set, then a model set), or of a single node label.
/// Duplicates are kept; empty (with a warning) when nothing matches.
/// `found`, when given, says whether the name matched a set or label at all.
std::vector<std::uint64_t> resolveNodeSet(InpModel const& model, std::string const& name,
                                          OffsetMap const& node_offsets, bool* found = nullptr);

/// Global 0-based element indices of an element set (assembly set, then a
/// model set, then "instance.set" or "instance.label"). Model-level labels go
/// through `element_index_by_label` when it is not empty. Empty when nothing
/// matches. `found`, when given, says whether the name matched a set or
/// label at all.
std::vector<std::uint64_t> resolveElementSet(InpModel const& model, std::string const& name,
                                             OffsetMap const& element_offsets,
                                             NumberMap const& element_index_by_label,
                                             bool* found = nullptr);
