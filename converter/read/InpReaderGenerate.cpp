// Mesh generation keywords: *ELGEN, *NCOPY, *NGEN and *NFILL. Labels and
// their arithmetic are unsigned 64-bit and wrap; nodes and elements are
// found by label through the scope's label index.
#include "BaseLib/Logging.h"
#include "converter/model/InpFields.h"
#include "converter/read/InpReaderState.h"
#include "geometry/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace InpReaderDetail
{
using InpFields::toFiniteReal;
using InpFields::toLabel;

namespace
{
using Vec3 = MathLib::Vector3;
using namespace MathLib::VectorOperators;
using MathLib::cross;
using MathLib::dot;
using MathLib::norm;
using MathLib::rotate;

constexpr double tiny = 1e-15;

Vec3 position(InpNode const& node)
{
    return {node.x, node.y, node.z};
}

InpNode makeNode(std::uint64_t label, Vec3 const& p)
{
    return InpNode{label, p[0], p[1], p[2]};
}

/// The number of labels start + increment, start + 2 increment, ... below
/// end, worked out at once rather than counted. False when the first label
/// at or past end would wrap past 2^64 - 1 and start again below end: such
/// a line (an increment near 2^64) is refused rather than followed around.
/// An increment of 0 is refused before, when start < end.
bool ngenLabelCount(std::uint64_t start, std::uint64_t end, std::uint64_t increment,
                    std::uint64_t& count)
{
    count = 0;
    if (increment == 0)
    {
        return true;
    }
    if (start < end)
    {
        count = (end - start - 1) / increment;
    }
    // The label after the last one counted: when it does not wrap, it is at
    // or past end and the loop stops there.
    std::uint64_t step = 0;
    std::uint64_t next = 0;
    return !__builtin_mul_overflow(count + 1, increment, &step) &&
           !__builtin_add_overflow(start, step, &next);
}

/// a * b, or false when it does not fit in 64 bits.
bool multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& product)
{
    return !__builtin_mul_overflow(a, b, &product);
}
} // namespace

// *Elgen, elset=Row
void keywordElgen(ReaderState& state, InpKeyword const& keyword)
{
    state.elgen_elset = keyword.value("ELSET");
    state.mode = InpDataMode::Elgen;
}

// 1, 3, 1, 1, 2, 10, 10
// seed, count in a row, node and element increments in a row, count of rows,
// node and element increments between rows, the same for layers
void dataElgen(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.empty())
    {
        return;
    }
    std::uint64_t const seed_label = toLabel(fields[0]);
    std::size_t const seed_position = state.elementIndex().first(seed_label);
    if (seed_position == LabelIndex::npos)
    {
        ZEB_WARN("ELGEN: seed element {:d} not found", seed_label);
        return;
    }
    // k1, node and element increment in a row; k2, ... between rows; k3, ... layers
    std::array<std::uint64_t, 9> p = {1, 0, 1, 1, 0, 1, 1, 0, 1};
    for (std::size_t i = 0; i < p.size() && i + 1 < fields.size(); ++i)
    {
        p[i] = toLabel(fields[i + 1]);
    }
    std::uint64_t const k1 = p[0];
    std::uint64_t const k2 = p[3];
    std::uint64_t const k3 = p[6];
    std::uint64_t count = 0;
    std::uint64_t rows = 0;
    if (!multiply(k1, k2, rows) || !multiply(rows, k3, count))
    {
        state.refuseLine("ELGEN element count overflows");
        return;
    }
    // Every copy weighs as an element of the seed's node count and type
    // name against the budget.
    InpElement const seed = (*state.scope.elements)[seed_position].copy();
    if (count == 0 ||
        !state.admitGenerated(count, generatedElementWeight(seed.nodes.size(), seed.type.size())))
    {
        return;
    }
    std::vector<std::uint64_t> nodes(seed.nodes.size());
    std::vector<std::uint64_t>* const set =
        state.elgen_elset.empty() ? nullptr : &(*state.scope.elsets)[state.elgen_elset];
    for (std::uint64_t l = 0; l < k3; ++l)
    {
        for (std::uint64_t r = 0; r < k2; ++r)
        {
            for (std::uint64_t c = 0; c < k1; ++c)
            {
                if (c == 0 && r == 0 && l == 0)
                {
                    if (set)
                    {
                        set->push_back(seed.id);
                    }
                    continue;
                }
                std::uint64_t const id = seed.id + c * p[2] + r * p[5] + l * p[8];
                std::uint64_t const node_shift = c * p[1] + r * p[4] + l * p[7];
                for (std::size_t k = 0; k < nodes.size(); ++k)
                {
                    nodes[k] = seed.nodes[k] + node_shift;
                }
                if (set)
                {
                    set->push_back(id);
                }
                state.scope.elements->add(id, seed.type, nodes);
            }
        }
    }
}

// *Ncopy, old set=A, new set=B, change number=100, multiple=2
void keywordNcopy(ReaderState& state, InpKeyword const& keyword)
{
    state.ncopy_old_set =
        keyword.has("OLD SET") ? keyword.value("OLD SET") : keyword.value("OLDSET");
    state.ncopy_new_set =
        keyword.has("NEW SET") ? keyword.value("NEW SET") : keyword.value("NEWSET");
    state.ncopy_change_number =
        keyword.has("CHANGE NUMBER") ? toLabel(keyword.value("CHANGE NUMBER")) : 0;
    state.ncopy_multiple = keyword.has("MULTIPLE") ? toLabel(keyword.value("MULTIPLE")) : 1;
    state.ncopy_line_counter = 0;
    state.ncopy_angle = 0.0;
    state.mode = InpDataMode::Ncopy;
}

namespace
{
void makeNodeCopies(ReaderState& state)
{
    InpSetMap& nsets = *state.scope.nsets;
    auto const old_set = nsets.find(state.ncopy_old_set);
    if (old_set == nsets.end())
    {
        return;
    }
    std::vector<std::uint64_t> const old_labels = old_set->second;
    std::uint64_t count = 0;
    if (!multiply(state.ncopy_multiple, old_labels.size(), count))
    {
        state.refuseLine("NCOPY copy count overflows");
        return;
    }
    if (!state.admitGenerated(count, Generated::Nodes))
    {
        return;
    }

    Vec3 const a{state.ncopy_point_a[0], state.ncopy_point_a[1], state.ncopy_point_a[2]};
    Vec3 const b{state.ncopy_point_b[0], state.ncopy_point_b[1], state.ncopy_point_b[2]};
    Vec3 const shift{state.ncopy_shift[0], state.ncopy_shift[1], state.ncopy_shift[2]};
    Vec3 axis = b - a;
    bool const rotating = norm(axis) > tiny && std::abs(state.ncopy_angle) > tiny;
    if (rotating)
    {
        axis = axis / norm(axis);
    }

    std::vector<std::uint64_t> new_labels;
    std::vector<InpNode> copies;
    for (std::uint64_t i = 1; !old_labels.empty() && i <= state.ncopy_multiple; ++i)
    {
        double const theta = static_cast<double>(i) * state.ncopy_angle * std::numbers::pi / 180.0;
        Vec3 const offset = shift * static_cast<double>(i);
        // The index includes the copies made for the earlier i.
        LabelIndex const& index = state.nodeIndex();
        std::vector<InpNode> const& nodes = *state.scope.nodes;
        copies.clear();
        for (std::uint64_t const label : old_labels)
        {
            std::size_t const found = index.first(label);
            if (found == LabelIndex::npos)
            {
                continue;
            }
            Vec3 const p = position(nodes[found]);
            Vec3 const moved = rotating ? a + rotate(p - a, axis, theta) + offset : p + offset;
            copies.push_back(makeNode(label + i * state.ncopy_change_number, moved));
        }
        for (InpNode const& node : copies)
        {
            state.scope.nodes->push_back(node);
            new_labels.push_back(node.id);
        }
    }
    if (!state.ncopy_new_set.empty())
    {
        nsets[state.ncopy_new_set] = std::move(new_labels);
    }
}
} // namespace

// 0., 0., 1.                  (first line: shift per copy)
// 0., 0., 0., 0., 0., 1., 90. (second line: axis point a, point b, angle)
// The copies are made when the second line is read.
void dataNcopy(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (state.ncopy_line_counter == 0)
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            state.ncopy_shift[i] = i < fields.size() ? toFiniteReal(fields[i]) : 0.0;
        }
        state.ncopy_line_counter = 1;
        return;
    }
    if (state.ncopy_line_counter == 1)
    {
        if (fields.size() >= 7)
        {
            for (std::size_t i = 0; i < 3; ++i)
            {
                state.ncopy_point_a[i] = toFiniteReal(fields[i]);
            }
            for (std::size_t i = 0; i < 3; ++i)
            {
                state.ncopy_point_b[i] = toFiniteReal(fields[3 + i]);
            }
            state.ncopy_angle = toFiniteReal(fields[6]);
        }
        state.ncopy_line_counter = 2;
        makeNodeCopies(state);
        return;
    }
    ++state.ncopy_line_counter;
}

// *Ngen, nset=Edge, line=C
void keywordNgen(ReaderState& state, InpKeyword const& keyword)
{
    state.ngen_nset = keyword.value("NSET");
    state.ngen_line_type = InpFields::toUpper(keyword.value("LINE"));
    state.mode = InpDataMode::Ngen;
}

// 1, 11, 1
// 1, 5, 1, , 0., 0., 0.   (LINE=C: centre coordinates in fields 5 to 7)
void dataNgen(ReaderState& state, std::string_view line)
{
    auto const& fields = state.positional(line);
    if (fields.size() < 2)
    {
        return;
    }
    std::uint64_t const start = toLabel(fields[0]);
    std::uint64_t const end = toLabel(fields[1]);
    std::uint64_t const increment =
        fields.size() > 2 && !fields[2].empty() ? toLabel(fields[2]) : 1;
    bool const circle_type = state.ngen_line_type == "C";
    Vec3 centre{0.0, 0.0, 0.0};
    if (circle_type && fields.size() >= 7)
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            centre[i] = fields[4 + i].empty() ? 0.0 : toFiniteReal(fields[4 + i]);
        }
    }

    // As a scan in list order that stops once both labels were seen, where a
    // label seen again before the stop replaces its earlier position.
    LabelIndex const& index = state.nodeIndex();
    std::size_t const first_start = index.first(start);
    std::size_t const first_end = index.first(end);
    if (first_start == LabelIndex::npos || first_end == LabelIndex::npos)
    {
        ZEB_WARN("NGEN: endpoint nodes {:d} and/or {:d} not found", start, end);
        return;
    }
    std::size_t const stop = std::max(first_start, first_end);
    Vec3 const p1 = position((*state.scope.nodes)[index.lastNotAfter(start, stop)]);
    Vec3 const p2 = position((*state.scope.nodes)[index.lastNotAfter(end, stop)]);

    if (increment == 0 && start < end)
    {
        state.refuseLine("NGEN with increment 0 never ends");
        return;
    }
    std::uint64_t count = 0;
    if (!ngenLabelCount(start, end, increment, count))
    {
        state.refuseLine("NGEN labels wrap past the largest label");
        return;
    }
    if (!state.admitGenerated(count, Generated::Nodes))
    {
        return;
    }

    std::vector<std::uint64_t>* const set =
        state.ngen_nset.empty() ? nullptr : &(*state.scope.nsets)[state.ngen_nset];
    if (set)
    {
        set->push_back(start);
    }

    Vec3 const d1 = p1 - centre;
    Vec3 const d2 = p2 - centre;
    double const r1 = norm(d1);
    double const r2 = norm(d2);
    bool circular = circle_type && r1 > tiny && r2 > tiny;
    double theta = 0.0;
    Vec3 axis{0.0, 0.0, 0.0};
    if (circular)
    {
        theta = std::acos(std::clamp(dot(d1, d2) / (r1 * r2), -1.0, 1.0));
        axis = cross(d1, d2);
        double const axis_length = norm(axis);
        if (axis_length > tiny)
        {
            axis = axis / axis_length;
        }
        else
        {
            circular = false;
        }
    }

    double const span = static_cast<double>(end) - static_cast<double>(start);
    std::uint64_t label = start + increment;
    for (std::uint64_t i = 0; i < count; ++i, label += increment)
    {
        double const t = (static_cast<double>(label) - static_cast<double>(start)) / span;
        Vec3 p = p1 + (p2 - p1) * t;
        if (circular)
        {
            Vec3 const u = rotate(d1, axis, theta * t);
            double const u_length = norm(u);
            if (u_length > tiny)
            {
                p = centre + (u / u_length) * (r1 + (r2 - r1) * t);
            }
        }
        state.scope.nodes->push_back(makeNode(label, p));
        if (set)
        {
            set->push_back(label);
        }
    }
    if (set)
    {
        set->push_back(end);
    }
}

// *Nfill, nset=Fill
void keywordNfill(ReaderState& state, InpKeyword const& keyword)
{
    state.nfill_nset = keyword.value("NSET");
    state.mode = InpDataMode::Nfill;
}

// Bottom, Top, 4, 10   (first set, second set, intervals, label increment)
void dataNfill(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 4)
    {
        return;
    }
    std::string const first_name(fields[0]);
    std::string const second_name(fields[1]);
    std::uint64_t const intervals = toLabel(fields[2]);
    std::uint64_t const increment = toLabel(fields[3]);

    InpSetMap& nsets = *state.scope.nsets;
    auto const first_set = nsets.find(first_name);
    auto const second_set = nsets.find(second_name);
    if (first_set == nsets.end() || second_set == nsets.end())
    {
        ZEB_WARN("NFILL: nset '{:s}' or '{:s}' not found", first_name, second_name);
        return;
    }
    std::vector<std::uint64_t> first = first_set->second;
    std::vector<std::uint64_t> second = second_set->second;
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    if (first.size() != second.size())
    {
        ZEB_WARN("NFILL: nsets have different sizes ({:d} vs {:d})", first.size(), second.size());
        return;
    }
    std::uint64_t count = 0;
    if (intervals > 1 && !multiply(intervals - 1, first.size(), count))
    {
        state.refuseLine("NFILL node count overflows");
        return;
    }
    if (!state.admitGenerated(count, Generated::Nodes))
    {
        return;
    }

    // Looked up before anything is added; a later record of a label wins.
    LabelIndex const& index = state.nodeIndex();
    std::vector<InpNode> const& nodes = *state.scope.nodes;
    std::vector<std::size_t> first_positions(first.size());
    std::vector<std::size_t> second_positions(second.size());
    for (std::size_t j = 0; j < first.size(); ++j)
    {
        first_positions[j] = index.last(first[j]);
        second_positions[j] = index.last(second[j]);
    }

    std::vector<std::uint64_t>* const set =
        state.nfill_nset.empty() ? nullptr : &nsets[state.nfill_nset];
    if (set)
    {
        set->insert(set->end(), first.begin(), first.end());
    }
    for (std::uint64_t i = 1; !first.empty() && i < intervals; ++i)
    {
        for (std::size_t j = 0; j < first.size(); ++j)
        {
            if (first_positions[j] == LabelIndex::npos || second_positions[j] == LabelIndex::npos)
            {
                continue;
            }
            Vec3 const pa = position(nodes[first_positions[j]]);
            Vec3 const pb = position(nodes[second_positions[j]]);
            Vec3 const p = pa + (pb - pa) * static_cast<double>(i) / static_cast<double>(intervals);
            std::uint64_t const label = first[j] + i * increment;
            state.scope.nodes->push_back(makeNode(label, p));
            if (set)
            {
                set->push_back(label);
            }
        }
    }
    if (set)
    {
        set->insert(set->end(), second.begin(), second.end());
    }
}
} // namespace InpReaderDetail
