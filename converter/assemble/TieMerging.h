#pragma once

// Merging of tied surfaces: every slave-surface node with a master-surface
// node close enough is replaced by the nearest such master, so that tied
// instances share their nodes in the domain mesh.

#include "converter/model/InpModel.h"
#include "converter/model/SetResolution.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// The deck's mesh in one global numbering, before mesh nodes and elements
/// exist. Node and element numbers are the 1-based positions in the lists
/// (with instances) or the deck's own labels (without).
struct CombinedMesh
{
    std::vector<InpNode> nodes; ///< `id` = global node number
    InpElementList elements;    ///< `id` = global element number, `nodes` global node numbers
    std::vector<std::int32_t> material_ids; ///< one per element
    /// One per element: the first node label of the element that its
    /// instance does not define. Such an element has an empty `nodes` list
    /// and is not turned into a mesh element.
    std::vector<std::optional<std::uint64_t>> missing_node_labels;
    /// "instance.set" -> global element numbers (instances only).
    InpSetMap element_sets;
};

/// Distance below which a slave node of a tie merges: 0.001 of the largest
/// absolute coordinate among the nodes of the tie's two surfaces (numbers as
/// in pairTiedNodes), at least 1e-6. Nodes elsewhere in the model do not
/// count, so a far-away node that no surface uses cannot widen it.
double tieTolerance(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
                    std::set<std::uint64_t> const& masters);

/// Why `tolerance` cannot be used to pair the two surfaces, empty when it
/// can: it is not finite, or it reaches across the whole box around both
/// surfaces' nodes, so that every slave would find every master.
std::string unusableTieTolerance(std::vector<InpNode> const& nodes,
                                 std::set<std::uint64_t> const& slaves,
                                 std::set<std::uint64_t> const& masters, double tolerance);

/// 0-based positions in the combined element list of an element set
/// (assembly set, combined instance set, model set).
std::vector<std::uint64_t> resolveTieElementSet(InpModel const& model, CombinedMesh const& combined,
                                                OffsetMap const& element_offsets,
                                                std::string const& name);

/// Global numbers of the nodes on the faces of a surface. A name
/// "prefix.short" falls back to the surface "short", and its element sets
/// to "prefix.set". The nodes of a face are those of the element kind's own
/// face (abaqusFaceNodes), for the kind the element becomes in the domain:
/// corners and, for quadratic kinds, mid-side nodes; only the node labels
/// the element has are read.
std::set<std::uint64_t> collectSurfaceNodes(InpModel const& model, CombinedMesh const& combined,
                                            OffsetMap const& element_offsets,
                                            std::string const& name);

/// (slave, master) for every slave number (ascending) that has a master
/// strictly closer than `tolerance`: the nearest one, the smallest number on
/// equal distances, never the slave itself. Numbers are 1-based positions
/// in `nodes`; numbers outside the list and nodes with a coordinate that is
/// not finite are ignored.
///
/// The masters are looked up in a grid of cells about twice the tolerance,
/// so the work grows with the number of masters near each slave. When that
/// exceeds a bound linear in the slave count (the tolerance is far coarser
/// than the spacing of the masters), or the tolerance is not finite, the
/// result is empty: no pairing is given rather than a quadratic search.
std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>>
pairTiedNodes(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
              std::set<std::uint64_t> const& masters, double tolerance);

/// Merges the tied surfaces of every tie of the model into `combined`:
/// element node references are redirected, merged nodes removed and
/// collapsed elements dropped. Each tie has its own tolerance; a tie whose
/// tolerance cannot be used is not applied (warning naming it). Returns slave number -> number of
/// the node that replaces it (always a node that stays). Chains of merges are followed to their
/// end; in a cycle the smallest number stays.
std::map<std::uint64_t, std::uint64_t> mergeTiedNodes(InpModel const& model,
                                                      CombinedMesh& combined);
