// Keywords the reader does not read, and parameters of the keywords it reads
// that it does not honour: each is counted where it is met and reported once
// the deck is read, so that nothing a deck says is dropped without a word.
#include "BaseLib/Logging.h"
#include "converter/model/InpFields.h"
#include "converter/read/InpReaderState.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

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

/// The parameters each keyword the reader reads honours. A parameter is
/// honoured when its name stands in the list; "NAME=VALUE" honours that
/// value only, and another value of that parameter is reported as
/// "NAME=VALUE". Every other parameter is reported. Names that carry no
/// meaning for the conversion (an assembly's name, a set's INTERNAL mark)
/// count as honoured; so do parameters whose handler reports what it does
/// with them (*BOUNDARY TYPE and USER leave the conditions out).
std::unordered_map<std::string_view, std::vector<std::string_view>> const& honouredParameters()
{
    static std::unordered_map<std::string_view, std::vector<std::string_view>> const table = {
        {"INCLUDE", {"INPUT"}},
        {"PART", {"NAME"}},
        {"END PART", {}},
        {"ASSEMBLY", {"NAME"}},
        {"END ASSEMBLY", {}},
        {"INSTANCE", {"NAME", "PART"}},
        {"END INSTANCE", {}},
        {"STEP", {"NAME", "NLGEOM"}},
        {"END STEP", {}},
        {"HEADING", {}},
        {"NODE", {"NSET", "INPUT"}},
        {"ELEMENT", {"TYPE", "ELSET", "INPUT"}},
        {"NSET", {"NSET", "ELSET", "GENERATE", "GEN", "INSTANCE", "INTERNAL", "INPUT"}},
        {"ELSET", {"ELSET", "GENERATE", "GEN", "INSTANCE", "INTERNAL", "INPUT"}},
        {"ELGEN", {"ELSET"}},
        {"NCOPY", {"OLD SET", "OLDSET", "NEW SET", "NEWSET", "CHANGE NUMBER", "MULTIPLE", "SHIFT"}},
        {"NGEN", {"NSET", "LINE"}},
        {"NFILL", {"NSET"}},
        {"MATERIAL", {"NAME"}},
        {"ELASTIC", {"TYPE=ISOTROPIC", "TYPE=ISO"}},
        {"DENSITY", {}},
        {"CONDUCTIVITY", {"TYPE=ISOTROPIC", "TYPE=ISO"}},
        {"SPECIFIC HEAT", {}},
        {"EXPANSION", {"TYPE=ISOTROPIC", "TYPE=ISO"}},
        {"PERMEABILITY", {"SPECIFIC", "TYPE=ISOTROPIC", "TYPE=ISO"}},
        {"SOLID SECTION", {"ELSET", "MATERIAL"}},
        {"BOUNDARY", {"AMPLITUDE", "OP", "TYPE", "USER"}},
        {"CLOAD", {"AMPLITUDE", "OP"}},
        {"DLOAD", {"AMPLITUDE", "OP"}},
        {"DSLOAD", {"AMPLITUDE", "OP"}},
        {"DSFLUX", {"AMPLITUDE", "OP"}},
        {"CFLUX", {"AMPLITUDE", "OP"}},
        {"DFLUX", {"AMPLITUDE", "OP"}},
        {"FILM", {}},
        {"SFILM", {}},
        {"AMPLITUDE", {"NAME", "INPUT"}},
        {"INITIAL CONDITIONS", {"TYPE=TEMPERATURE", "TYPE=RATIO"}},
        {"TEMPERATURE", {}},
        {"SURFACE", {"NAME", "TYPE"}},
        {"TIE",
         {"NAME", "ADJUST", "TYPE", "CYCLIC SYMMETRY", "MULTISTAGE", "FLUIDCYCLIC",
          "FLUIDPERIODIC"}},
        // The time loop steps at the fixed increment that DIRECT asks for.
        {"STATIC", {"DIRECT"}},
        {"COUPLED TEMPERATURE-DISPLACEMENT", {"STEADY STATE", "DIRECT"}},
        {"HEAT TRANSFER", {"STEADY STATE", "DIRECT"}},
        {"SOILS", {"CONSOLIDATION", "END"}},
    };
    return table;
}

/// What becomes of a parameter that is not honoured, where the bare words
/// "is not honoured" would not say enough.
struct ParameterOutcome
{
    std::string_view keyword;
    std::string_view parameter; ///< the name, without a value
    std::string_view outcome;
};
constexpr std::array<ParameterOutcome, 8> parameter_outcomes = {{
    {"ELASTIC", "TYPE",
     "is not honoured: the medium is isotropic; E and nu are written from the first two "
     "constants, which are not Young's modulus and Poisson's ratio"},
    {"EXPANSION", "TYPE",
     "is not honoured: the medium is isotropic; the expansion coefficient is written from the "
     "first constant"},
    {"CONDUCTIVITY", "TYPE",
     "is not honoured: the medium is isotropic; the conductivity is written from the first "
     "constant"},
    {"SOLID SECTION", "ORIENTATION",
     "is not honoured: the material axes are taken as the global axes"},
    {"STEP", "PERTURBATION",
     "is not honoured: the step's conditions are written as those of a general step, not as a "
     "perturbation about the state before it"},
    {"INITIAL CONDITIONS", "TYPE", "is not converted: these initial conditions are left out"},
    {"INITIAL CONDITIONS", "USER",
     "is not converted: the values come from a user subroutine; these initial conditions are "
     "left out"},
    {"TEMPERATURE", "USER",
     "is not converted: the temperatures come from a user subroutine and are left out"},
}};

std::string_view outcomeOf(std::string_view keyword, std::string_view parameter)
{
    std::string_view const name = parameter.substr(0, parameter.find('='));
    for (auto const& entry : parameter_outcomes)
    {
        if (entry.keyword == keyword && entry.parameter == name)
        {
            return entry.outcome;
        }
    }
    return "is not honoured";
}
} // namespace

void noteSkippedParameter(ReaderState& state, std::string const& keyword,
                          std::string const& parameter)
{
    auto& list = state.model.skipped_parameters;
    auto const [it, inserted] =
        state.skipped_parameter_positions.try_emplace(keyword + "|" + parameter, list.size());
    if (!inserted)
    {
        ++list[it->second].count;
        return;
    }
    list.push_back({"*" + keyword, parameter, 1, state.location()});
}

void noteSkippedParameters(ReaderState& state, InpKeyword const& keyword)
{
    auto const& table = honouredParameters();
    auto const entry = table.find(keyword.name);
    static std::vector<std::string_view> const none;
    auto const& honoured = entry == table.end() ? none : entry->second;
    for (auto const& [name, value] : keyword.parameters)
    {
        if (name.empty())
        {
            continue;
        }
        std::string const with_value = name + "=" + InpFields::toUpper(InpFields::trim(value));
        bool values_listed = false;
        bool is_honoured = false;
        for (std::string_view const listed : honoured)
        {
            is_honoured = is_honoured || listed == name || listed == with_value;
            values_listed = values_listed || listed.substr(0, name.size() + 1) == name + "=";
        }
        if (!is_honoured)
        {
            noteSkippedParameter(state, keyword.name, values_listed ? with_value : name);
        }
    }
}

void reportSkippedParameters(ReaderState const& state)
{
    for (auto const& parameter : state.model.skipped_parameters)
    {
        ZEB_WARN("{:s}, {:s} ({:s}, first at {:s}) {:s}", parameter.keyword, parameter.parameter,
                 lines(parameter.count), parameter.first_location,
                 outcomeOf(std::string_view(parameter.keyword).substr(1), parameter.parameter));
    }
}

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
