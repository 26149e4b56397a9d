// Keywords the reader does not read: each is counted where it is met and
// reported once the deck is read, so that nothing a deck says is dropped
// without a word.
#include "BaseLib/Logging.h"
#include "converter/read/InpReaderState.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace InpReaderDetail
{
namespace
{
/// Requests for results and restart data: they do not change the model.
constexpr std::array<std::string_view, 20> output_requests = {
    "NODE PRINT",   "EL PRINT",      "NODE FILE",     "EL FILE",        "CONTACT PRINT",
    "CONTACT FILE", "OUTPUT",        "NODE OUTPUT",   "ELEMENT OUTPUT", "CONTACT OUTPUT",
    "PREPRINT",     "RESTART",       "MONITOR",       "FILE FORMAT",    "ENERGY PRINT",
    "ENERGY FILE",  "ENERGY OUTPUT", "SECTION PRINT", "SECTION FILE",   "DIAGNOSTICS",
};

/// Analysis procedures other than the four the converter reads.
constexpr std::array<std::string_view, 24> other_procedures = {
    "FREQUENCY",
    "DYNAMIC",
    "DYNAMIC TEMPERATURE-DISPLACEMENT",
    "BUCKLE",
    "VISCO",
    "MODAL DYNAMIC",
    "STEADY STATE DYNAMICS",
    "COUPLED THERMAL-ELECTRICAL",
    "COUPLED THERMAL-ELECTRICAL-STRUCTURAL",
    "COUPLED TEMPERATURE-DISPLACEMENT-ELECTRICAL",
    "GEOSTATIC",
    "MASS DIFFUSION",
    "RANDOM RESPONSE",
    "RESPONSE SPECTRUM",
    "COMPLEX FREQUENCY",
    "SUBSTRUCTURE GENERATE",
    "ANNEAL",
    "ELECTROMAGNETIC",
    "DIRECT CYCLIC",
    "MATRIX GENERATE",
    "UNCOUPLED TEMPERATURE-DISPLACEMENT",
    "GREEN",
    "SENSITIVITY",
    "ELECTROMAGNETICS",
};

template <std::size_t N>
bool isOneOf(std::array<std::string_view, N> const& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void count(std::vector<InpSkippedKeyword>& list,
           std::unordered_map<std::string, std::size_t>& positions, std::string const& name,
           std::string const& location)
{
    auto const [it, inserted] = positions.try_emplace(name, list.size());
    if (!inserted)
    {
        ++list[it->second].count;
        return;
    }
    list.push_back({name, 1, location});
}

std::string lines(std::size_t count)
{
    return count == 1 ? "1 line" : std::to_string(count) + " lines";
}
} // namespace

void noteSkippedKeyword(ReaderState& state, InpKeyword const& keyword)
{
    if (keyword.name.empty())
    {
        return;
    }
    if (isOneOf(output_requests, keyword.name))
    {
        count(state.output_requests, state.output_request_positions, keyword.name,
              state.location());
        return;
    }
    if (state.in_step && isOneOf(other_procedures, keyword.name))
    {
        InpStep& step = state.model.steps.back();
        if (step.unconverted_procedure.empty())
        {
            step.unconverted_procedure = keyword.name;
        }
    }
    if (keyword.name == "TRANSFORM")
    {
        state.transforms.emplace_back(keyword.value("NSET"), state.location());
    }
    count(state.model.skipped_keywords, state.skipped_keyword_positions, keyword.name,
          state.location());
}

void reportSkippedKeywords(ReaderState const& state)
{
    for (auto const& keyword : state.model.skipped_keywords)
    {
        if (keyword.name == "TRANSFORM")
        {
            for (auto const& [nset, location] : state.transforms)
            {
                ZEB_WARN("*TRANSFORM of node set '{:s}' ({:s}) is not converted: conditions on "
                         "those nodes are written in global axes",
                         nset, location);
            }
            continue;
        }
        // The closing report names every keyword: the console may cap these.
        ZEB_WARN_CAPPED("*{:s} ({:s}, first at {:s}) is not converted", keyword.name,
                        lines(keyword.count), keyword.first_location);
    }
    if (!state.output_requests.empty())
    {
        std::string list;
        for (auto const& request : state.output_requests)
        {
            list += fmt::format("{:s}*{:s} ({:d})", list.empty() ? "" : ", ", request.name,
                                request.count);
        }
        ZEB_INFO("Output requests are not converted: {:s}", list);
    }
}
} // namespace InpReaderDetail
