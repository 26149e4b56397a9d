// What the steps change: the project applies the conditions of every step
// from the start of one time loop, so a condition that a later step gives
// another value keeps its first one. Each such condition is named once.
#include "BaseLib/Logging.h"
#include "converter/model/InpFields.h"
#include "converter/read/InpReaderState.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace InpReaderDetail
{
using InpFields::toUpper;

namespace
{
/// Upper case with blanks and tabs trimmed.
std::string label(std::string_view text)
{
    std::size_t const begin = text.find_first_not_of(" \t");
    // A blank text must leave here: the npos start position would make substr throw
    // std::out_of_range. Past this check a non-blank character exists, so find_last_not_of below
    // always finds one.
    if (begin == std::string_view::npos)
    {
        return {};
    }
    return toUpper(text.substr(begin, text.find_last_not_of(" \t") - begin + 1));
}

// ChangeFinder compares these texts, not the numbers, so the same number under another amplitude
// counts as a change, while numbers that agree in the six significant digits of {:g} count as
// equal.
std::string valueText(double value, std::string const& amplitude)
{
    return amplitude.empty() ? fmt::format("{:g}", value)
                             : fmt::format("{:g} with amplitude {:s}", value, amplitude);
}

// Step 0 stands for conditions given outside the steps; real steps count from 1.
std::string stepName(std::size_t step)
{
    return step == 0 ? std::string("before the steps") : fmt::format("step {:d}", step);
}

/// The values one condition takes, in deck order.
struct ConditionValues
{
    std::string description;
    std::vector<std::pair<std::size_t, std::string>> values; ///< (step, value)
};

// Groups values by parameter name as add() is called, then report() compares each group with its
// first value. The order of the add() calls matters, because the first value of a key is the one
// reported as applied.
class ChangeFinder
{
public:
    /// `key` is the name of the condition's parameter, which every entry of
    /// the same condition shares.
    void add(std::string const& key, std::string description, std::size_t step, std::string value)
    {
        auto [it, inserted] = conditions_.try_emplace(key);
        if (inserted)
        {
            // The description comes from the first entry of a key; later entries add only their
            // values, even if their own description differs.
            it->second.description = std::move(description);
            order_.push_back(key);
        }
        auto& values = it->second.values;
        // Only an exact repeat within one step is dropped. The same value in a later step is kept,
        // so that 5, 7, 5 over three steps is listed in full.
        if (std::find(values.begin(), values.end(), std::pair{step, value}) == values.end())
        {
            values.emplace_back(step, std::move(value));
        }
    }

    void report(InpModel& model) const
    {
        for (auto const& key : order_)
        {
            auto const& condition = conditions_.at(key);
            // Never empty, since add() stores a value as soon as it creates a key; front() is
            // therefore valid below.
            auto const& values = condition.values;
            bool const changes =
                std::any_of(values.begin(), values.end(),
                            [&](auto const& v) { return v.second != values.front().second; });
            if (!changes)
            {
                continue;
            }
            // Becomes, for example, "5 (step 1), 7 (step 2)".
            std::string by_step;
            for (auto const& [step, value] : values)
            {
                by_step += fmt::format("{:s}{:s} ({:s})", by_step.empty() ? "" : ", ", value,
                                       stepName(step));
            }
            // One entry from another step than the first is enough to treat the whole group as a
            // change over the steps, recorded as one text. Only a group confined to a single step
            // goes on to the loop below.
            bool const between_steps =
                std::any_of(values.begin(), values.end(),
                            [&](auto const& v) { return v.first != values.front().first; });
            if (between_steps)
            {
                std::string text = fmt::format(
                    "{:s} takes the values {:s}; the project applies {:s} from the start "
                    "(parameter '{:s}')",
                    condition.description, by_step, values.front().second, key);
                ZEB_WARN("{:s}", text);
                model.conditions_changed.push_back(std::move(text));
                continue;
            }
            // Several values at once (node lines of one DOF share one
            // generated set): only the first reaches the project.
            ZEB_WARN("{:s} is given the values {:s}; the project applies {:s} (parameter '{:s}')",
                     condition.description, by_step, values.front().second, key);
            // Entry 0 is the applied one. All entries here share one step and add() drops repeats,
            // so each remaining value differs from it and gets its own record.
            for (std::size_t i = 1; i < values.size(); ++i)
            {
                model.conditions_left_out.push_back(
                    {fmt::format("{:s} = {:s} ({:s})", condition.description, values[i].second,
                                 stepName(values[i].first)),
                     fmt::format("the same condition is given {:s} first, which the project "
                                 "applies",
                                 values.front().second)});
            }
        }
    }

private:
    std::map<std::string, ConditionValues> conditions_;
    // Keys in order of first appearance, so messages follow the order of the add() calls and not
    // the map's alphabetical order.
    std::vector<std::string> order_;
};

void addBoundaries(ChangeFinder& finder, std::vector<InpBoundary> const& boundaries,
                   std::size_t step)
{
    for (auto const& bc : boundaries)
    {
        // A range starting at DOF 1 to 3 is cut off at 3; any other start counts for its first DOF
        // alone. So 1 to 6 gives 1, 2, 3, and 8 to 11 gives only 8. A range from 2 to 1 gives
        // nothing.
        std::int32_t const last =
            bc.first_dof >= 1 && bc.first_dof <= 3 ? std::min(bc.last_dof, 3) : bc.first_dof;
        for (std::int32_t k = bc.first_dof; k <= last; ++k)
        {
            if ((k < 1 || k > 3) && k != 8 && k != 11)
            {
                continue;
            }
            finder.add(fmt::format("bc_{:s}_dof{:d}", bc.nset, k),
                       fmt::format("*BOUNDARY on '{:s}', DOF {:d}", bc.nset, k), step,
                       valueText(bc.value, bc.amplitude));
        }
    }
}

// Both numbers go into one text, so a change in either counts as a change of the condition.
std::string filmValue(InpFilm const& film)
{
    return fmt::format("film coefficient {:g}, sink temperature {:g}", film.film_coefficient,
                       film.sink_temperature);
}
} // namespace

void reportConditionChanges(ReaderState& state)
{
    InpModel& model = state.model;
    if (model.steps.size() > 1)
    {
        ZEB_INFO("The deck has {:d} steps: the project applies the conditions of every step from "
                 "the start of one time loop",
                 model.steps.size());
    }
    ChangeFinder finder;
    // Must come before the steps, so that a value given outside them is the first of its key.
    addBoundaries(finder, model.boundaries, 0);
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        InpStep const& step = model.steps[s];
        std::size_t const n = s + 1;
        addBoundaries(finder, step.boundaries, n);
        for (auto const& film : step.sfilms)
        {
            finder.add("film_" + film.target, fmt::format("*SFILM on '{:s}'", film.target), n,
                       filmValue(film));
        }
        for (auto const& film : step.films)
        {
            // Normalised so that " f1" and "F1" name the same condition.
            std::string const face = label(film.face);
            finder.add(fmt::format("film_{:s}_{:s}", film.target, face),
                       fmt::format("*FILM {:s} on '{:s}'", face, film.target), n, filmValue(film));
        }
        for (auto const& load : step.cloads)
        {
            finder.add(fmt::format("cload_{:s}_dof{:d}", load.target, load.dof),
                       fmt::format("*CLOAD on '{:s}', DOF {:d}", load.target, load.dof), n,
                       valueText(load.magnitude, load.amplitude));
        }
        for (auto const& load : step.dloads)
        {
            std::string const type = label(load.load_type);
            // Only labels of P plus at least one more character are followed: "p3" passes as "P3",
            // a bare "P" does not.
            if (load.is_gravity || type.size() < 2 || type.front() != 'P')
            {
                continue;
            }
            finder.add(fmt::format("neumann_{:s}_{:s}", load.elset, type),
                       fmt::format("*DLOAD {:s} on '{:s}'", type, load.elset), n,
                       valueText(load.magnitude, load.amplitude));
        }
        for (auto const& flux : step.dfluxes)
        {
            std::string const type = label(flux.load_type);
            // BF and BFNU share one key per element set, so going from one to the other is
            // compared as the same condition. Other types each have their own key.
            bool const body = type == "BF" || type == "BFNU";
            finder.add(body ? "dflux_bf_" + flux.elset
                            : fmt::format("dflux_{:s}_{:s}", flux.elset, type),
                       fmt::format("*DFLUX {:s} on '{:s}'", type, flux.elset), n,
                       valueText(flux.magnitude, flux.amplitude));
        }
        for (auto const& load : step.dsloads)
        {
            finder.add(fmt::format("dsload_{:s}_{:s}", load.surface, load.label),
                       fmt::format("*DSLOAD {:s} on '{:s}'", load.label, load.surface), n,
                       valueText(load.magnitude, load.amplitude));
        }
        for (auto const& flux : step.dsfluxes)
        {
            // The key holds the surface alone, so entries with different labels on one surface are
            // compared with each other.
            finder.add("dsflux_" + flux.surface,
                       fmt::format("*DSFLUX {:s} on '{:s}'", flux.label, flux.surface), n,
                       valueText(flux.magnitude, flux.amplitude));
        }
        for (auto const& flux : step.cfluxes)
        {
            // Unlike *CLOAD, the DOF appears only in the description: fluxes on one target form a
            // single condition whatever their DOF.
            finder.add("cflux_" + flux.target,
                       fmt::format("*CFLUX on '{:s}', DOF {:d}", flux.target, flux.dof), n,
                       valueText(flux.magnitude, flux.amplitude));
        }
    }
    finder.report(model);
}
} // namespace InpReaderDetail
