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
    return std::any_of(types.begin(), types.end(), visit);
}

/// The catalogue entry of a type name in any case (the reader stores them
/// upper case already).
AbaqusElementType const* catalogueEntry(std::string const& type)
{
    return findAbaqusElementType(MeshNames::upperAscii(type));
}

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
    static thread_local CleanedTextReport* current_;
    CleanedTextReport* enclosing_;
    std::vector<std::string> texts_;
};
thread_local CleanedTextReport* CleanedTextReport::current_ = nullptr;

/// The characters of XML 1.0 among the bytes of an ISO-8859-1 document:
/// all but the control characters below 0x20 other than tab, line feed and
/// carriage return. (DEL and 0x80 to 0x9f are allowed characters.)
bool isXmlCharacter(char const c)
{
    auto const u = static_cast<unsigned char>(c);
    return u >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

std::string indent(int level)
{
    // Not braces: they would take std::string's initializer-list constructor.
    // NOLINTNEXTLINE(modernize-return-braced-init-list)
    return std::string(static_cast<std::size_t>(level > 0 ? level : 0) * 4, ' ');
}

std::string formatNumber(double value)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << value;
    return s.str();
}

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
        CleanedTextReport::note(text);
    }
    return escaped;
}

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

bool hasQuadraticElements(std::vector<std::string> const& types)
{
    return anyElementType(types,
                          [](std::string const& type)
                          {
                              auto const* entry = catalogueEntry(type);
                              return entry != nullptr && entry->quadratic;
                          });
}

bool isThermalModel(InpModel const& model)
{
    if (!model.steps.empty())
    {
        InpStep const& first = model.steps.front();
        for (auto const& boundary : first.boundaries)
        {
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
    if (model.steps.empty())
    {
        return stepping;
    }
    InpStep const& first = model.steps.front();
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
    stepping.repeat = (std::isfinite(steps) && steps >= 1.0 &&
                       steps <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
                          ? static_cast<std::int32_t>(steps)
                          : 1;
    return stepping;
}

std::string processTypeOf(InpModel const& model)
{
    return selectProcessType(model.steps.empty() ? std::string{} : model.steps.front().procedure,
                             isThermalModel(model));
}

std::vector<InpLeftOutCondition> loadsOutsideTheProcess(InpModel const& model)
{
    std::string const type = processTypeOf(model);
    bool const temperature = type == "THERMO_MECHANICS" || type == "STEADY_STATE_DIFFUSION";
    bool const displacement = ProjectFile::isMechanical(type);
    std::vector<InpLeftOutCondition> left_out;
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
    out.imbue(std::locale::classic());
    CleanedTextReport cleaned;

    bool const thermal = isThermalModel(model);
    auto const types =
        context.element_types ? *context.element_types : elementTypesOf(model, model.elements);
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
    cleaned.log();
    if (!file.commit())
    {
        return false;
    }

    ZEB_INFO("PRJ file generated: {:s}", path);
    return true;
}
