// Initial conditions, nodal temperatures, surfaces and tie constraints.
#include "BaseLib/Logging.h"
#include "converter/model/InpFields.h"
#include "converter/model/NameLookup.h"
#include "converter/read/InpReaderState.h"

#include <algorithm>

namespace InpReaderDetail
{
using InpFields::toFiniteReal;
using InpFields::toLabel;
using InpFields::toUpper;

// *Initial Conditions, type=temperature
void keywordInitialConditions(ReaderState& state, InpKeyword const& keyword)
{
    state.initial_condition_type = toUpper(keyword.value("TYPE"));
    state.mode = InpDataMode::InitialConditions;
}

// Set-1, 20.
// Soil, 0.8, 0., 0.6, 10.   (TYPE=RATIO: only the first ratio is kept)
void dataInitialConditions(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 2)
    {
        return;
    }
    InpInitialCondition condition{state.initial_condition_type, std::string(fields[0]),
                                  toFiniteReal(fields[1])};
    if (condition.type == "RATIO" && fields.size() >= 5)
    {
        ZEB_INFO("Parsed INITIAL CONDITIONS TYPE=RATIO for nset '{:s}' (stored first void "
                 "ratio={:g}, full data not used)",
                 condition.target, condition.value);
    }
    state.model.initial_conditions.push_back(std::move(condition));
}

// *Temperature
// *Temperature, user   (data lines ignored)
void keywordTemperature(ReaderState& state, InpKeyword const& keyword)
{
    state.mode = keyword.has("USER") ? InpDataMode::None : InpDataMode::Temperature;
}

// 1, 100.
// All, 20.   (every node of the set; the name as written first, then in any case)
void dataTemperature(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 2)
    {
        return;
    }
    double const temperature = toFiniteReal(fields[1]);
    std::string_view const target = fields[0];
    if (target[0] >= '0' && target[0] <= '9')
    {
        state.temperature_lines.push_back({nullptr, toLabel(target), temperature});
        return;
    }
    InpSetMap const& nsets = *state.scope.nsets;
    // The name as written, in upper case, then in any other case.
    auto it = nsets.find(std::string(target));
    if (it == nsets.end())
    {
        it = nsets.find(toUpper(target));
    }
    if (it == nsets.end())
    {
        it = NameLookup::findNamed(nsets, std::string(target), "NSET");
    }
    if (it == nsets.end())
    {
        ZEB_WARN("TEMPERATURE: node set '{:s}' not found", target);
        return;
    }
    // Until the lines are stored the set cannot change: only *TEMPERATURE
    // lines are read in between.
    std::vector<std::uint64_t> const* const set = &it->second;
    auto const [earlier, first] =
        state.temperature_line_of_set.try_emplace(set, state.temperature_lines.size());
    if (first)
    {
        if (!state.admitGenerated(set->size(), Generated::Temperatures))
        {
            state.temperature_line_of_set.erase(earlier);
            return;
        }
    }
    else
    {
        // Every node of the earlier line gets this line's value.
        state.temperature_lines[earlier->second].dropped = true;
        earlier->second = state.temperature_lines.size();
    }
    state.temperature_lines.push_back({set, 0, temperature});
}

void ReaderState::flushTemperatures()
{
    std::size_t count = temperatures.size();
    for (auto const& line : temperature_lines)
    {
        count += line.dropped ? 0 : line.set ? line.set->size() : 1;
    }
    if (count > temperatures.capacity())
    {
        temperatures.reserve(std::max(count, 2 * temperatures.capacity()));
    }
    for (auto const& line : temperature_lines)
    {
        if (line.dropped)
        {
            continue;
        }
        if (line.set == nullptr)
        {
            temperatures.emplace_back(line.label, line.value);
            continue;
        }
        for (std::uint64_t const label : *line.set)
        {
            temperatures.emplace_back(label, line.value);
        }
    }
    temperature_lines.clear();
    temperature_line_of_set.clear();
}

// *Surface, name=Top, type=element
// *Surface, name=Slave, type=node    (nodes, not element faces)
void keywordSurface(ReaderState& state, InpKeyword const& keyword)
{
    state.surface_name = keyword.value("NAME");
    InpSurface& surface = state.model.surfaces[state.surface_name];
    surface.faces.clear();
    surface.node_based = toUpper(keyword.value("TYPE")) == "NODE";
    state.mode = InpDataMode::Surface;
}

// Face-S2, S2
// 12, S4
void dataSurface(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 2 || state.model.surfaces[state.surface_name].node_based)
    {
        return;
    }
    state.model.surfaces[state.surface_name].faces.push_back(
        InpSurfaceFace{std::string(fields[0]), std::string(fields[1])});
}

// *Tie, name=T1, adjust=no
// *Tie, name=Cyc, cyclic symmetry   (never merged)
// Slave-Surf, Master-Surf
// The tie reads its one data line itself. When a keyword line comes first
// the tie keeps empty surface names and the keyword line is handed back
// untaken, so the main loop handles it like any other.
void keywordTie(ReaderState& state, InpKeyword const& keyword)
{
    InpTie tie;
    tie.name = keyword.value("NAME");
    tie.adjust = !keyword.has("ADJUST") || toUpper(keyword.value("ADJUST")) != "NO";
    tie.cyclic = toUpper(keyword.value("TYPE")) == "CYCLIC SYMMETRY" ||
                 keyword.has("CYCLIC SYMMETRY") || keyword.has("MULTISTAGE") ||
                 keyword.has("FLUIDCYCLIC") || keyword.has("FLUIDPERIODIC");
    state.model.ties.push_back(std::move(tie));
    state.mode = InpDataMode::None;

    while (auto const next = state.cursor.peek())
    {
        LineKind const kind = classify(next->text);
        if (kind == LineKind::Keyword)
        {
            return;
        }
        state.cursor.take(*next);
        if (kind == LineKind::Data)
        {
            state.current = *next;
            auto const& fields = state.compact(next->text);
            if (fields.size() >= 2)
            {
                state.model.ties.back().slave = std::string(fields[0]);
                state.model.ties.back().master = std::string(fields[1]);
            }
            return;
        }
    }
}
} // namespace InpReaderDetail
