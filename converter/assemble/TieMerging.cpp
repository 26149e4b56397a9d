#include "converter/assemble/TieMerging.h"

#include "BaseLib/Logging.h"
#include "converter/model/AbaqusElementTypes.h"
#include "converter/model/AbaqusFaces.h"
#include "converter/model/NameLookup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace
{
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
    double const d = distance(slave, nodes[t - 1]);
    if (!(d < tolerance))
        return;
    if (best == 0 || d < best_distance || (d == best_distance && t < best))
    {
        best = t;
        best_distance = d;
    }
}

constexpr double min_tolerance = 1e-6;
constexpr double infinity = std::numeric_limits<double>::infinity();

/// Axis-aligned box around finite points.
struct Box
{
    double lo[3] = {infinity, infinity, infinity};
    double hi[3] = {-infinity, -infinity, -infinity};

    bool empty() const { return lo[0] > hi[0]; }
    void add(InpNode const& n)
    {
        double const p[3] = {n.x, n.y, n.z};
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    void add(Box const& other)
    {
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], other.lo[a]);
            hi[a] = std::max(hi[a], other.hi[a]);
        }
    }
    /// Length of the diagonal, without overflow in the squares.
    double diagonal() const { return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]); }
};

struct CellKey
{
    std::int64_t i, j, k;
    bool operator==(CellKey const&) const = default;
};

struct CellKeyHash
{
    std::size_t operator()(CellKey const& c) const
    {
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
    std::unordered_map<std::uint64_t, std::uint64_t> final_node;
    final_node.reserve(merge_map.size());
    std::vector<std::uint64_t> path;
    for (auto const& [start, first_target] : merge_map)
    {
        if (final_node.contains(start))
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
            if (next == merge_map.end())
            {
                end = x;
                break;
            }
            if (on_path.contains(x))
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
        if (end != slave)
            resolved.emplace_hint(resolved.end(), slave, end);
    }
    return resolved;
}
} // namespace

double tieTolerance(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
                    std::set<std::uint64_t> const& masters)
{
    double largest = 0.0;
    for (auto const* surface : {&slaves, &masters})
    {
        for (auto const number : *surface)
        {
            if (number < 1 || number > nodes.size())
                continue;
            auto const& n = nodes[number - 1];
            for (double const c : {n.x, n.y, n.z})
            {
                if (std::abs(c) > largest)
                    largest = std::abs(c);
            }
        }
    }
    return std::max(0.001 * largest, min_tolerance);
}

std::string unusableTieTolerance(std::vector<InpNode> const& nodes,
                                 std::set<std::uint64_t> const& slaves,
                                 std::set<std::uint64_t> const& masters, double tolerance)
{
    if (!std::isfinite(tolerance))
        return "is not finite";
    // The rule: a tolerance that reaches from any corner of the box around
    // both surfaces' nodes to the opposite one would pair every slave with
    // some master, however far apart the surfaces are: it no longer tells
    // touching surfaces from distant ones. That happens when the surfaces
    // lie more than a thousand times their own size from the origin. The
    // floor of 1e-6 is a fixed distance and always used; with a surface
    // that has no usable node nothing can pair, and nothing is refused.
    if (tolerance <= min_tolerance)
        return {};
    auto const box = [&nodes](std::set<std::uint64_t> const& surface)
    {
        Box b;
        for (auto const number : surface)
        {
            if (number >= 1 && number <= nodes.size() && isFinite(nodes[number - 1]))
                b.add(nodes[number - 1]);
        }
        return b;
    };
    Box const slave_box = box(slaves);
    Box const master_box = box(masters);
    if (slave_box.empty() || master_box.empty())
        return {};
    Box both = slave_box;
    both.add(master_box);
    double const extent = both.diagonal();
    if (tolerance >= extent)
        return fmt::format("reaches across both surfaces (their nodes span {:.2e})", extent);
    return {};
}

std::vector<std::uint64_t> resolveTieElementSet(InpModel const& model, CombinedMesh const& combined,
                                                OffsetMap const& element_offsets,
                                                std::string const& name)
{
    // The exact names first, then names in another case.
    for (auto const match : {NameLookup::Match::Exact, NameLookup::Match::IgnoringCase})
    {
        std::vector<std::uint64_t> positions;
        if (auto const it = NameLookup::find(model.assembly_elsets, name, match, "ELSET");
            it != model.assembly_elsets.end())
        {
            auto const offset_it = element_offsets.find(it->second.instance);
            std::uint64_t const offset = offset_it == element_offsets.end() ? 0 : offset_it->second;
            for (auto const x : it->second.ids)
                positions.push_back(offset + x - 1);
            return positions;
        }
        auto it = NameLookup::find(combined.element_sets, name, match, "ELSET");
        if (it == combined.element_sets.end())
        {
            it = NameLookup::find(model.elsets, name, match, "ELSET");
            if (it == model.elsets.end())
                continue;
        }
        for (auto const x : it->second)
            positions.push_back(x - 1);
        return positions;
    }
    return {};
}

std::set<std::uint64_t> collectSurfaceNodes(InpModel const& model, CombinedMesh const& combined,
                                            OffsetMap const& element_offsets,
                                            std::string const& name)
{
    std::set<std::uint64_t> nodes;
    auto const dot = name.find('.');
    bool const has_prefix = dot != std::string::npos;
    std::string const prefix = has_prefix ? name.substr(0, dot) : std::string{};
    std::string const short_name = has_prefix ? name.substr(dot + 1) : name;

    auto surface = model.surfaces.find(name);
    if (surface == model.surfaces.end())
        surface = model.surfaces.find(short_name);
    if (surface == model.surfaces.end())
        surface = NameLookup::findNamed(model.surfaces, name, "surface");
    if (surface == model.surfaces.end())
        surface = NameLookup::findNamed(model.surfaces, short_name, "surface");
    if (surface == model.surfaces.end())
    {
        ZEB_WARN("Tie surface '{:s}' not found", name);
        return nodes;
    }
    if (surface->second.node_based)
    {
        ZEB_WARN("Tie surface '{:s}' is a surface of nodes (TYPE=NODE); its tie is not merged",
                 name);
        return nodes;
    }

    for (auto const& face : surface->second.faces)
    {
        // Face labels read as for surface meshes: S<n> or P<n>, n from 1.
        int const f = parseFaceIdentifier(face.face);
        if (f < 0)
            continue;
        auto positions = resolveTieElementSet(model, combined, element_offsets, face.elset);
        if (positions.empty() && has_prefix)
        {
            positions =
                resolveTieElementSet(model, combined, element_offsets, prefix + "." + face.elset);
        }
        for (auto const position : positions)
        {
            if (position >= combined.elements.size())
                continue;
            auto const element = combined.elements[position];
            auto const* type = findAbaqusElementType(element.type);
            if (!type)
                continue;
            auto const kind = elementKind(*type, element.nodes.size());
            for (unsigned const local : abaqusFaceNodes(kind, f))
            {
                if (local < element.nodes.size())
                    nodes.insert(element.nodes[local]);
            }
        }
    }
    return nodes;
}

namespace
{
/// Whether `number` is a 1-based position in `nodes` of a node whose
/// coordinates are finite.
bool isUsable(std::vector<InpNode> const& nodes, std::uint64_t number)
{
    return number >= 1 && number <= nodes.size() && isFinite(nodes[number - 1]);
}

/// The edge of the grid's cells: (slightly more than) twice the tolerance,
/// so that along each axis a master closer than the tolerance lies in the
/// slave's cell or in the one neighbour on the side of the cell's middle
/// the slave is on, and 8 cells hold every candidate. Cells are made larger
/// where needed to keep every coordinate / cell-size quotient below 1e8:
/// the cell indices cannot overflow, and the margin covers the quotients'
/// rounding. (With the tolerance of a tie the quotients stay below 500.)
double tieCellSize(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
                   std::set<std::uint64_t> const& masters, double tolerance)
{
    double largest = 0.0;
    for (auto const* surface : {&slaves, &masters})
    {
        for (auto const number : *surface)
        {
            if (!isUsable(nodes, number))
                continue;
            auto const& n = nodes[number - 1];
            largest = std::max({largest, std::abs(n.x), std::abs(n.y), std::abs(n.z)});
        }
    }
    return std::max(2.0 * tolerance * (1.0 + 1e-6), largest / 1e8);
}

/// The usable masters in a grid of cells of a given size, for the look-up
/// of the nearest master of a slave.
class MasterGrid
{
public:
    MasterGrid(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& masters,
               double cell)
        : nodes_(nodes), cell_(cell)
    {
        // Masters sorted by cell; each cell is a range of that array.
        entries_.reserve(masters.size());
        for (auto const t : masters)
        {
            if (isUsable(nodes, t))
                entries_.push_back({keyOf(scaled(nodes[t - 1])), t});
        }
        std::sort(entries_.begin(), entries_.end(),
                  [](Entry const& a, Entry const& b)
                  {
                      return std::tie(a.key.i, a.key.j, a.key.k, a.number) <
                             std::tie(b.key.i, b.key.j, b.key.k, b.number);
                  });
        cells_.reserve(entries_.size());
        for (std::size_t begin = 0; begin < entries_.size();)
        {
            std::size_t end = begin + 1;
            while (end < entries_.size() && entries_[end].key == entries_[begin].key)
                ++end;
            cells_.emplace(entries_[begin].key, std::make_pair(begin, end));
            begin = end;
        }
    }

    /// The nearest master of the usable slave `s` strictly closer than
    /// `tolerance`, 0 for none; adds the masters it looks at to
    /// `candidates`, and gives none once they exceed `budget`.
    std::optional<std::uint64_t> nearest(std::uint64_t s, double tolerance, std::uint64_t budget,
                                         std::uint64_t& candidates) const
    {
        auto const& slave = nodes_[s - 1];
        std::uint64_t best = 0;
        double best_distance = 0.0;
        auto const scaled_slave = scaled(slave);
        auto const c = keyOf(scaled_slave);
        std::int64_t side[3];
        for (int a = 0; a < 3; ++a)
        {
            double const f = scaled_slave.q[a] - std::floor(scaled_slave.q[a]);
            side[a] = f < 0.5 ? -1 : 1;
        }
        for (std::int64_t di : {std::int64_t{0}, side[0]})
            for (std::int64_t dj : {std::int64_t{0}, side[1]})
                for (std::int64_t dk : {std::int64_t{0}, side[2]})
                {
                    auto const found = cells_.find({c.i + di, c.j + dj, c.k + dk});
                    if (found == cells_.end())
                        continue;
                    auto const [first, last] = found->second;
                    candidates += last - first;
                    if (candidates > budget)
                        return std::nullopt;
                    for (auto e = first; e < last; ++e)
                    {
                        auto const t = entries_[e].number;
                        if (t != s)
                            consider(slave, nodes_, t, tolerance, best, best_distance);
                    }
                }
        return best;
    }

private:
    /// A point in units of the cell size.
    struct Scaled
    {
        double q[3];
    };
    struct Entry
    {
        CellKey key;
        std::uint64_t number;
    };

    Scaled scaled(InpNode const& n) const
    {
        return Scaled{{n.x / cell_, n.y / cell_, n.z / cell_}};
    }

    static CellKey keyOf(Scaled const& s)
    {
        return CellKey{static_cast<std::int64_t>(std::floor(s.q[0])),
                       static_cast<std::int64_t>(std::floor(s.q[1])),
                       static_cast<std::int64_t>(std::floor(s.q[2]))};
    }

    std::vector<InpNode> const& nodes_;
    double const cell_;
    std::vector<Entry> entries_;
    std::unordered_map<CellKey, std::pair<std::size_t, std::size_t>, CellKeyHash> cells_;
};
} // namespace

std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>>
pairTiedNodes(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
              std::set<std::uint64_t> const& masters, double tolerance)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    // Nothing is strictly closer than a tolerance of 0 (or NaN).
    if (!(tolerance > 0.0))
        return pairs;
    if (!std::isfinite(tolerance))
        return std::nullopt;

    MasterGrid const grid(nodes, masters, tieCellSize(nodes, slaves, masters, tolerance));

    // Work bound: on average 256 candidate masters per slave, and up to
    // 2^20 candidates in all for small surfaces. An ordinary tie, whose
    // tolerance is well below the spacing of its nodes, sees a handful.
    std::uint64_t const budget = 256 * static_cast<std::uint64_t>(slaves.size()) + (1u << 20);
    std::uint64_t candidates = 0;
    for (auto const s : slaves)
    {
        if (!isUsable(nodes, s))
            continue;
        auto const best = grid.nearest(s, tolerance, budget, candidates);
        if (!best)
            return std::nullopt;
        if (*best != 0)
            pairs.emplace_back(s, *best);
    }
    return pairs;
}

namespace
{
/// The merged pairs of one tie (slave number -> master number); nothing,
/// with a warning naming the tie, when it is not applied.
std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>>
tiedPairs(InpModel const& model, CombinedMesh const& combined, OffsetMap const& element_offsets,
          InpTie const& tie)
{
    if (tie.cyclic)
    {
        ZEB_WARN("Tie '{:s}' is not applied: it ties cyclic symmetry sides, which meet only "
                 "after a rotation or a shift",
                 tie.name);
        return std::nullopt;
    }
    ZEB_INFO("Processing Tie constraint: {:s}", tie.name);
    auto const slaves = collectSurfaceNodes(model, combined, element_offsets, tie.slave);
    auto const masters = collectSurfaceNodes(model, combined, element_offsets, tie.master);
    ZEB_INFO("  Slave surface '{:s}': {:d} nodes", tie.slave, slaves.size());
    ZEB_INFO("  Master surface '{:s}': {:d} nodes", tie.master, masters.size());

    double const tolerance = tieTolerance(combined.nodes, slaves, masters);
    std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>> pairs;
    auto problem = unusableTieTolerance(combined.nodes, slaves, masters, tolerance);
    if (problem.empty())
    {
        pairs = pairTiedNodes(combined.nodes, slaves, masters, tolerance);
        if (!pairs)
            problem = "is far coarser than the spacing of the surface nodes";
    }
    if (!pairs)
    {
        ZEB_WARN("Tie '{:s}' not applied: its tolerance {:.2e} {:s}", tie.name, tolerance, problem);
        return std::nullopt;
    }
    ZEB_INFO("  Merged {:d} node pairs (tolerance={:.2e})", pairs->size(), tolerance);
    return pairs;
}

/// Every merged slave replaced by its master in the element node lists; the
/// slave nodes leave the node list.
void replaceMergedNodes(std::map<std::uint64_t, std::uint64_t> const& merge_map,
                        CombinedMesh& combined)
{
    // Merge map keys are node numbers 1..node count, so a table indexed by
    // number replaces the map look-ups.
    std::size_t const node_count = combined.nodes.size();
    std::vector<std::uint64_t> replacement(node_count + 1, 0);
    for (auto const& [slave, master] : merge_map)
        replacement[slave] = master;
    auto const replaced = [&replacement, node_count](std::uint64_t number)
    {
        return number >= 1 && number <= node_count && replacement[number] != 0 ? replacement[number]
                                                                               : number;
    };

    for (auto& number : combined.elements.allNodes())
        number = replaced(number);

    std::erase_if(combined.nodes, [&replaced](InpNode const& n) { return replaced(n.id) != n.id; });
    ZEB_INFO("After Tie merging: {:d} nodes ({:d} removed)", combined.nodes.size(),
             merge_map.size());
}

/// Drops the elements that list a node twice once their tied nodes are
/// merged, with their material ids and missing labels.
void removeDegenerateElements(CombinedMesh& combined)
{
    std::size_t const before = combined.elements.size();
    combined.elements.keepIf(
        [&combined](std::size_t const i, std::size_t const kept)
        {
            auto const nodes = combined.elements[i].nodes;
            bool degenerate = false;
            for (std::size_t a = 0; a < nodes.size() && !degenerate; ++a)
                for (std::size_t b = a + 1; b < nodes.size() && !degenerate; ++b)
                    degenerate = nodes[a] == nodes[b];
            if (degenerate)
                return false;
            if (kept != i)
            {
                if (i < combined.material_ids.size())
                    combined.material_ids[kept] = combined.material_ids[i];
                if (i < combined.missing_node_labels.size())
                    combined.missing_node_labels[kept] = combined.missing_node_labels[i];
            }
            return true;
        });
    std::size_t const kept = combined.elements.size();
    std::size_t const removed = before - kept;
    if (combined.material_ids.size() > kept)
        combined.material_ids.resize(kept);
    if (combined.missing_node_labels.size() > kept)
        combined.missing_node_labels.resize(kept);
    if (removed > 0)
        ZEB_WARN("Removed {:d} degenerate elements after Tie merging", removed);
}
} // namespace

std::map<std::uint64_t, std::uint64_t> mergeTiedNodes(InpModel const& model, CombinedMesh& combined)
{
    auto const element_offsets = buildElementOffsetMap(model);
    std::map<std::uint64_t, std::uint64_t> merge_map;
    for (auto const& tie : model.ties)
    {
        auto const pairs = tiedPairs(model, combined, element_offsets, tie);
        if (!pairs)
            continue;
        for (auto const& [s, t] : *pairs)
            merge_map[s] = t;
    }
    if (merge_map.empty())
        return merge_map;

    merge_map = followMergeChains(merge_map);
    replaceMergedNodes(merge_map, combined);
    removeDegenerateElements(combined);
    return merge_map;
}
