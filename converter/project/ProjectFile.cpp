/*
 * Derives the settings of a project from the model (process type, dimension, element order, time
 * steps) and writes the project file from them. writeProjectFile() gathers these into one
 * document, passes it to the section writers in the order of the file, and commits the result at
 * the end. The process type comes from the first step alone, so conditions of any step can fall
 * outside it; two functions list those with a reason each. While a file is written, a thread-local
 * report collects the texts that needed cleaning, so it has to exist before the first section is
 * written and is logged after the last.
 */
#include "converter/project/ProjectFile.h"

#include "BaseLib/Logging.h"
#include "BaseLib/OutputFile.h"
#include "converter/assemble/DomainMesh.h"
#include "converter/export/MeshNames.h"
#include "converter/model/AbaqusElementTypes.h"
#include "converter/project/ProjectFileSections.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
/// True when `visit` is true for some element type, tried in the order of
/// the list (the parts', then the instances', then the deck's own).
bool anyElementType(std::vector<std::string> const& types,
                    std::function<bool(std::string const&)> const& visit)
{
    // The search stops at the first type for which `visit` is true, so a visitor with side effects
    // does not see the types after it.
    return std::any_of(types.begin(), types.end(), visit);
}

/// The catalogue entry of a type name in any case (the reader stores them
/// upper case already).
AbaqusElementType const* catalogueEntry(std::string const& type)
{
    // The result is null for a type the catalogue does not hold, and callers have to test for
    // that.
    return findAbaqusElementType(MeshNames::upperAscii(type));
}

// Uses anyElementType() for its early stop and ignores the result: the visitor returns true once
// it has warned, so a model with several plane stress types gets one warning, naming the first.
void warnAboutPlaneStress(std::vector<std::string> const& types)
{
    anyElementType(types,
                   [](std::string const& type)
                   {
                       auto const* entry = catalogueEntry(type);
                       if (entry == nullptr || !entry->plane_stress)
                       {
                           return false;
                       }
                       ZEB_WARN("Element type '{:s}' is plane stress. VELD only supports plane "
                                "strain for 2D mechanics. Results will use plane strain "
                                "assumption.",
                                type);
                       return true;
                   });
}
/// Steps whose procedure the converter does not read are written as the
/// first step's process says.
void warnAboutOtherProcedures(InpModel const& model, std::string const& process_type)
{
    for (std::size_t i = 0; i < model.steps.size(); ++i)
    {
        InpStep const& step = model.steps[i];
        if (step.unconverted_procedure.empty())
            continue;
        // The process is chosen from the first step, so only there does the message speak of a
        // replacement; later steps merely inherit that process. The index counts from 0, the
        // messages from 1.
        if (i == 0)
        {
            ZEB_WARN("Step 1 ('{:s}') uses the procedure *{:s}, which is not converted; the "
                     "project uses the {:s} process instead",
                     step.name, step.unconverted_procedure, process_type);
        }
        else
        {
            ZEB_WARN("Step {:d} ('{:s}') uses the procedure *{:s}, which is not converted; the "
                     "project takes its process ({:s}) from the first step",
                     i + 1, step.name, step.unconverted_procedure, process_type);
        }
    }
}

void warnAboutCleanedText(std::string_view text)
{
    ZEB_WARN("Characters not allowed in XML replaced by '_' in the project text '{:s}'", text);
}

/// The texts escapeXmlText() cleaned while a project file is written, to be
/// reported once each when the file is done: a material name reaches the
/// file in several places. Without a report in place, each cleaned text is
/// reported at once.
class CleanedTextReport
{
public:
    // Makes this report the current one and remembers the one before it, so reports can nest. They
    // must be destroyed in reverse order of creation and on the thread that created them, as local
    // variables are; a copy would restore the pointer a second time.
    CleanedTextReport() : enclosing_(std::exchange(current_, this)) {}
    ~CleanedTextReport() { current_ = enclosing_; }
    CleanedTextReport(CleanedTextReport const&) = delete;
    CleanedTextReport& operator=(CleanedTextReport const&) = delete;

    static void note(std::string_view text)
    {
        if (current_ == nullptr)
        {
            warnAboutCleanedText(text);
            return;
        }
        // A linear search instead of a set keeps the texts in the order they were met. Each is
        // stored as a string of its own because the view passed in may not outlive the call.
        auto& texts = current_->texts_;
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
        {
            texts.emplace_back(text);
        }
    }

    /// One warning per cleaned text, in the order they were met.
    void log() const
    {
        for (auto const& text : texts_)
        {
            warnAboutCleanedText(text);
        }
    }

private:
    // One pointer per thread, so files written on different threads do not mix their reports.
    static thread_local CleanedTextReport* current_;
    // Null for the outermost report of a thread; restoring it makes note() warn at once again.
    CleanedTextReport* enclosing_;
    std::vector<std::string> texts_;
};
thread_local CleanedTextReport* CleanedTextReport::current_ = nullptr;

/// The characters of XML 1.0 among the bytes of an ISO-8859-1 document:
/// all but the control characters below 0x20 other than tab, line feed and
/// carriage return. (DEL and 0x80 to 0x9f are allowed characters.)
bool isXmlCharacter(char const c)
{
    // Plain char may be signed, and then a byte such as 0xE4 would be negative and fail the
    // comparison with 0x20.
    auto const u = static_cast<unsigned char>(c);
    return u >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

// Four spaces a level, so level 2 gives 8. A negative level counts as 0, since the cast would
// otherwise turn it into a huge length.
std::string indent(int level)
{
    // Not braces: they would take std::string's initializer-list constructor.
    // NOLINTNEXTLINE(modernize-return-braced-init-list)
    return std::string(static_cast<std::size_t>(level > 0 ? level : 0) * 4, ' ');
}

// The classic locale keeps the decimal point and leaves out digit grouping whatever the global
// locale is. The default stream precision of six significant digits applies, so 1234567 becomes
// 1.23457e+06.
std::string formatNumber(double value)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << value;
    return s.str();
}

// Works byte by byte and must be applied once per text, since a second call would escape the
// ampersands that the first one wrote. Quotes stay as they are, so the result fits element content
// rather than attribute values.
std::string escapeXmlText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    bool cleaned = false;
    for (char const c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            if (isXmlCharacter(c))
            {
                escaped += c;
            }
            else
            {
                escaped += '_';
                cleaned = true;
            }
        }
    }
    if (cleaned)
    {
        // Reports the text as it came in, once per call however many characters were replaced, so
        // that the user can find it in the deck.
        CleanedTextReport::note(text);
    }
    return escaped;
}

// Compares the whole procedure name in upper case. `thermal` matters only for STATIC; an empty or
// unknown procedure gives SMALL_DEFORMATION either way.
std::string selectProcessType(std::string const& procedure, bool thermal)
{
    std::string const p = MeshNames::upperAscii(procedure);
    if (p == "COUPLED TEMPERATURE-DISPLACEMENT")
    {
        return "THERMO_MECHANICS";
    }
    if (p == "HEAT TRANSFER")
    {
        return "STEADY_STATE_DIFFUSION";
    }
    if (p == "SOILS")
    {
        return "HYDRO_MECHANICS";
    }
    if (p == "STATIC" && thermal)
    {
        return "THERMO_MECHANICS";
    }
    return "SMALL_DEFORMATION";
}

bool hasQuadraticElements(InpModel const& model)
{
    return hasQuadraticElements(elementTypesOf(model, model.elements));
}

// One quadratic type is enough, and types missing from the catalogue do not count as quadratic.
bool hasQuadraticElements(std::vector<std::string> const& types)
{
    return anyElementType(types,
                          [](std::string const& type)
                          {
                              auto const* entry = catalogueEntry(type);
                              return entry != nullptr && entry->quadratic;
                          });
}

// Of the steps only the first is examined, since it also decides the process type. Temperature
// conditions that appear in a later step do not make the model thermal.
bool isThermalModel(InpModel const& model)
{
    if (!model.steps.empty())
    {
        InpStep const& first = model.steps.front();
        for (auto const& boundary : first.boundaries)
        {
            // DOF 11 is the temperature. A range is judged by its first DOF alone.
            if (boundary.first_dof == 11)
            {
                return true;
            }
        }
        if (!first.sfilms.empty() || !first.films.empty() || !first.dfluxes.empty() ||
            !first.dsfluxes.empty() || !first.cfluxes.empty())
        {
            return true;
        }
    }
    // Reached when the first step shows no temperature condition, or without steps; a single
    // material with expansion is then enough.
    auto const expands = [](auto const& named)
    {
        return named.second.expansion != 0.0; // NaN counts as non-zero
    };
    return std::ranges::any_of(model.materials, expands);
}

int modelDimension(InpModel const& model)
{
    return modelDimension(elementTypesOf(model, model.elements));
}

// One three-dimensional type makes the whole model three-dimensional. An empty list, or one of
// unknown types only, gives 2.
int modelDimension(std::vector<std::string> const& types)
{
    return anyElementType(types,
                          [](std::string const& type)
                          {
                              auto const* entry = catalogueEntry(type);
                              return entry != nullptr && entry->dimension == 3;
                          })
               ? 3
               : 2;
}

TimeStepping timeStepping(InpModel const& model, std::string const& process_type)
{
    TimeStepping stepping;
    // Without steps the default values of TimeStepping are returned unchanged.
    if (model.steps.empty())
    {
        return stepping;
    }
    InpStep const& first = model.steps.front();
    // A steady-state flag counts only for processes that solve the temperature; for the others the
    // step's own times are used. Increment and end time are equal here, so a single step covers
    // the whole time.
    if (first.steady_state &&
        (process_type == "THERMO_MECHANICS" || process_type == "STEADY_STATE_DIFFUSION"))
    {
        stepping.delta_t = 1e10;
        stepping.t_end = 1e10;
        stepping.repeat = 1;
        return stepping;
    }
    stepping.delta_t = first.initial_increment;
    stepping.t_end = first.time_period;
    // Truncation toward zero into int32; anything below 1, not finite or out
    // of range becomes a single step. The range check comes before the
    // conversion, which would be undefined otherwise.
    double const steps = std::trunc(stepping.t_end / stepping.delta_t);
    // A period of 1 with an increment of 0.3 gives 3.33 and so 3 steps. A zero increment gives
    // infinity, or NaN when the period is zero too, and ends as 1. The int32 maximum is exact as a
    // double, so the upper bound is exact as well.
    stepping.repeat = (std::isfinite(steps) && steps >= 1.0 &&
                       steps <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
                          ? static_cast<std::int32_t>(steps)
                          : 1;
    return stepping;
}

// A model without steps passes an empty procedure and so gets SMALL_DEFORMATION, even when its
// materials expand.
std::string processTypeOf(InpModel const& model)
{
    return selectProcessType(model.steps.empty() ? std::string{} : model.steps.front().procedure,
                             isThermalModel(model));
}

// The process follows from the first step, but the loads of all steps are held against it.
std::vector<InpLeftOutCondition> loadsOutsideTheProcess(InpModel const& model)
{
    std::string const type = processTypeOf(model);
    bool const temperature = type == "THERMO_MECHANICS" || type == "STEADY_STATE_DIFFUSION";
    bool const displacement = ProjectFile::isMechanical(type);
    std::vector<InpLeftOutCondition> left_out;
    // `step` counts from 1, as it appears in the message.
    auto leave = [&](std::string condition, std::size_t step, std::string_view field)
    {
        left_out.push_back({fmt::format("{:s}, step {:d}", condition, step),
                            fmt::format("the process {:s} does not solve the {:s}", type, field)});
    };
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& step = model.steps[s];
        if (!displacement)
        {
            for (auto const& load : step.dsloads)
                leave(fmt::format("*DSLOAD {:s} on '{:s}'", load.label, load.surface), s + 1,
                      "displacement");
        }
        // If the first step is STATIC and nothing makes the model thermal, the process is
        // SMALL_DEFORMATION, and a *CFLUX in step 2 is listed here. The same flux in step 1 would
        // have made the model thermal.
        if (!temperature)
        {
            for (auto const& flux : step.dsfluxes)
                leave(fmt::format("*DSFLUX {:s} on '{:s}'", flux.label, flux.surface), s + 1,
                      "temperature");
            for (auto const& flux : step.cfluxes)
                leave(fmt::format("*CFLUX on '{:s}', DOF {:d}", flux.target, flux.dof), s + 1,
                      "temperature");
        }
    }
    return left_out;
}

// Returns false when the file cannot be opened or committed. Settings and conditions that the
// project cannot carry only lead to warnings, and the file is still written.
bool writeProjectFile(InpModel const& model, ProjectFileContext const& context,
                      std::map<std::string, std::int32_t> const& material_ids)
{
    std::string const path = (context.output_directory / (context.stem + ".prj")).string();
    ZEB_INFO("Generating PRJ file: {:s}", path);

    BaseLib::OutputFile file{std::filesystem::path(path)};
    if (!file.isOpen())
    {
        return false;
    }
    std::ostream& out = file.stream();
    // Numbers written straight to the stream need the same locale as formatNumber(), or a global
    // locale could put a comma into them.
    out.imbue(std::locale::classic());
    // Has to exist before the section writers run: from here on escapeXmlText() adds to this
    // report instead of warning at once.
    CleanedTextReport cleaned;

    bool const thermal = isThermalModel(model);
    // Element types given by the context take the place of the model's own, and both the dimension
    // and the element order follow from them.
    auto const types =
        context.element_types ? *context.element_types : elementTypesOf(model, model.elements);
    // The process type is chosen by the same rule as in processTypeOf(), so the loads reported
    // below as left out are judged by the process that is written.
    ProjectFile::Document const document{
        model,
        context.stem,
        material_ids,
        selectProcessType(model.steps.empty() ? std::string{} : model.steps.front().procedure,
                          thermal),
        modelDimension(types),
        hasQuadraticElements(types),
        context.plan,
        context.temperature_ic_from_conditions};
    warnAboutPlaneStress(types);
    warnAboutOtherProcedures(model, document.process_type);
    for (auto const& load : loadsOutsideTheProcess(model))
    {
        ZEB_WARN("{:s} is left out of the project: {:s}", load.condition, load.reason);
    }

    // escapeXmlText() passes bytes from 0x80 up unchanged, and they are read correctly only under
    // this single-byte encoding. Declaring UTF-8 here would require converting the texts first.
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    out << "<VELDProject>\n";
    ProjectFile::writeMeshesSection(out, context);
    ProjectFile::writeProcessesSection(out, document);
    ProjectFile::writeTimeLoopSection(out, document);
    ProjectFile::writeMediaSection(out, document);
    ProjectFile::writeParametersSection(out, document);
    ProjectFile::writeCurvesSection(out, document);
    ProjectFile::writeProcessVariablesSection(out, document);
    ProjectFile::writeSolversSections(out, document);
    out << "</VELDProject>\n";
    // Logged after the last section, when all texts have been met, and before the commit, so the
    // warnings appear even if the commit fails.
    cleaned.log();
    if (!file.commit())
    {
        return false;
    }

    ZEB_INFO("PRJ file generated: {:s}", path);
    return true;
}

namespace
{
/// A range of DOFs of one condition that the project leaves out, and why.
struct DofRange
{
    // Both ends belong to the range, so a single DOF has first equal to last.
    std::int64_t first;
    std::int64_t last;
    std::string reason;
};

/// The DOFs first..last of a condition of which the project writes
/// solved_first..solved_last (empty when solved_first > solved_last), cut
/// into ranges of one reason each.
std::vector<DofRange> dofsLeftOut(std::int64_t first, std::int64_t last, std::int64_t solved_first,
                                  std::int64_t solved_last, std::string const& process_type,
                                  int dimension, std::string const& unsolved)
{
    bool const mechanical = ProjectFile::isMechanical(process_type);
    bool const thermal =
        process_type == "THERMO_MECHANICS" || process_type == "STEADY_STATE_DIFFUSION";
    std::string const other = "the project has no such DOF (it knows 1 to 3, 8 and 11)";
    std::string const not_solved = "the process " + process_type + " does not solve ";
    // Reasons by DOF; an empty reason marks DOFs the process solves.
    std::int64_t const lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t const highest = std::numeric_limits<std::int64_t>::max();
    // For dimension 2 or 3 the rows cover every integer once, in ascending order, which keeps the
    // resulting ranges ascending and free of overlap. In three dimensions the row for the missing
    // direction runs from 4 to 3; it is empty and the loop skips it.
    std::vector<DofRange> const reasons = {
        {lowest, 0, other},
        {1, dimension, mechanical ? "" : not_solved + "displacements"},
        {dimension + 1, 3, "the model is two-dimensional"},
        {4, 6, "the solid domain has no rotations"},
        {7, 7, other},
        {8, 8, process_type == "HYDRO_MECHANICS" ? "" : not_solved + "pore pressure"},
        {9, 10, other},
        {11, 11, thermal ? "" : not_solved + "temperature"},
        {12, highest, other},
    };
    std::vector<DofRange> left_out;
    // Drops empty ranges, so the calls below can pass bounds that cross without testing them
    // first.
    auto const add = [&left_out](std::int64_t a, std::int64_t b, std::string const& reason)
    {
        if (a <= b)
            left_out.push_back({a, b, reason});
    };
    // Each row is cut to the DOFs of the condition. For DOFs 1 to 6 in a two-dimensional
    // mechanical model with 1 to 2 written, the result is DOF 3 (two-dimensional) and DOFs 4 to 6
    // (no rotations).
    for (auto const& range : reasons)
    {
        std::int64_t const a = std::max(first, range.first);
        std::int64_t const b = std::min(last, range.last);
        if (a > b)
            continue;
        // A reason in the table goes before `unsolved`: where the process does not solve a DOF at
        // all, it does not matter which DOFs of the condition are written.
        if (!range.reason.empty())
        {
            add(a, b, range.reason);
            continue;
        }
        if (solved_first > solved_last)
        {
            add(a, b, unsolved);
            continue;
        }
        // What remains of the row lies below or above the written DOFs. If 1 to 3 are written and
        // the process solves the temperature, a condition on 1 to 11 reaches the row of DOF 11:
        // the first call gets 11 to 0 and adds nothing, the second gets max(11, 4) = 11 to 11 and
        // adds it.
        add(a, std::min(b, solved_first - 1), unsolved);
        add(std::max(a, solved_last + 1), b, unsolved);
    }
    return left_out;
}

std::string dofText(std::int64_t first, std::int64_t last)
{
    return first == last ? fmt::format("DOF {:d}", first)
                         : fmt::format("DOF {:d} to {:d}", first, last);
}

// Step 0 stands for conditions given outside the steps, which get no step in their text.
std::string stepText(std::size_t step)
{
    return step == 0 ? std::string{} : fmt::format(", step {:d}", step);
}
} // namespace

// Goes through the boundaries of the model, then the boundaries and concentrated loads of each
// step, and lists the DOFs that do not reach the project. The process type and dimension are
// derived as in writeProjectFile(), so both must get the same model and context to agree.
std::vector<InpLeftOutCondition> conditionsOffTheProcess(InpModel const& model,
                                                         ProjectFileContext const& context)
{
    auto const types =
        context.element_types ? *context.element_types : elementTypesOf(model, model.elements);
    std::string const process_type = selectProcessType(
        model.steps.empty() ? std::string{} : model.steps.front().procedure, isThermalModel(model));
    int const dimension = modelDimension(types);
    bool const mechanical = ProjectFile::isMechanical(process_type);

    std::vector<InpLeftOutCondition> left_out;
    auto const meshWritten = [&context](ConditionRef const& ref)
    {
        PlannedMesh const* mesh = context.plan.meshOf(ref);
        // A condition without a planned mesh is checked like one whose mesh was written; only a
        // planned mesh in another state takes it out.
        return mesh == nullptr || mesh->state == MeshState::Written;
    };
    auto const boundary = [&](InpBoundary const& bc, std::size_t step, std::size_t index)
    {
        // Those whose mesh was not written are counted with their mesh.
        if (!meshWritten({ConditionKind::Boundary, step, index}))
            return;
        std::int64_t const first = bc.first_dof;
        // Keeps the checked range at least one DOF long when last_dof lies below first_dof.
        std::int64_t const last = std::max(bc.first_dof, bc.last_dof);
        // 1 to 0 is the empty range: nothing counts as written unless one of the branches below
        // sets it.
        std::int64_t solved_first = 1;
        std::int64_t solved_last = 0;
        if (first >= 1 && first <= 3 && mechanical)
        {
            // In a three-dimensional model a boundary on 2 to 6 is written for 2 to 3, which
            // leaves 4 to 6 to be reported as rotations.
            solved_first = first;
            solved_last = std::min<std::int64_t>(bc.last_dof, dimension);
        }
        else if (first == 11 || first == 8)
        {
            // A range starting at DOF 8 or 11 is written for that DOF alone. A boundary on 8 to 11
            // under HYDRO_MECHANICS therefore reports 9 to 10 as unknown DOFs and 11 as
            // temperature the process does not solve.
            solved_first = solved_last = first;
        }
        for (auto const& range :
             dofsLeftOut(first, last, solved_first, solved_last, process_type, dimension,
                         "a range of DOFs is converted only up to the third direction"))
        {
            left_out.push_back({fmt::format("*BOUNDARY on '{:s}', {:s}{:s}", bc.nset,
                                            dofText(range.first, range.last), stepText(step)),
                                range.reason});
        }
    };
    // Step 0 marks the conditions outside the steps, both for the mesh lookup and for stepText();
    // real steps are passed as s + 1.
    for (std::size_t i = 0; i < model.boundaries.size(); ++i)
        boundary(model.boundaries[i], 0, i);
    for (std::size_t s = 0; s < model.steps.size(); ++s)
    {
        auto const& step = model.steps[s];
        for (std::size_t i = 0; i < step.boundaries.size(); ++i)
            boundary(step.boundaries[i], s + 1, i);
        for (std::size_t i = 0; i < step.cloads.size(); ++i)
        {
            auto const& load = step.cloads[i];
            if (!meshWritten({ConditionKind::Cload, s + 1, i}))
                continue;
            std::int64_t const dof = load.dof;
            // A load has a single DOF, so at most one range comes back. DOF 11 in a process that
            // solves the temperature passes the table but lies outside 1 to `dimension`, and so
            // gets the reason given here.
            for (auto const& range :
                 dofsLeftOut(dof, dof, 1, mechanical ? dimension : 0, process_type, dimension,
                             "a *CLOAD acts on displacements only"))
            {
                left_out.push_back({fmt::format("*CLOAD on '{:s}', DOF {:d}{:s}", load.target,
                                                load.dof, stepText(s + 1)),
                                    range.reason});
            }
        }
    }

    // One warning per reason, with the count and the first condition.
    std::vector<std::string> reasons;
    // Holds the count and the first condition for each reason. The map sorts by text, so the
    // vector beside it keeps the order in which the reasons first appeared.
    std::map<std::string, std::pair<std::size_t, std::string>> by_reason;
    for (auto const& condition : left_out)
    {
        // try_emplace() leaves an existing entry alone, so the first condition stays. The count
        // starts at 0 because the increment below runs for the first condition too.
        auto const [it, inserted] = by_reason.try_emplace(condition.reason, 0, condition.condition);
        if (inserted)
            reasons.push_back(condition.reason);
        ++it->second.first;
    }
    for (auto const& reason : reasons)
    {
        auto const& [count, first] = by_reason.at(reason);
        ZEB_WARN("{:d} condition{:s} on DOFs left out of the project: {:s} (the first: {:s})",
                 count, count == 1 ? "" : "s", reason, first);
    }
    // The caller gets every condition, not just the one named in each grouped warning.
    return left_out;
}
