// Steps, procedures, boundary conditions, amplitudes and loads.
#include "BaseLib/Logging.h"
#include "converter/model/InpFields.h"
#include "converter/read/InpReaderState.h"

#include <algorithm>
#include <string>

namespace InpReaderDetail
{
using InpFields::isNumericLabel;
using InpFields::toFiniteReal;
using InpFields::toInt;
using InpFields::toLabel;
using InpFields::toUpper;

namespace
{
// The four prefixes name the sets this reader makes up when a data line gives a bare node or
// element label instead of a set. The duplicate checks of the element loads also test for them, so
// the text used to build a name and the text used to recognise it must stay the same.
constexpr std::string_view auto_bc_prefix = "_auto_bc_dof";
constexpr std::string_view auto_dload_prefix = "_auto_dload_";
constexpr std::string_view auto_dflux_prefix = "_auto_dflux_";
constexpr std::string_view auto_film_prefix = "_auto_film_";

// Gives the step that load lines are added to, or null outside *Step and *End Step. back() needs a
// non-empty list, which holds because keywordStep raises in_step and appends a step in the same
// call. The pointer goes into a vector, so it must not be kept across another *Step.
InpStep* currentStep(ReaderState& state)
{
    return state.in_step ? &state.model.steps.back() : nullptr;
}

/// Upper case with blanks and tabs trimmed: the type words of load lines.
std::string typeWord(std::string_view field)
{
    std::size_t begin = field.find_first_not_of(" \t");
    // A field of blanks only gives an empty word. Past this check there is at least one other
    // character, so the search from the end cannot fail.
    if (begin == std::string_view::npos)
    {
        return {};
    }
    std::size_t const end = field.find_last_not_of(" \t");
    return toUpper(field.substr(begin, end - begin + 1));
}

// compare() clips the range to the length of the text, so a text shorter than the prefix simply
// compares unequal.
bool startsWith(std::string const& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

/// Adds a single element label to a generated set, each label once.
void addOnce(InpSetMap& sets, std::string const& name, std::uint64_t label)
{
    // operator[] creates the set on first use, so the first label given under a generated name
    // also brings the set into being.
    auto& labels = sets[name];
    if (std::find(labels.begin(), labels.end(), label) == labels.end())
    {
        labels.push_back(label);
    }
}

// A named boundary condition written out as single degrees of freedom, all held at zero. The range
// is first_dof to first_dof + dof_count - 1.
struct BoundaryKind
{
    std::string_view word;
    int dof_count; ///< records (d, d, 0.0) for d = first .. first + count - 1
    int first_dof;
};
// The words are in upper case because dataBoundary compares them with the result of typeWord.
// PINNED gives the DOFs 1, 2 and 3, while YSYMM gives DOF 2 alone.
constexpr BoundaryKind boundary_kinds[] = {
    {"ENCASTRE", 6, 1}, {"PINNED", 3, 1}, {"XSYMM", 1, 1}, {"YSYMM", 1, 2}, {"ZSYMM", 1, 3},
};

// The format g keeps six significant digits, so 1234567 is shown as 1.23457e+06. opNew compares
// these texts to merge equal conditions, so values that differ only beyond those digits are named
// as one.
std::string valueOf(double value, std::string const& amplitude)
{
    return amplitude.empty() ? fmt::format("{:g}", value)
                             : fmt::format("{:g} with amplitude {:s}", value, amplitude);
}

/// A condition as an OP=NEW warning names it: target, DOF or label, value.
std::string describe(InpBoundary const& bc)
{
    std::string const dofs = bc.last_dof != bc.first_dof
                                 ? fmt::format("DOF {:d} to {:d}", bc.first_dof, bc.last_dof)
                                 : fmt::format("DOF {:d}", bc.first_dof);
    return fmt::format("'{:s}' {:s} = {:s}", bc.nset, dofs, valueOf(bc.value, bc.amplitude));
}
std::string describe(InpCload const& load)
{
    return fmt::format("'{:s}' DOF {:d} = {:s}", load.target, load.dof,
                       valueOf(load.magnitude, load.amplitude));
}
std::string describe(InpCflux const& load)
{
    return fmt::format("'{:s}' DOF {:d} = {:s}", load.target, load.dof,
                       valueOf(load.magnitude, load.amplitude));
}
std::string describe(InpDload const& load)
{
    return fmt::format("'{:s}' {:s} = {:s}", load.elset, typeWord(load.load_type),
                       valueOf(load.magnitude, load.amplitude));
}
std::string describe(InpDflux const& load)
{
    return fmt::format("'{:s}' {:s} = {:s}", load.elset, typeWord(load.load_type),
                       valueOf(load.magnitude, load.amplitude));
}
std::string describe(InpSurfaceLoad const& load)
{
    return fmt::format("'{:s}' {:s} = {:s}", load.surface, load.label,
                       valueOf(load.magnitude, load.amplitude));
}

/// OP=NEW removes the conditions of this keyword given before the current
/// step. For *BOUNDARY (`outside_steps` given) they are removed, also those
/// outside the steps: a deck restates the constraints that stay. Loads are
/// kept: the project applies every step from the start, and removing them
/// would leave the earlier steps without their loads. Either way one warning
/// per step and keyword names them.
template <typename Record>
void opNew(ReaderState& state, InpKeyword const& keyword, std::vector<Record> InpStep::*list,
           std::vector<Record>* outside_steps = nullptr)
{
    // OP is compared without regard to case. Outside a step there is no current step to set the
    // earlier conditions against, so the parameter has no effect there.
    if (!state.in_step || toUpper(keyword.value("OP")) != "NEW")
    {
        return;
    }
    auto& applied = state.op_new_applied;
    // The first OP=NEW of a keyword in a step does the whole job. A step with three *CLOAD, OP=NEW
    // blocks would otherwise name the same earlier loads three times. keywordStep empties this
    // list, so the next step starts afresh.
    if (std::find(applied.begin(), applied.end(), keyword.name) != applied.end())
    {
        return;
    }
    applied.push_back(keyword.name);
    // The optional list doubles as the switch: only keywordBoundary passes it, so only boundary
    // conditions are erased, while for loads the function just reports.
    bool const remove = outside_steps != nullptr;
    // Each earlier condition once, with the steps that give it.
    std::vector<std::pair<std::string, std::string>> earlier; // condition, steps
    std::size_t count = 0;
    // Gathers the records of one list under their place of origin. The texts must be taken before
    // the list is cleared, since the warning is built from them afterwards.
    auto take = [&](std::vector<Record>& records, std::string const& where)
    {
        for (auto const& record : records)
        {
            std::string const text = describe(record);
            auto const it = std::find_if(earlier.begin(), earlier.end(),
                                         [&](auto const& e) { return e.first == text; });
            // A condition already seen gains the further place, so the same load in steps 1 and 2
            // reads "(step 1, step 2)". The substring test keeps two equal records of one step
            // from naming it twice. It relies on the steps being visited in rising order: "step 1"
            // is entered before "step 10" could be there to match it.
            if (it == earlier.end())
                earlier.emplace_back(text, where);
            else if (it->second.find(where) == std::string::npos)
                it->second += ", " + where;
        }
        // Counts the records, repeats included. It only serves to tell whether there was anything
        // earlier at all.
        count += records.size();
        if (remove)
        {
            records.clear();
        }
    };
    if (outside_steps != nullptr)
    {
        take(*outside_steps, "before the steps");
    }
    auto& steps = state.model.steps;
    // The bound leaves out the last step, which is the current one, so conditions already read in
    // it survive. In step 3 the loop visits the indices 0 and 1, named as step 1 and step 2.
    for (std::size_t s = 0; s + 1 < steps.size(); ++s)
    {
        take(steps[s].*list, fmt::format("step {:d}", s + 1));
    }
    // With nothing given earlier, OP=NEW changes nothing, so neither a warning nor an entry in the
    // model is made.
    if (count == 0)
    {
        return;
    }
    // Limits the length of the warning on large decks. With 13 distinct conditions, ten are
    // spelled out and " and 3 more" follows.
    constexpr std::size_t named = 10;
    std::string names;
    for (std::size_t i = 0; i < earlier.size() && i < named; ++i)
    {
        names += fmt::format("{:s}{:s} ({:s})", names.empty() ? "" : ", ", earlier[i].first,
                             earlier[i].second);
    }
    if (earlier.size() > named)
    {
        names += fmt::format(" and {:d} more", earlier.size() - named);
    }
    std::string const what =
        remove ? fmt::format("the project leaves them out and applies the *{:s} conditions from "
                             "step {:d} on from the start",
                             keyword.name, steps.size())
               : std::string("the project keeps them: it applies the loads of every step from "
                             "the start");
    std::string text = fmt::format("*{:s}, OP=NEW in step {:d} ({:s}) removes {:s}; {:s}",
                                   keyword.name, steps.size(), state.location(), names, what);
    // The text is logged first and then moved into the model; the other order would log a
    // moved-from string.
    ZEB_WARN("{:s}", text);
    state.model.conditions_changed.push_back(std::move(text));
}

/// The AMPLITUDE= of a load keyword, upper case; empty when none.
void readLoadAmplitude(ReaderState& state, InpKeyword const& keyword)
{
    state.load_amplitude = toUpper(keyword.value("AMPLITUDE"));
}

// Shared by *FILM and *SFILM, whose lines have the same four columns. The caller must have checked
// for at least four fields, as they are indexed here without a test.
InpFilm readFilm(std::vector<std::string_view> const& fields)
{
    InpFilm film;
    film.target = std::string(fields[0]);
    film.face = std::string(fields[1]);
    film.sink_temperature = toFiniteReal(fields[2]);
    film.film_coefficient = toFiniteReal(fields[3]);
    return film;
}
} // namespace

// *Step, name=Load, nlgeom=YES
void keywordStep(ReaderState& state, InpKeyword const& keyword)
{
    state.in_step = true;
    // Lets each keyword apply its OP=NEW once more in the new step.
    state.op_new_applied.clear();
    InpStep step;
    step.name = keyword.value("NAME");
    // The parameter on its own is enough to switch this on, and so is any value other than NO in
    // upper or lower case.
    step.nlgeom = keyword.has("NLGEOM") && toUpper(keyword.value("NLGEOM")) != "NO";
    state.model.steps.push_back(std::move(step));
}

// *End Step
void keywordEndStep(ReaderState& state, InpKeyword const&)
{
    // Only the flag falls; the step stays in the model. Until the next *Step, boundary conditions
    // and surface films go to the lists of the model itself, and the other loads are not added to
    // any step.
    state.in_step = false;
}

// *Heat Transfer, steady state
// *Soils, consolidation, end=SS
void keywordProcedure(ReaderState& state, InpKeyword const& keyword)
{
    if (InpStep* const step = currentStep(state))
    {
        step->procedure = keyword.name;
        for (auto const& [key, value] : keyword.parameters)
        {
            // The search for the part STEADY also covers the full key, so spellings such as
            // STEADY-STATE are accepted too.
            if (key == "STEADY STATE" || key.find("STEADY") != std::string::npos)
            {
                step->steady_state = true;
            }
        }
        // For *SOILS the steady state can also be asked for by END=SS. This flag is only ever
        // raised here, so either way of asking suffices.
        if (keyword.name == "SOILS" && keyword.has("END") && toUpper(keyword.value("END")) == "SS")
        {
            step->steady_state = true;
        }
    }
    // Set outside a step as well, so the line after the keyword still goes to dataProcedureLine,
    // which then ignores it.
    state.mode = InpDataMode::ProcedureLine;
}

// 0.1, 1.0, 1e-5, 0.5   (initial increment, time period, minimum, maximum)
void dataProcedureLine(ReaderState& state, std::string_view line)
{
    // Resetting the mode first means that one line at most is read as increments, whether or not
    // there is a step to store it in.
    state.mode = InpDataMode::None;
    InpStep* const step = currentStep(state);
    if (step == nullptr)
    {
        return;
    }
    auto const& fields = state.compact(line);
    double* const targets[] = {&step->initial_increment, &step->time_period, &step->min_increment,
                               &step->max_increment};
    // Stops at the shorter of the two lists. For "0.1, 1.0" only the initial increment and the
    // time period are written, and the minimum and maximum keep what the step already held.
    for (std::size_t i = 0; i < std::size(targets) && i < fields.size(); ++i)
    {
        *targets[i] = toFiniteReal(fields[i]);
    }
}

// *Boundary, amplitude=Ramp
// *Boundary, type=velocity   (left out: the project prescribes values only)
void keywordBoundary(ReaderState& state, InpKeyword const& keyword)
{
    // Kept in its own field, apart from the amplitude of the loads, and handed to each record that
    // the following data lines create.
    state.boundary_amplitude = toUpper(keyword.value("AMPLITUDE"));
    // Runs before the block is checked for USER or TYPE, so OP=NEW removes the earlier conditions
    // even when the new ones are then left out.
    opNew(state, keyword, &InpStep::boundaries, &state.model.boundaries);
    std::string const type = toUpper(InpFields::trim(keyword.value("TYPE")));
    // A non-empty text tells dataBoundary to record its lines as left out, and why. It must be
    // cleared for each keyword, or one USER block would shut out all the blocks after it.
    state.boundary_left_out.clear();
    if (keyword.has("USER"))
    {
        state.boundary_left_out = "USER";
        ZEB_WARN("{:s}: *BOUNDARY, USER is not converted: its values come from a user "
                 "subroutine; its conditions are left out",
                 state.location());
    }
    else if (keyword.has("TYPE") && type != "DISPLACEMENT")
    {
        state.boundary_left_out = "TYPE=" + type;
        ZEB_WARN("{:s}: *BOUNDARY, TYPE={:s} is not converted: the project prescribes the values "
                 "of a field, not their rates; its conditions are left out",
                 state.location(), type);
    }
    // The mode is set for a block that is left out too, because its lines still have to be read in
    // order to be listed one by one.
    state.mode = InpDataMode::Boundary;
}

// Set-1, ENCASTRE
// 5, 1, 3, 0.5      (node 5, degrees of freedom 1 to 3, value 0.5)
void dataBoundary(ReaderState& state, std::string_view line)
{
    // Fields are taken by position here since one in the middle may be blank, as in "Set-1, 2, ,
    // 0.5". The empty checks below then supply the default for the blank one.
    auto const& fields = state.positional(line);
    if (fields.size() < 2)
    {
        return;
    }
    std::string_view const target = fields[0];
    std::string const type = typeWord(fields[1]);
    BoundaryKind const* kind = nullptr;
    for (auto const& k : boundary_kinds)
    {
        if (k.word == type)
        {
            kind = &k;
        }
    }
    std::int32_t first = 0;
    std::int32_t last = 0;
    double value = 0.0;
    if (kind == nullptr)
    {
        // Without a last DOF the range is the first one alone, and without a value the condition
        // is zero. So "5, 2" gives 2 to 2 with 0.0, and "5, 1, 3, 0.5" gives 1 to 3 with 0.5.
        first = toInt(fields[1]);
        last = fields.size() > 2 && !fields[2].empty() ? toInt(fields[2]) : first;
        value = fields.size() > 3 && !fields[3].empty() ? toFiniteReal(fields[3]) : 0.0;
    }

    // Done before any set is generated, so a line left out adds no node set to the model. The
    // warning was already logged for the whole block by keywordBoundary; here the line is only
    // recorded.
    if (!state.boundary_left_out.empty())
    {
        std::string const dofs = kind != nullptr ? type
                                 : last != first ? fmt::format("DOF {:d} to {:d}", first, last)
                                                 : fmt::format("DOF {:d}", first);
        state.model.conditions_left_out.push_back(
            {fmt::format("*BOUNDARY, {:s} on '{:s}', {:s}{:s} ({:s})", state.boundary_left_out,
                         target, dofs, state.stepText(), state.location()),
             state.boundary_left_out == "USER"
                 ? "its values come from a user subroutine"
                 : "the project prescribes the values of a field, not their rates"});
        return;
    }
    std::string nset(target);
    // A bare node label has no set to refer to, so it is put into a generated one. The name ends
    // in the type word or the DOF range: "5, 1, 3, 0.5" puts node 5 into _auto_bc_dof1_3, and "5,
    // ENCASTRE" into _auto_bc_dofENCASTRE.
    if (isNumericLabel(target))
    {
        std::uint64_t const label = toLabel(target);
        std::string suffix = type;
        if (kind == nullptr)
        {
            suffix = std::to_string(first);
            if (last != first)
            {
                suffix += "_" + std::to_string(last);
            }
        }
        nset = std::string(auto_bc_prefix) + suffix;
        (*state.scope.nsets)[nset].push_back(label);
    }

    // Conditions outside a step are valid and go to the list of the model, the one that
    // keywordBoundary passes to opNew for removal.
    auto& boundaries = state.in_step ? state.model.steps.back().boundaries : state.model.boundaries;
    if (kind == nullptr)
    {
        boundaries.push_back(InpBoundary{nset, first, last, value, state.boundary_amplitude});
        return;
    }
    // Writes one record per DOF. ZSYMM runs from 3 to below 4 and gives the single record (3, 3,
    // 0.0); ENCASTRE gives six.
    for (int d = kind->first_dof; d < kind->first_dof + kind->dof_count; ++d)
    {
        boundaries.push_back(InpBoundary{nset, d, d, 0.0, state.boundary_amplitude});
    }
}

// *Amplitude, name=Ramp
void keywordAmplitude(ReaderState& state, InpKeyword const& keyword)
{
    // Upper case here and where the AMPLITUDE parameters are read, so a load finds its amplitude
    // however the deck spells the name.
    state.current_amplitude = toUpper(keyword.value("NAME"));
    if (!state.current_amplitude.empty())
    {
        // Creates the entry at once, so a named amplitude exists even if no data line follows.
        state.model.amplitudes[state.current_amplitude].name = state.current_amplitude;
    }
    state.mode = InpDataMode::Amplitude;
}

// 0., 0., 1., 1.   (time, value pairs)
void dataAmplitude(ReaderState& state, std::string_view line)
{
    if (state.current_amplitude.empty())
    {
        return;
    }
    auto const& fields = state.compact(line);
    auto& points = state.model.amplitudes[state.current_amplitude].points;
    // Steps through whole pairs only: "0., 0., 1., 1." gives (0, 0) and (1, 1). A last field
    // without a partner is ignored, and the next line starts with a time again.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
    {
        points.emplace_back(toFiniteReal(fields[i]), toFiniteReal(fields[i + 1]));
    }
}

// *Cload, amplitude=Ramp, op=NEW
void keywordCload(ReaderState& state, InpKeyword const& keyword)
{
    readLoadAmplitude(state, keyword);
    // No list from outside the steps is passed, so the earlier loads are kept and only reported.
    opNew(state, keyword, &InpStep::cloads);
    state.mode = InpDataMode::Cload;
}

// Tip, 2, -1000.
void dataCload(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 3)
    {
        return;
    }
    // The target is stored as written; unlike in dataBoundary, a node label is not turned into a
    // generated set here.
    InpCload cload{std::string(fields[0]), toInt(fields[1]), toFiniteReal(fields[2]),
                   state.load_amplitude};
    // The load is moved from only on the branch that returns, so the message below can still use
    // its target and DOF.
    if (InpStep* const step = currentStep(state))
    {
        step->cloads.push_back(std::move(cload));
        return;
    }
    state.leaveOutLoadOutsideStep(
        fmt::format("*CLOAD on '{:s}', DOF {:d}", cload.target, cload.dof));
}

// *Dload, amplitude=Ramp
void keywordDload(ReaderState& state, InpKeyword const& keyword)
{
    readLoadAmplitude(state, keyword);
    opNew(state, keyword, &InpStep::dloads);
    state.mode = InpDataMode::Dload;
}

// 10, P, 5.0
// All, GRAV, 9.81, 0., 0., -1.
void dataDload(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 3)
    {
        return;
    }
    std::string target(fields[0]);
    std::string const type = typeWord(fields[1]);
    bool const gravity_type = type == "GRAV";
    // An element label is replaced by a set named after the load type: "10, P, 5.0" puts element
    // 10 into _auto_dload_P, and the load then refers to that set. GRAV keeps its target as
    // written.
    if (!gravity_type && isNumericLabel(fields[0]))
    {
        target = std::string(auto_dload_prefix) + type;
        addOnce(*state.scope.elsets, target, toLabel(fields[0]));
    }
    InpDload dload;
    dload.elset = std::move(target);
    dload.load_type = std::string(fields[1]);
    dload.magnitude = toFiniteReal(fields[2]);
    dload.amplitude = state.load_amplitude;
    // The direction takes the fields 3 to 5, so six are needed before it can be read. In "All,
    // GRAV, 9.81, 0., 0., -1." the magnitude is 9.81 and the direction (0, 0, -1).
    if (gravity_type && fields.size() >= 6)
    {
        if (!dload.amplitude.empty())
        {
            ZEB_WARN("*DLOAD GRAV on '{:s}' ({:s}) has the amplitude '{:s}', which is not "
                     "converted: the gravity vector is constant",
                     dload.elset, state.location(), dload.amplitude);
        }
        dload.is_gravity = true;
        for (std::size_t i = 0; i < 3; ++i)
        {
            dload.direction[i] = toFiniteReal(fields[3 + i]);
        }
        ZEB_INFO("Parsed GRAV load: magnitude={:.6f}, direction=({:.4f}, {:.4f}, {:.4f})",
                 dload.magnitude, dload.direction[0], dload.direction[1], dload.direction[2]);
    }
    InpStep* const step = currentStep(state);
    if (step == nullptr)
    {
        // Names fields[0] rather than the set, so the user sees the label from the deck and not a
        // generated name.
        state.leaveOutLoadOutsideStep(
            fmt::format("*DLOAD {:s} on '{:s}'", typeWord(dload.load_type), fields[0]));
        return;
    }
    bool const duplicate =
        !gravity_type && startsWith(dload.elset, auto_dload_prefix) &&
        std::any_of(step->dloads.begin(), step->dloads.end(),
                    [&](InpDload const& d)
                    { return d.elset == dload.elset && d.load_type == dload.load_type; });
    if (!duplicate)
    {
        step->dloads.push_back(std::move(dload));
    }
}

// *Dflux, amplitude=Heat
void keywordDflux(ReaderState& state, InpKeyword const& keyword)
{
    // *DFLUX has an amplitude field of its own, while the other fluxes share load_amplitude with
    // the mechanical loads.
    state.dflux_amplitude = toUpper(keyword.value("AMPLITUDE"));
    opNew(state, keyword, &InpStep::dfluxes);
    state.mode = InpDataMode::Dflux;
}

// 5, BFNU, 100.
void dataDflux(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 3)
    {
        return;
    }
    std::string target(fields[0]);
    if (isNumericLabel(fields[0]))
    {
        std::string const type = typeWord(fields[1]);
        // BF and BFNU share one generated set, so "5, BFNU, 100." puts element 5 into
        // _auto_dflux_BF. The record itself keeps the type as written.
        target = std::string(auto_dflux_prefix) +
                 (type == "BF" || type == "BFNU" ? std::string("BF") : type);
        addOnce(*state.scope.elsets, target, toLabel(fields[0]));
    }
    InpDflux dflux{std::move(target), std::string(fields[1]), toFiniteReal(fields[2]),
                   state.dflux_amplitude};
    InpStep* const step = currentStep(state);
    if (step == nullptr)
    {
        state.leaveOutLoadOutsideStep(
            fmt::format("*DFLUX {:s} on '{:s}'", typeWord(dflux.load_type), fields[0]));
        return;
    }
    bool const duplicate =
        startsWith(dflux.elset, auto_dflux_prefix) &&
        std::any_of(step->dfluxes.begin(), step->dfluxes.end(),
                    [&](InpDflux const& d)
                    { return d.elset == dflux.elset && d.load_type == dflux.load_type; });
    if (!duplicate)
    {
        step->dfluxes.push_back(std::move(dflux));
    }
}

// *Film
void keywordFilm(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::Film;
}

// 12, F2, 20., 25.   (element or set, face, sink temperature, film coefficient)
void dataFilm(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 4)
    {
        return;
    }
    std::string target(fields[0]);
    if (isNumericLabel(fields[0]))
    {
        // The face becomes part of the name, as elements loaded on different faces need different
        // sets. "12, F2, 20., 25." puts element 12 into _auto_film_F2.
        target = std::string(auto_film_prefix) + typeWord(fields[1]);
        addOnce(*state.scope.elsets, target, toLabel(fields[0]));
    }
    InpFilm film = readFilm(fields);
    // readFilm has filled in the raw first field; this replaces it with the generated set where
    // there is one.
    film.target = std::move(target);
    InpStep* const step = currentStep(state);
    if (step == nullptr)
    {
        state.leaveOutLoadOutsideStep(
            fmt::format("*FILM {:s} on '{:s}'", typeWord(film.face), fields[0]));
        return;
    }
    bool const duplicate = startsWith(film.target, auto_film_prefix) &&
                           std::any_of(step->films.begin(), step->films.end(),
                                       [&](InpFilm const& f)
                                       { return f.target == film.target && f.face == film.face; });
    if (!duplicate)
    {
        step->films.push_back(std::move(film));
    }
}

// *Sfilm
void keywordSfilm(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::Sfilm;
}

// Top, F, 20., 25.   (surface, face, sink temperature, film coefficient)
void dataSfilm(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 4)
    {
        return;
    }
    // A surface film given outside a step is kept in the list of the model, where dataFilm would
    // leave an element film out.
    InpFilm film = readFilm(fields);
    (state.in_step ? state.model.steps.back().sfilms : state.model.sfilms)
        .push_back(std::move(film));
}
// *Dsload, amplitude=Ramp
void keywordDsload(ReaderState& state, InpKeyword const& keyword)
{
    readLoadAmplitude(state, keyword);
    opNew(state, keyword, &InpStep::dsloads);
    state.mode = InpDataMode::Dsload;
}

namespace
{
/// A load line the converter cannot express: left out, with a warning
/// naming it and why.
void leaveOut(ReaderState& state, std::string condition, std::string reason)
{
    if (!state.in_step)
    {
        return;
    }
    // The step is named by its number counted from 1, which is the size of the list while that
    // step is the last one.
    condition += fmt::format(", step {:d}", state.model.steps.size());
    ZEB_WARN("{:s} ({:s}) is left out: {:s}", condition, state.location(), reason);
    // Must come after the warning, which still reads both strings.
    state.model.conditions_left_out.push_back({std::move(condition), std::move(reason)});
}

/// Surface, label, magnitude: the data line of *DSLOAD and *DSFLUX, kept
/// when its label is `converted` (P for a pressure, S for a flux). A line
/// outside a step is read and dropped.
void readSurfaceLoad(ReaderState& state, std::string_view line,
                     std::vector<InpSurfaceLoad> InpStep::*list, std::string_view keyword,
                     std::string_view converted, std::string_view what)
{
    // The member pointer chooses the list of the step, so *DSLOAD and *DSFLUX differ only in the
    // arguments passed.
    auto const& fields = state.compact(line);
    if (fields.size() < 3)
    {
        return;
    }
    InpSurfaceLoad load{std::string(fields[0]), typeWord(fields[1]), toFiniteReal(fields[2]),
                        state.load_amplitude};
    // The label has been trimmed and put in upper case, so " p" counts as P. The label passed as
    // converted must therefore be in upper case itself.
    if (load.label != converted)
    {
        leaveOut(state, fmt::format("*{:s} {:s} on '{:s}'", keyword, load.label, load.surface),
                 fmt::format("only the label {:s} ({:s}) is converted", converted, what));
        return;
    }
    if (InpStep* const step = currentStep(state))
    {
        (step->*list).push_back(std::move(load));
    }
}
} // namespace

// instance_soil.Surface-P, P, 100.   (surface, label, magnitude)
void dataDsload(ReaderState& state, std::string_view line)
{
    readSurfaceLoad(state, line, &InpStep::dsloads, "DSLOAD", "P", "a pressure");
}

// *Dsflux, amplitude=Heat
void keywordDsflux(ReaderState& state, InpKeyword const& keyword)
{
    readLoadAmplitude(state, keyword);
    // Reports the earlier surface fluxes only; *DSLOAD has its own list and its own entry among
    // the applied keywords, so neither affects the other.
    opNew(state, keyword, &InpStep::dsfluxes);
    state.mode = InpDataMode::Dsflux;
}

// Top, S, 50.   (surface, label, magnitude)
void dataDsflux(ReaderState& state, std::string_view line)
{
    readSurfaceLoad(state, line, &InpStep::dsfluxes, "DSFLUX", "S", "a heat flux into the surface");
}

// *Cflux, amplitude=Heat
void keywordCflux(ReaderState& state, InpKeyword const& keyword)
{
    readLoadAmplitude(state, keyword);
    opNew(state, keyword, &InpStep::cfluxes);
    state.mode = InpDataMode::Cflux;
}

// Hot, 11, 25.   (node set or node label, degree of freedom, magnitude)
void dataCflux(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    if (fields.size() < 3)
    {
        return;
    }
    InpCflux flux{std::string(fields[0]), toInt(fields[1]), toFiniteReal(fields[2]),
                  state.load_amplitude};
    // Tested before the step is looked up, so a flux on another DOF is reported by leaveOut and
    // never reaches the list. "Hot, 11, 25." passes and is stored with its target as written.
    if (flux.dof != 11)
    {
        leaveOut(state, fmt::format("*CFLUX on '{:s}', DOF {:d}", flux.target, flux.dof),
                 "only DOF 11 (the temperature) is converted");
        return;
    }
    if (InpStep* const step = currentStep(state))
    {
        step->cfluxes.push_back(std::move(flux));
    }
}
} // namespace InpReaderDetail
