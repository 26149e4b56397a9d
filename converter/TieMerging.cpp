/*
 * Ties two surfaces together by making coincident nodes one: each slave node close enough to a
 * master node is replaced by it throughout the mesh. mergeTiedNodes drives the work: surface names
 * become node sets, pairTiedNodes picks the nearest master for each slave, and followMergeChains
 * flattens the pairs of all ties into one map. Pairing looks a node up at index number - 1, so it
 * must finish before merged nodes are erased from the combined mesh. Elements are then renumbered,
 * and those left with a repeated node are dropped.
 */
#include "converter/TieMerging.h"

#include "BaseLib/Logging.h"
#include "converter/AbaqusElementTypes.h"
#include "converter/SurfaceSubMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Local node indices count from 0, one row per face. For a 2D element the faces are its edges.
// Dimension and node count together form the look-up key.
struct FaceRows
{
    int dimension;
    int node_count;
    std::vector<std::vector<int>> faces;
};

// Abaqus face numbering. Quadratic rows list the face's corners as the
// linear rows do, then the mid-side node of each face edge, in the order of
// the edges (c0,c1), (c1,c2), ... around the face.
std::vector<FaceRows> const& faceTable()
{
    // Being static, the table outlives every caller, which tieFaceNodes relies on when it returns
    // a view into a row.
    static std::vector<FaceRows> const table = {
        {2, 3, {{0, 1}, {1, 2}, {2, 0}}},
        {2, 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {2, 6, {{0, 1, 3}, {1, 2, 4}, {2, 0, 5}}},
        {2, 8, {{0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7}}},
        {3, 4, {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}}},
        {3, 10, {{0, 1, 2, 4, 5, 6}, {0, 3, 1, 7, 8, 4}, {1, 3, 2, 8, 9, 5}, {0, 2, 3, 6, 9, 7}}},
        {3, 6, {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {0, 2, 5, 3}}},
        {3,
         15,
         {{0, 1, 2, 6, 7, 8},
          {3, 5, 4, 11, 10, 9},
          {0, 3, 4, 1, 12, 9, 13, 6},
          {1, 4, 5, 2, 13, 10, 14, 7},
          {0, 2, 5, 3, 8, 14, 11, 12}}},
        {3,
         8,
         {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}},
        {3,
         20,
         {{0, 1, 2, 3, 8, 9, 10, 11},
          {4, 7, 6, 5, 15, 14, 13, 12},
          {0, 4, 5, 1, 16, 12, 17, 8},
          {1, 5, 6, 2, 17, 13, 18, 9},
          {2, 6, 7, 3, 18, 14, 19, 10},
          {3, 7, 4, 0, 19, 15, 16, 11}}},
    };
    return table;
}

double distance(InpNode const& a, InpNode const& b)
{
    double const dx = a.x - b.x;
    double const dy = a.y - b.y;
    double const dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool isFinite(InpNode const& n)
{
    return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
}

/// Keeps the better of the current best master and candidate t.
void consider(InpNode const& slave, std::vector<InpNode> const& nodes, std::uint64_t t,
              double tolerance, std::uint64_t& best, double& best_distance)
{
    // Node numbers count from 1, so callers must have checked 1 <= t <= nodes.size().
    double const d = distance(slave, nodes[t - 1]);
    // The negated test also rejects a NaN distance. A master at exactly the tolerance is not tied.
    if (!(d < tolerance))
        return;
    // 0 can stand for "none yet" because no node has that number. On equal distances the smaller
    // number wins, which makes the result independent of the order of visits: masters 7 and 4,
    // both 0.01 away, give 4 either way. The grid search depends on this, since it meets masters
    // cell by cell and not by number.
    if (best == 0 || d < best_distance || (d == best_distance && t < best))
    {
        best = t;
        best_distance = d;
    }
}

// Integer grid coordinates of a cell; signed, because coordinates may be negative.
struct CellKey
{
    std::int64_t i, j, k;
    bool operator==(CellKey const&) const = default;
};

struct CellKeyHash
{
    std::size_t operator()(CellKey const& c) const
    {
        // The casts to unsigned let negative indices wrap in the products instead of overflowing.
        // The final shift mixes high bits into the low ones. A collision costs time but not
        // correctness, as equality compares all three indices.
        auto const h = static_cast<std::uint64_t>(c.i) * 0x9E3779B97F4A7C15ull ^
                       static_cast<std::uint64_t>(c.j) * 0xC2B2AE3D27D4EB4Full ^
                       static_cast<std::uint64_t>(c.k) * 0x165667B19E3779F9ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

/// Rewrites the merge map so that every slave points at the node that ends
/// its chain of merges. In a cycle the smallest number stays and the others
/// merge into it.
std::map<std::uint64_t, std::uint64_t>
followMergeChains(std::map<std::uint64_t, std::uint64_t> const& merge_map)
{
    // Holds the end node of every number already walked, so a later chain can stop as soon as it
    // meets one. With 1->2, 2->3 and 5->2, the walk from 1 stores 3 for both 1 and 2, and the walk
    // from 5 stops at 2 and takes 3 from here.
    std::unordered_map<std::uint64_t, std::uint64_t> final_node;
    final_node.reserve(merge_map.size());
    std::vector<std::uint64_t> path;
    for (auto const& [start, first_target] : merge_map)
    {
        if (final_node.count(start))
            continue;
        path.assign(1, start);
        std::unordered_set<std::uint64_t> on_path{start};
        std::uint64_t end = 0;
        for (std::uint64_t x = first_target;;)
        {
            if (auto const known = final_node.find(x); known != final_node.end())
            {
                end = known->second;
                break;
            }
            auto const next = merge_map.find(x);
            // A number that is no key is not merged into anything, so the chain ends there.
            if (next == merge_map.end())
            {
                end = x;
                break;
            }
            // Meeting a number of the current path again means a cycle, which would otherwise loop
            // forever. The path may have a lead-in before the cycle, and this must not take part
            // in the minimum: for 1->2, 2->3, 3->2 the path is 1, 2, 3, the cycle starts at 2, and
            // all three end at 2.
            if (on_path.count(x))
            {
                auto const cycle_begin = std::find(path.begin(), path.end(), x);
                end = *std::min_element(cycle_begin, path.end());
                break;
            }
            path.push_back(x);
            on_path.insert(x);
            x = next->second;
        }
        for (auto const p : path)
            final_node[p] = end;
    }

    std::map<std::uint64_t, std::uint64_t> resolved;
    for (auto const& [slave, target] : merge_map)
    {
        (void)target;
        auto const end = final_node.at(slave);
        // The survivor of a cycle ends at itself and is left out, so it is not treated as merged
        // away. Afterwards no target is also a key, and a single look-up gives the final node.
        if (end != slave)
            resolved.emplace_hint(resolved.end(), slave, end);
    }
    return resolved;
}
} // namespace

// Takes a face index from 0 and returns a view into the static table. An unlisted shape or an
// index out of range gives an empty span, so callers can loop over the result without a check.
std::span<int const> tieFaceNodes(int dimension, int node_count, int face)
{
    for (auto const& rows : faceTable())
    {
        if (rows.dimension != dimension || rows.node_count != node_count)
            continue;
        if (face < 0 || static_cast<std::size_t>(face) >= rows.faces.size())
            return {};
        return rows.faces[static_cast<std::size_t>(face)];
    }
    return {};
}

// One thousandth of the largest absolute coordinate, but at least 1e-6: coordinates reaching -50
// give 0.05. The measure is distance from the origin along an axis, not the extent of the model.
// NaN coordinates fail the comparison and are ignored; an infinite one makes the tolerance
// infinite, which sends pairTiedNodes to the exhaustive search.
double tieTolerance(std::vector<InpNode> const& nodes)
{
    double largest = 0.0;
    for (auto const& n : nodes)
    {
        for (double const c : {n.x, n.y, n.z})
        {
            if (std::abs(c) > largest)
                largest = std::abs(c);
        }
    }
    return std::max(0.001 * largest, 1e-6);
}

// Returns positions from 0 in combined.elements. An unknown name gives an empty list, which
// collectSurfaceNodes uses as the signal to retry with a prefix.
std::vector<std::uint64_t> resolveTieElementSet(InpModel const& model, CombinedMesh const& combined,
                                                OffsetMap const& element_offsets,
                                                std::string const& name)
{
    std::vector<std::uint64_t> positions;
    if (auto const it = model.assembly_elsets.find(name); it != model.assembly_elsets.end())
    {
        // Ids of an assembly set count from 1 within their instance, so the instance's offset is
        // added: with offset 100, id 1 becomes position 100. An instance without an entry is read
        // with offset 0.
        auto const offset_it = element_offsets.find(it->second.instance);
        std::uint64_t const offset = offset_it == element_offsets.end() ? 0 : offset_it->second;
        for (auto const x : it->second.ids)
            positions.push_back(offset + x - 1);
        return positions;
    }
    // These sets get no offset; their ids are taken as numbers in the combined mesh. The combined
    // mesh's own sets come before those of the model.
    InpSetMap::const_iterator it = combined.element_sets.find(name);
    if (it == combined.element_sets.end())
    {
        it = model.elsets.find(name);
        if (it == model.elsets.end())
            return positions;
    }
    for (auto const x : it->second)
        positions.push_back(x - 1);
    return positions;
}

std::set<std::uint64_t> collectSurfaceNodes(InpModel const& model, CombinedMesh const& combined,
                                            OffsetMap const& element_offsets,
                                            std::string const& name)
{
    std::set<std::uint64_t> nodes;
    // Splits at the first dot: "Part-1.TOP" gives prefix "Part-1" and short name "TOP". The full
    // name is looked up first, so a surface stored with its prefix wins over one stored without.
    auto const dot = name.find('.');
    bool const has_prefix = dot != std::string::npos;
    std::string const prefix = has_prefix ? name.substr(0, dot) : std::string{};
    std::string const short_name = has_prefix ? name.substr(dot + 1) : name;

    auto surface = model.surfaces.find(name);
    if (surface == model.surfaces.end())
        surface = model.surfaces.find(short_name);
    if (surface == model.surfaces.end())
    {
        ZEB_WARN("Tie surface '{:s}' not found", name);
        return nodes;
    }

    for (auto const& face : surface->second.faces)
    {
        // Face labels read as for surface meshes: S<n> or P<n>, n from 1.
        int const f = parseFaceIdentifier(face.face);
        if (f < 0)
            continue;
        auto positions = resolveTieElementSet(model, combined, element_offsets, face.elset);
        // The element set of a face may be stored under the surface's prefix although the face
        // names it bare: for "Part-1.TOP", a face on "E1" is retried as "Part-1.E1".
        if (positions.empty() && has_prefix)
        {
            positions =
                resolveTieElementSet(model, combined, element_offsets, prefix + "." + face.elset);
        }
        for (auto const position : positions)
        {
            // Set ids come from the input and may point past the element list; such entries are
            // skipped.
            if (position >= combined.elements.size())
                continue;
            auto const& element = combined.elements[position];
            auto const* type = findAbaqusElementType(element.type);
            if (!type)
                continue;
            for (int const local : tieFaceNodes(type->dimension, type->node_count, f))
            {
                // Guards against an element that lists fewer nodes than its type calls for.
                if (static_cast<std::size_t>(local) < element.nodes.size())
                    nodes.insert(element.nodes[static_cast<std::size_t>(local)]);
            }
        }
    }
    return nodes;
}

// Compares every slave with every master, at a cost of slaves times masters. It needs no grid, so
// it works for any tolerance. Pairs come out in ascending slave order, with at most one per slave.
std::vector<std::pair<std::uint64_t, std::uint64_t>>
pairTiedNodesExhaustive(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
                        std::set<std::uint64_t> const& masters, double tolerance)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    std::uint64_t const count = nodes.size();
    for (auto const s : slaves)
    {
        if (s < 1 || s > count)
            continue;
        std::uint64_t best = 0;
        double best_distance = 0.0;
        for (auto const t : masters)
        {
            // A node on both surfaces is at distance zero from itself and would always win, so it
            // is skipped as its own master.
            if (t < 1 || t > count || t == s)
                continue;
            consider(nodes[s - 1], nodes, t, tolerance, best, best_distance);
        }
        if (best != 0)
            pairs.emplace_back(s, best);
    }
    return pairs;
}

// Gives the same pairs as the exhaustive search, but looks only at masters in nearby grid cells
// where it can.
std::vector<std::pair<std::uint64_t, std::uint64_t>>
pairTiedNodes(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
              std::set<std::uint64_t> const& masters, double tolerance)
{
    // Without a finite positive tolerance there is no grid to hash into.
    if (!std::isfinite(tolerance) || !(tolerance > 0.0))
        return pairTiedNodesExhaustive(nodes, slaves, masters, tolerance);

    std::uint64_t const count = nodes.size();
    // Cells of (slightly more than) twice the tolerance: along each axis a
    // master closer than the tolerance lies in the slave's cell or in the
    // one neighbour on the side of the cell's middle the slave is on, so 8
    // cells hold every candidate. The margin covers the rounding of the
    // coordinate / cell-size quotients, which stay small (below 1e9).
    double const cell = 2.0 * tolerance * (1.0 + 1e-6);
    double constexpr max_quotient = 1e9;
    struct Scaled
    {
        double q[3];
    };
    auto const scaled = [cell](InpNode const& n) {
        return Scaled{{n.x / cell, n.y / cell, n.z / cell}};
    };
    auto const hashable = [](Scaled const& s)
    {
        // Keeps the later conversion to 64-bit integers well within range. Points beyond the limit
        // bypass the grid and are compared directly.
        return std::abs(s.q[0]) < max_quotient && std::abs(s.q[1]) < max_quotient &&
               std::abs(s.q[2]) < max_quotient;
    };
    auto const keyOf = [](Scaled const& s)
    {
        // Rounds down rather than toward zero: -0.3 and 0.3 must fall into cells -1 and 0, since
        // truncation would put both into cell 0 and make it twice as wide as the others.
        return CellKey{static_cast<std::int64_t>(std::floor(s.q[0])),
                       static_cast<std::int64_t>(std::floor(s.q[1])),
                       static_cast<std::int64_t>(std::floor(s.q[2]))};
    };

    // Masters sorted by cell; each cell is a range of that array.
    struct Entry
    {
        CellKey key;
        std::uint64_t number;
    };
    std::vector<Entry> entries;
    std::vector<std::uint64_t> unhashed_masters;
    entries.reserve(masters.size());
    for (auto const t : masters)
    {
        if (t < 1 || t > count)
            continue;
        auto const& n = nodes[t - 1];
        if (!isFinite(n))
            continue; // never closer than a finite tolerance to anything
        auto const s = scaled(n);
        if (hashable(s))
            entries.push_back({keyOf(s), t});
        else
            unhashed_masters.push_back(t);
    }
    // Brings masters of the same cell next to each other, which the range building below needs.
    std::sort(entries.begin(), entries.end(),
              [](Entry const& a, Entry const& b)
              {
                  return std::tie(a.key.i, a.key.j, a.key.k, a.number) <
                         std::tie(b.key.i, b.key.j, b.key.k, b.number);
              });
    // Maps a cell to a half-open index range in `entries`, which must therefore not be reordered
    // or resized from here on.
    std::unordered_map<CellKey, std::pair<std::size_t, std::size_t>, CellKeyHash> cells;
    cells.reserve(entries.size());
    for (std::size_t begin = 0; begin < entries.size();)
    {
        std::size_t end = begin + 1;
        while (end < entries.size() && entries[end].key == entries[begin].key)
            ++end;
        cells.emplace(entries[begin].key, std::make_pair(begin, end));
        begin = end;
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (auto const s : slaves)
    {
        if (s < 1 || s > count)
            continue;
        auto const& slave = nodes[s - 1];
        if (!isFinite(slave))
            continue;
        std::uint64_t best = 0;
        double best_distance = 0.0;
        auto const scaled_slave = scaled(slave);
        if (hashable(scaled_slave))
        {
            auto const c = keyOf(scaled_slave);
            std::int64_t side[3];
            for (int a = 0; a < 3; ++a)
            {
                // Position within the cell, from 0 to 1, picks the neighbour. With tolerance 0.05
                // cells are about 0.1 wide; a slave at x = 0.23 has quotient 2.3 and fraction 0.3,
                // so cells 2 and 1 are searched. They span 0.1 to 0.3 and cover its reach of 0.18
                // to 0.28.
                double const f = scaled_slave.q[a] - std::floor(scaled_slave.q[a]);
                side[a] = f < 0.5 ? -1 : 1;
            }
            for (std::int64_t di : {std::int64_t{0}, side[0]})
                for (std::int64_t dj : {std::int64_t{0}, side[1]})
                    for (std::int64_t dk : {std::int64_t{0}, side[2]})
                    {
                        auto const found = cells.find({c.i + di, c.j + dj, c.k + dk});
                        if (found == cells.end())
                            continue;
                        for (auto e = found->second.first; e < found->second.second; ++e)
                        {
                            auto const t = entries[e].number;
                            if (t != s)
                                consider(slave, nodes, t, tolerance, best, best_distance);
                        }
                    }
        }
        else
        {
            // The slave itself lies beyond the grid limit and has no cell, so it is compared with
            // all masters in the grid.
            for (auto const& e : entries)
            {
                if (e.number != s)
                    consider(slave, nodes, e.number, tolerance, best, best_distance);
            }
        }
        // Masters without a cell can't be found through the grid, so each finite slave checks them
        // one by one, whichever branch it took above.
        for (auto const t : unhashed_masters)
        {
            if (t != s)
                consider(slave, nodes, t, tolerance, best, best_distance);
        }
        if (best != 0)
            pairs.emplace_back(s, best);
    }
    return pairs;
}

// Changes `combined` in place and returns a map from each removed node number to the one that
// replaced it. The map is empty, and the mesh untouched, when nothing was paired.
std::map<std::uint64_t, std::uint64_t> mergeTiedNodes(InpModel const& model, CombinedMesh& combined)
{
    auto const element_offsets = buildElementOffsetMap(model);
    double const tolerance = tieTolerance(combined.nodes);

    std::map<std::uint64_t, std::uint64_t> merge_map;
    for (auto const& tie : model.ties)
    {
        ZEB_INFO("Processing Tie constraint: {:s}", tie.name);
        auto const slaves = collectSurfaceNodes(model, combined, element_offsets, tie.slave);
        auto const masters = collectSurfaceNodes(model, combined, element_offsets, tie.master);
        ZEB_INFO("  Slave surface '{:s}': {:d} nodes", tie.slave, slaves.size());
        ZEB_INFO("  Master surface '{:s}': {:d} nodes", tie.master, masters.size());

        // Each tie is paired on the unmerged mesh; the pairs are only recorded here. A node may
        // thus be master in one tie and slave in another, which followMergeChains settles later.
        // If two ties pair the same slave, the later one overwrites the earlier.
        auto const pairs = pairTiedNodes(combined.nodes, slaves, masters, tolerance);
        for (auto const& [s, t] : pairs)
            merge_map[s] = t;
        ZEB_INFO("  Merged {:d} node pairs (tolerance={:.2e})", pairs.size(), tolerance);
    }
    if (merge_map.empty())
        return merge_map;

    merge_map = followMergeChains(merge_map);

    // Merge map keys are node numbers 1..node count, so a table indexed by
    // number replaces the map look-ups.
    std::size_t const node_count = combined.nodes.size();
    // Slot 0 is unused, and the value 0 means the node stays.
    std::vector<std::uint64_t> replacement(node_count + 1, 0);
    for (auto const& [slave, master] : merge_map)
        replacement[slave] = master;
    auto const replaced = [&replacement, node_count](std::uint64_t number)
    {
        return number >= 1 && number <= node_count && replacement[number] != 0 ? replacement[number]
                                                                               : number;
    };

    for (auto& element : combined.elements)
    {
        for (auto& number : element.nodes)
            number = replaced(number);
    }

    // Remaining nodes keep their numbers, so index and number part ways here: merging 2 into 4
    // among five nodes leaves 1, 3, 4, 5, with node 4 now at index 2.
    std::erase_if(combined.nodes, [&replaced](InpNode const& n) { return replaced(n.id) != n.id; });
    ZEB_INFO("After Tie merging: {:d} nodes ({:d} removed)", combined.nodes.size(),
             merge_map.size());

    // Compacts the elements in place, keeping their order. `kept` never exceeds `i`, so no element
    // is overwritten before it has been examined.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < combined.elements.size(); ++i)
    {
        auto const& nodes = combined.elements[i].nodes;
        bool degenerate = false;
        // Two nodes of one element may have merged into the same one: with 2->4, the element 1, 2,
        // 3, 4 becomes 1, 4, 3, 4 and is dropped.
        for (std::size_t a = 0; a < nodes.size() && !degenerate; ++a)
            for (std::size_t b = a + 1; b < nodes.size() && !degenerate; ++b)
                degenerate = nodes[a] == nodes[b];
        if (degenerate)
            continue;
        // Avoids moving an element onto itself while nothing has been dropped yet.
        if (kept != i)
        {
            combined.elements[kept] = std::move(combined.elements[i]);
            // The per-element arrays must move along with their element to stay aligned. They may
            // be shorter than the element list, hence the bound checks.
            if (i < combined.material_ids.size())
                combined.material_ids[kept] = combined.material_ids[i];
            if (i < combined.missing_node_labels.size())
                combined.missing_node_labels[kept] = combined.missing_node_labels[i];
        }
        ++kept;
    }
    std::size_t const removed = combined.elements.size() - kept;
    combined.elements.resize(kept);
    // Only ever shrinks: resizing an array that is shorter than the element list would fill it
    // with made-up entries.
    if (combined.material_ids.size() > kept)
        combined.material_ids.resize(kept);
    if (combined.missing_node_labels.size() > kept)
        combined.missing_node_labels.resize(kept);
    if (removed > 0)
        ZEB_WARN("Removed {:d} degenerate elements after Tie merging", removed);
    return merge_map;
}
