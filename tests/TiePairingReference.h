#pragma once

// The plain definition of tie pairing, for comparison with the converter's
// grid: every slave against every master.

#include "converter/model/InpModel.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace tie_reference
{
/// (slave, master) for every slave number (ascending) that has a master
/// strictly closer than `tolerance`: the nearest one, the smallest number on
/// equal distances, never the slave itself. Numbers outside `nodes` and
/// nodes with a coordinate that is not finite are ignored.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>>
pairTiedNodes(std::vector<InpNode> const& nodes, std::set<std::uint64_t> const& slaves,
              std::set<std::uint64_t> const& masters, double tolerance)
{
    auto const usable = [&nodes](std::uint64_t number)
    {
        if (number < 1 || number > nodes.size())
            return false;
        auto const& n = nodes[number - 1];
        return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
    };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (auto const s : slaves)
    {
        if (!usable(s))
            continue;
        auto const& a = nodes[s - 1];
        std::uint64_t best = 0;
        double best_distance = 0.0;
        for (auto const t : masters) // ascending: a later master must be strictly closer
        {
            if (t == s || !usable(t))
                continue;
            auto const& b = nodes[t - 1];
            double const dx = a.x - b.x;
            double const dy = a.y - b.y;
            double const dz = a.z - b.z;
            double const d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d < tolerance && (best == 0 || d < best_distance))
            {
                best = t;
                best_distance = d;
            }
        }
        if (best != 0)
            pairs.emplace_back(s, best);
    }
    return pairs;
}
} // namespace tie_reference
