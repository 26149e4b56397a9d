// The rules of the project file writer that the golden documents do not
// pin down: process selection, thermal flag, time stepping, dimension and
// plane-stress notice, quadratic elements, parameter and condition rules,
// escaping of deck names and the failure to open the output file.

#include "LogCapture.h"
#include "PlanTestSupport.h"
#include "TestHelpers.h"
#include "converter/project/ProjectFile.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <set>

using namespace testing_helpers;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
using MaterialIds = std::map<std::string, std::int32_t>;

/// Writes <stem>.prj for the model, checks that it is well-formed XML and
/// returns its text.
std::string render(InpModel const& model, MaterialIds const& ids = {},
                   bool temperature_ic_from_conditions = false)
{
    // The directory belongs to this call and disappears with it, so the document is returned as
    // text. Callers can render several models in one test without their files meeting.
    TempDir dir;
    ExportPlan const plan = writtenPlan(model, "model");
    ProjectFileContext const context{"model", dir.path(), "model_domain.vtu", plan,
                                     temperature_ic_from_conditions};
    EXPECT_TRUE(writeProjectFile(model, context, ids));
    auto const file = dir / "model.prj";
    std::string const command = "xmllint --noout " + shellQuote(file.string()) + " 2>&1";
    // The document is printed with the failure because its file is gone by the time anyone could
    // look at it.
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(file);
    return readFile(file);
}

/// Lines joined with line ends, for comparing fragments of a document.
std::string lines(std::initializer_list<std::string_view> text)
{
    std::string joined;
    for (auto const l : text)
    {
        joined.append(l).append("\n");
    }
    return joined;
}

// Puts element types in the three places a model can hold them, for the rules that search all
// three. The elements have no nodes. The part "P" and the instance "I" come into being inside the
// loops, so a model without types for them has no empty ones.
InpModel modelWithElementTypes(std::vector<std::string> const& model_types,
                               std::vector<std::string> const& part_types = {},
                               std::vector<std::string> const& instance_types = {})
{
    InpModel m;
    for (auto const& t : model_types)
    {
        m.elements.push_back({m.elements.size() + 1, t, {}});
    }
    for (auto const& t : part_types)
    {
        m.parts["P"].elements.push_back({1, t, {}});
    }
    for (auto const& t : instance_types)
    {
        m.instances["I"].elements.push_back({1, t, {}});
    }
    return m;
}

// The default increment and period make exactly one time step, which keeps time stepping out of
// tests about something else.
InpStep step(std::string procedure, double initial_increment = 1.0, double time_period = 1.0)
{
    InpStep s;
    s.procedure = std::move(procedure);
    s.initial_increment = initial_increment;
    s.time_period = time_period;
    return s;
}

InpModel staticModel3d()
{
    InpModel m = modelWithElementTypes({"C3D8"});
    m.steps = {step("STATIC")};
    return m;
}

// Builds one condition exactly as the writer indents it. The arguments are inserted as they stand,
// so a caller that expects escaped text must pass it escaped. The component counts from 0, one
// less than the mechanical DOF.
std::string dirichlet(std::string const& mesh, std::string const& component,
                      std::string const& parameter)
{
    return lines({"                <boundary_condition>",
                  "                    <mesh>" + mesh + "</mesh>",
                  "                    <type>Dirichlet</type>",
                  "                    <component>" + component + "</component>",
                  "                    <parameter>" + parameter + "</parameter>",
                  "                </boundary_condition>"});
}

// The value is text, not a number, so the tests state the expected formatting too: 1.2e-5 has to
// be passed as "1.2e-05".
std::string constant(std::string const& name, std::string const& value)
{
    return lines({"        <parameter>", "            <name>" + name + "</name>",
                  "            <type>Constant</type>", "            <value>" + value + "</value>",
                  "        </parameter>"});
}

/// The lines of the named process variable, from its name line up to its
/// closing line; empty when the document has no such variable.
std::string processVariable(std::string const& text, std::string const& name)
{
    // The closing tag and the line end belong to the search, so "temperature" does not stop at the
    // parameter "temperature0".
    auto const begin = text.find("            <name>" + name + "</name>\n");
    if (begin == std::string::npos)
    {
        return {};
    }
    return text.substr(begin, text.find("        </process_variable>", begin) - begin);
}

/// A property block at the given indentation level.
std::string property(std::string const& name, std::string const& value, int level)
{
    // The tests use level 6 for the properties of a phase and level 4 for those of the medium
    // itself; a level is four spaces.
    std::string const i = indent(level);
    return lines({i + "<property>", i + "    <name>" + name + "</name>",
                  i + "    <type>Constant</type>", i + "    <value>" + value + "</value>",
                  i + "</property>"});
}

std::size_t count(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    // The search goes on one character after the last hit, not after its end, so overlapping hits
    // count separately. For the tags and names sought here the two ways give the same number.
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
    {
        ++n;
    }
    return n;
}
} // namespace

TEST(ProjectProcessType, ComparesTheWholeProcedureInAnyCase)
{
    struct Case
    {
        char const* procedure;
        bool thermal;
        char const* expected;
    };
    // The thermal flag matters for STATIC alone: the coupled procedure is thermo-mechanical
    // without it, and soils stay hydro-mechanical with it. The name is compared whole and
    // untrimmed, so "STATIC " with its trailing blank falls to the default, as an empty or unknown
    // procedure does.
    for (auto const& c : {
             Case{"COUPLED TEMPERATURE-DISPLACEMENT", false, "THERMO_MECHANICS"},
             Case{"heat transfer", false, "STEADY_STATE_DIFFUSION"},
             Case{"Soils", true, "HYDRO_MECHANICS"},
             Case{"STATIC", true, "THERMO_MECHANICS"},
             Case{"static", false, "SMALL_DEFORMATION"},
             Case{"STATIC ", true, "SMALL_DEFORMATION"},
             Case{"", true, "SMALL_DEFORMATION"},
             Case{"FREQUENCY", true, "SMALL_DEFORMATION"},
         })
    {
        EXPECT_EQ(selectProcessType(c.procedure, c.thermal), c.expected)
            << '"' << c.procedure << "\" thermal=" << c.thermal;
    }
}

TEST(ProjectProcessType, ThermalFlagLooksAtTheFirstStepAndAtExpansion)
{
    InpBoundary const temperature_bc{"HOT", 11, 11, 20.0, ""};
    struct Case
    {
        char const* what;
        InpModel model;
        bool thermal;
    };
    // push_back copies the model, so a block can add one case, change m and add the next without
    // altering the first.
    std::vector<Case> cases;
    {
        InpModel m = staticModel3d();
        cases.push_back({"mechanical static", m, false});
        m.steps[0].boundaries = {temperature_bc};
        cases.push_back({"DOF 11 in the first step", m, true});
    }
    {
        InpModel m = staticModel3d();
        // The condition sits in the second step alone, and the flag stays false: later steps do
        // not decide the process.
        m.steps.push_back(step("STATIC"));
        m.steps[1].boundaries = {temperature_bc};
        cases.push_back({"DOF 11 only in the second step", m, false});
    }
    {
        InpModel m = staticModel3d();
        m.steps[0].films = {{"WALL", "F3", 20.0, 5.0}};
        cases.push_back({"film in the first step", m, true});
    }
    {
        InpModel m = staticModel3d();
        m.steps[0].dfluxes = {{"SET", "BF", 1.0, ""}};
        cases.push_back({"flux in the first step", m, true});
    }
    {
        InpModel m = staticModel3d();
        m.boundaries = {temperature_bc};
        cases.push_back({"DOF 11 only among the global conditions", m, false});
    }
    {
        // Expansion counts even without a step. The flag is then true, but the process is still
        // chosen by the procedure, as the next test shows.
        InpModel m = modelWithElementTypes({"C3D8"});
        m.materials["M"].expansion = 1.2e-5;
        cases.push_back({"expansion without any step", m, true});
        // A NaN has to count as an expansion that was given. A comparison with != 0 does so, while
        // > 0 would be false for it.
        m.materials["M"].expansion = std::numeric_limits<double>::quiet_NaN();
        cases.push_back({"NaN expansion", m, true});
    }
    for (auto const& c : cases)
    {
        EXPECT_EQ(isThermalModel(c.model), c.thermal) << c.what;
    }
}

TEST(ProjectProcessType, StaticStepWithExpandingMaterialIsThermoMechanical)
{
    InpModel m = staticModel3d();
    m.materials["M"].expansion = 1.2e-5;
    std::string const text = render(m);
    EXPECT_THAT(text, HasSubstr("<type>THERMO_MECHANICS</type>"));
    EXPECT_THAT(text, HasSubstr(constant("alpha_M", "1.2e-05")));

    // With no step there is no procedure, and the process falls back to SMALL_DEFORMATION. The
    // parameter alpha_M and temperature0 then go, but the material's thermal_expansivity property
    // stays, because it hangs on the material and not on the process.
    m.steps.clear(); // no step: the flag alone does not make it thermal
    std::string const no_step = render(m);
    EXPECT_THAT(no_step, HasSubstr("<type>SMALL_DEFORMATION</type>"));
    EXPECT_THAT(no_step, Not(HasSubstr("alpha_M")));
    EXPECT_THAT(no_step, Not(HasSubstr("temperature0")));
    EXPECT_THAT(no_step, HasSubstr("<name>thermal_expansivity</name>"));
    EXPECT_THAT(no_step, Not(HasSubstr("thermal_conductivity")));
}

TEST(ProjectTimeStepping, TruncatesTheNumberOfStepsIntoInt32)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        char const* what;
        std::vector<InpStep> steps;
        TimeStepping expected;
    };
    InpStep steady_heat = step("HEAT TRANSFER", 0.1, 1.0);
    steady_heat.steady_state = true;
    // The steady flag has an effect for heat transfer and the coupled procedure. This step carries
    // it with STATIC, where the increment and period must survive.
    InpStep steady_static = step("STATIC", 0.1, 1.0);
    steady_static.steady_state = true;
    InpStep steady_coupled = step("COUPLED TEMPERATURE-DISPLACEMENT", 0.1, 1.0);
    steady_coupled.steady_state = true;

    // The count is period / increment, cut to a whole number: 1 / 0.3 = 3.33 gives 3, and 1 / 2 =
    // 0.5 gives 0, which is raised to 1. A quotient that is negative, infinite, NaN or beyond
    // int32 also gives 1; 1 / 1e-12 is not clamped to the largest int32. The last row shows that
    // 2147483647 itself still fits.
    for (auto const& c : {
             Case{"0.1 of 1", {step("STATIC", 0.1, 1.0)}, {0.1, 1.0, 10}},
             Case{"0.3 of 1", {step("STATIC", 0.3, 1.0)}, {0.3, 1.0, 3}},
             Case{"increment above period", {step("STATIC", 2.0, 1.0)}, {2.0, 1.0, 1}},
             Case{"no step", {}, {1.0, 1.0, 1}},
             Case{"steady heat transfer", {steady_heat}, {1e10, 1e10, 1}},
             Case{"steady coupled", {steady_coupled}, {1e10, 1e10, 1}},
             Case{"steady flag on static ignored", {steady_static}, {0.1, 1.0, 10}},
             Case{"only the first step",
                  {step("STATIC", 0.5, 2.0), step("STATIC", 0.1, 9.0)},
                  {0.5, 2.0, 4}},
             Case{"zero increment", {step("STATIC", 0.0, 1.0)}, {0.0, 1.0, 1}},
             Case{"negative period", {step("STATIC", 0.1, -1.0)}, {0.1, -1.0, 1}},
             Case{"NaN increment", {step("STATIC", nan, 1.0)}, {nan, 1.0, 1}},
             Case{"count beyond int32", {step("STATIC", 1e-12, 1.0)}, {1e-12, 1.0, 1}},
             Case{"largest int32 count",
                  {step("STATIC", 1.0, 2147483647.0)},
                  {1.0, 2147483647.0, 2147483647}},
         })
    {
        InpModel m;
        m.steps = c.steps;
        // The type is found through the same two functions that the process tests check, and the
        // empty model is guarded because it has no first step to ask.
        std::string const type =
            selectProcessType(m.steps.empty() ? "" : m.steps[0].procedure, isThermalModel(m));
        TimeStepping const t = timeStepping(m, type);
        EXPECT_EQ(t.repeat, c.expected.repeat) << c.what;
        // Compared as text because NaN is not equal to itself: the NaN row could not pass a
        // comparison of doubles.
        EXPECT_EQ(formatNumber(t.delta_t), formatNumber(c.expected.delta_t)) << c.what;
        EXPECT_EQ(formatNumber(t.t_end), formatNumber(c.expected.t_end)) << c.what;
    }
}

TEST(ProjectDimension, DimensionAndOnePlaneStressWarning)
{
    std::string const warning =
        "warning: Element type '{}' is plane stress. VELD only supports plane strain for 2D "
        "mechanics. Results will use plane strain assumption.\n";
    struct Case
    {
        char const* what;
        InpModel model;
        int dimension;
        std::string warned_type; ///< empty: no warning
    };
    // One 3D element anywhere makes the model 3D, and a plane stress type is still reported then.
    // The warning names the first such type in the order parts, instances, model, so CPS8 is named
    // before CPS6, CPS3 and CPS4. The type appears as the deck spells it, in lower case too.
    for (auto const& c : {
             Case{"CPE4", modelWithElementTypes({"CPE4"}), 2, ""},
             Case{"CPS4R", modelWithElementTypes({"CPS4R"}), 2, "CPS4R"},
             Case{"C3D8 part and CPS4 model", modelWithElementTypes({"CPS4"}, {"C3D8"}), 3, "CPS4"},
             Case{"parts before instances before model",
                  modelWithElementTypes({"CPS4"}, {"CPS8"}, {"CPS6", "CPS3"}), 2, "CPS8"},
             Case{"lower-case name", modelWithElementTypes({"cps4"}), 2, "cps4"},
             Case{"3D only in an instance", modelWithElementTypes({"CPE4"}, {}, {"DC3D8"}), 3, ""},
         })
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(modelDimension(c.model), c.dimension);
        // A fresh capture for each case keeps the warnings of earlier cases out of the count.
        LogCapture log;
        std::string const text = render(c.model);
        std::string const expected_warning =
            c.warned_type.empty() ? "" : fmt::format(fmt::runtime(warning), c.warned_type);
        // The count is needed beside the text check: finding the warning once would not show that
        // it was printed twice.
        EXPECT_EQ(count(log.text(), "plane stress"), c.warned_type.empty() ? 0u : 1u);
        EXPECT_THAT(log.text(), HasSubstr(expected_warning));
        EXPECT_THAT(
            text, HasSubstr(c.dimension == 3 ? "<values>0 0 0</values>" : "<values>0 0</values>"));
    }
}

TEST(ProjectQuadratic, QuadraticTypesAnywhereInTheModel)
{
    struct Case
    {
        InpModel model;
        bool quadratic = false;
    };
    // The digits alone do not decide: eight nodes are linear in 3D (C3D8, DC3D8) but quadratic in
    // the plane (CPE8R, DC2D8). Suffixes and case are ignored, and one quadratic element in a part
    // or an instance is enough.
    for (auto const& c : {
             Case{modelWithElementTypes({"C3D8"}), false},
             Case{modelWithElementTypes({"C3D20R"}), true},
             Case{modelWithElementTypes({"C3D10M"}), true},
             Case{modelWithElementTypes({"cpe8r"}), true},
             Case{modelWithElementTypes({"CPS4", "DC2D8"}), true},
             Case{modelWithElementTypes({"CPE4"}, {}, {"C3D15"}), true},
             Case{modelWithElementTypes({"CPE4"}, {"DC3D10"}), true},
             Case{modelWithElementTypes({"DC3D8", "CPE4P"}), false},
         })
    {
        EXPECT_EQ(hasQuadraticElements(c.model), c.quadratic) << c.model.elements[0].type;
    }
}

TEST(ProjectQuadratic, RaisesIntegrationAndVariableOrder)
{
    InpModel m = modelWithElementTypes({"C3D20"});
    // The coupled procedure has two process variables, so the test can see that the order is
    // raised for both and not just for the displacement.
    m.steps = {step("COUPLED TEMPERATURE-DISPLACEMENT")};
    std::string const text = render(m);
    EXPECT_THAT(text, HasSubstr("<integration_order>3</integration_order>"));
    EXPECT_EQ(count(text, "<order>2</order>"), 2u); // displacement and temperature
}

TEST(ProjectParameters, BoundaryParametersPerDofOnceAndFirstWins)
{
    InpModel m = modelWithElementTypes({"CPE4"}); // 2D
    // The same condition stands outside the steps, in the first step and, for DOF 1, in the
    // second. It must give one parameter and one condition per DOF. DOF 3 lies beyond the plane
    // model and gives neither.
    m.boundaries = {{"BASE", 1, 3, 0.5, ""}};
    m.steps = {step("STATIC"), step("STATIC")};
    // DOF 2 of BASE gets 0.7 after 0.5, and the first value stays. FIX has the value zero and
    // needs no parameter of its own, since zero conditions share "dirichlet_zero".
    m.steps[0].boundaries = {
        {"BASE", 1, 3, 0.5, ""}, {"BASE", 2, 2, 0.7, ""}, {"FIX", 1, 2, 0.0, ""}};
    m.steps[1].boundaries = {{"BASE", 1, 1, 0.5, ""}, {"ENC", 1, 6, 0.0, ""}};
    std::string const text = render(m);

    EXPECT_THAT(text, HasSubstr(constant("bc_BASE_dof1", "0.5") + constant("bc_BASE_dof2", "0.5")));
    EXPECT_EQ(count(text, "<name>bc_BASE_dof1</name>"), 1u);
    EXPECT_EQ(count(text, "<name>bc_BASE_dof2</name>"), 1u);
    EXPECT_THAT(text, Not(HasSubstr("bc_BASE_dof3")));
    EXPECT_THAT(text, Not(HasSubstr("bc_FIX")));
    // A search of the whole document: the rejected value may not survive even as an unused
    // parameter.
    EXPECT_THAT(text, Not(HasSubstr("0.7")));

    // Dirichlet entries: one per mesh, component and parameter.
    EXPECT_THAT(text, HasSubstr(dirichlet("model_BASE", "0", "bc_BASE_dof1") +
                                dirichlet("model_BASE", "1", "bc_BASE_dof2") +
                                dirichlet("model_FIX", "0", "dirichlet_zero") +
                                dirichlet("model_FIX", "1", "dirichlet_zero") +
                                dirichlet("model_ENC", "0", "dirichlet_zero") +
                                dirichlet("model_ENC", "1", "dirichlet_zero") +
                                "            </boundary_conditions>\n"));
}

TEST(ProjectParameters, TemperatureZeroFromFieldNodalTemperaturesOrFirstTemperatureCondition)
{
    InpModel m = modelWithElementTypes({"DC3D8"});
    m.steps = {step("HEAT TRANSFER")};
    // Without a given temperature the parameter is still written, as 0, since the heat transfer
    // process refers to it.
    EXPECT_THAT(render(m), HasSubstr(constant("temperature0", "0")));

    // Initial conditions of other types give no temperature.
    m.initial_conditions = {{"STRESS", "ALL", -100.0}, {"RATIO", "ALL", 0.25}};
    // The stress of -100 and the ratio of 0.25 come first in the list, so taking the first entry
    // without looking at its type would show here.
    EXPECT_THAT(render(m), HasSubstr(constant("temperature0", "0")));
    m.initial_conditions.push_back({"TEMPERATURE", "ALL", 30.0});
    EXPECT_THAT(render(m), HasSubstr(constant("temperature0", "30")));

    // With the flag set, the parameter reads the field temperature_ic from the domain mesh. The
    // field takes precedence over the constant, although the model still has its condition of 30.
    EXPECT_THAT(
        render(m, {}, true),
        HasSubstr(lines({"        <parameter>", "            <name>temperature0</name>",
                         "            <type>MeshNode</type>",
                         "            <field_name>temperature_ic</field_name>",
                         "            <mesh>model_domain</mesh>", "        </parameter>"})));
}

TEST(ProjectConditions, LoadsAndFluxesBecomeConditionsAndParameters)
{
    InpModel m = modelWithElementTypes({"C3D8"});
    m.materials["M"].expansion = 1e-5; // thermo-mechanical: both variables
    m.steps = {step("STATIC"), step("STATIC")};
    // Labels are written in upper case, so "p2" gives neumann_TOP_P2. The sign turns because a
    // pressure pushes against the outward normal: 100 becomes -100. The bare "P" still gets a
    // parameter, but no traction condition.
    m.steps[0].dloads = {{"TOP", "p2", 100.0, false, {}, ""},
                         {"TOP", "P", 7.0, false, {}, ""},
                         {"ALL", "GRAV", 10.0, true, {0.0, 0.0, -1.0}, ""}};
    // Blanks and tabs around a label are dropped before it enters a name: " s3\t" becomes S3. "Q"
    // passes into the parameter name unchanged.
    m.steps[0].dfluxes = {{"SIDE", " s3\t", 4.0, ""}, {"SIDE", "Q", 1.0, ""}};
    m.steps[1].dloads = {{"ALL", "GRAV", 20.0, true, {0.0, 0.0, -1.0}, ""}};
    // A value with an amplitude takes two parameters: the constant with the suffix "_base" and a
    // CurveScaled one under the plain name, to which the source term refers.
    m.steps[1].dfluxes = {{"HEAT", "bf ", 2.5, "RAMP"}};
    m.amplitudes["RAMP"] = {"RAMP", {{0.0, 0.0}, {1.0, 1.0}}};
    LogCapture log;
    std::string const text = render(m);

    EXPECT_THAT(text,
                HasSubstr(constant("neumann_TOP_P2", "-100") + constant("neumann_TOP_P", "-7") +
                          constant("dflux_SIDE_S3", "4") + constant("dflux_SIDE_Q", "1")));
    EXPECT_THAT(
        text,
        HasSubstr(constant("dflux_bf_HEAT_base", "2.5") +
                  lines({"        <parameter>", "            <name>dflux_bf_HEAT</name>",
                         "            <type>CurveScaled</type>", "            <curve>RAMP</curve>",
                         "            <parameter>dflux_bf_HEAT_base</parameter>",
                         "        </parameter>"})));
    // Only labels of at least two characters beginning with P give a traction.
    EXPECT_THAT(text, HasSubstr(lines({"                <boundary_condition>",
                                       "                    <mesh>model_dload_TOP_P2</mesh>",
                                       "                    <type>NormalTraction</type>",
                                       "                    <parameter>neumann_TOP_P2</parameter>",
                                       "                </boundary_condition>",
                                       "            </boundary_conditions>"})));
    // The condition checked above is the sole traction, so neither the "P" load nor the gravity
    // load has produced one.
    EXPECT_EQ(count(text, "NormalTraction"), 1u);
    EXPECT_THAT(text, HasSubstr("<mesh>model_dflux_SIDE_S3</mesh>"));
    // A flux label that names no face has no mesh: its condition is left
    // out, and its parameter stays.
    EXPECT_THAT(text, Not(HasSubstr("<mesh>model_dflux_SIDE_Q</mesh>")));
    EXPECT_THAT(log.text(),
                HasSubstr("warning: *DFLUX Q on 'SIDE', step 1 is left out of the project: its "
                          "mesh 'model_dflux_SIDE_Q' was not written (the label 'Q' is neither "
                          "BF, BFNU nor a face (S1, S2, ...))\n"));
    // The body flux of the second step is still a source term.
    EXPECT_THAT(
        text, HasSubstr(lines({"            <source_terms>", "                <source_term>",
                               "                    <mesh>model_dflux_bf_HEAT</mesh>",
                               "                    <type>Volumetric</type>",
                               "                    <parameter>dflux_bf_HEAT</parameter>",
                               "                </source_term>", "            </source_terms>"})));
    // The gravity of the last step with one decides.
    EXPECT_THAT(text, HasSubstr("<specific_body_force>0 0 -20</specific_body_force>"));
}

TEST(ProjectConditions, ConcentratedLoadsBeyondTheDimensionLeaveEmptySourceTerms)
{
    InpModel m = modelWithElementTypes({"CPE4"});
    m.steps = {step("STATIC")};
    // DOF 3 has no component in a plane model. The parameter is written all the same, and the
    // source_terms element remains without an entry, which the text below pins down.
    m.steps[0].cloads = {{"TIP", 3, 5.0, ""}};
    std::string const text = render(m);
    EXPECT_THAT(text, HasSubstr(constant("cload_TIP_dof3", "5")));
    EXPECT_THAT(text, HasSubstr("            </boundary_conditions>\n"
                                "            <source_terms>\n"
                                "            </source_terms>\n"
                                "        </process_variable>\n"));
}

TEST(ProjectMedia, PorousMediaIdsSubstitutesAndCurves)
{
    InpModel m = modelWithElementTypes({"C3D8P"});
    m.steps = {step("SOILS")};
    // An explicit zero, which the writer must not pass on: the expected solid density below is 1.
    m.materials["BETA"].density = 0.0;
    m.materials["BETA"].permeability = 2e-5;
    // A specific weight of zero gives the fluid density 1 directly. BETA has none set and goes
    // through the division: 0.101972 is 1 / 9.80665, so an unset specific weight counts as 1.
    m.materials["ALPHA"].specific_weight = 0.0;
    m.initial_conditions = {{"RATIO", "ALL", 0.0}}; // not positive: default porosity
    m.amplitudes["EMPTY"] = {"EMPTY", {}};
    m.amplitudes["STEP"] = {"STEP", {{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.5}}};
    // The id table names BETA alone. ALPHA falls back to 0 and does not fail, and both materials
    // appear with their own ids.
    std::string const text = render(m, {{"BETA", 1}}); // ALPHA missing: id 0

    EXPECT_THAT(text, HasSubstr("<constitutive_relation id=\"0\">\n"
                                "                <type>LinearElasticIsotropic</type>\n"
                                "                <youngs_modulus>E_ALPHA</youngs_modulus>"));
    EXPECT_THAT(text, HasSubstr("<constitutive_relation id=\"1\">\n"
                                "                <type>LinearElasticIsotropic</type>\n"
                                "                <youngs_modulus>E_BETA</youngs_modulus>"));
    // Fluid density 1 for a non-positive specific weight.
    EXPECT_THAT(text, HasSubstr("        <medium id=\"0\">\n"
                                "            <phases>\n"
                                "                <phase>\n"
                                "                    <type>AqueousLiquid</type>\n"
                                "                    <properties>\n" +
                                property("viscosity", "1", 6) + property("density", "1", 6)));
    // Otherwise sw / g with the default g; solid density 0 becomes 1.
    EXPECT_THAT(
        text,
        HasSubstr(
            lines({"        <medium id=\"1\">", "            <phases>", "                <phase>",
                   "                    <type>AqueousLiquid</type>",
                   "                    <properties>"}) +
            property("viscosity", "1", 6) + property("density", "0.101972", 6) +
            lines({"                    </properties>", "                </phase>",
                   "                <phase>", "                    <type>Solid</type>",
                   "                    <properties>"}) +
            property("density", "1", 6) +
            lines({"                    </properties>", "                </phase>",
                   "            </phases>", "            <properties>"}) +
            property("porosity", "0.5", 4) + property("biot_coefficient", "1", 4) +
            property("reference_temperature", "293.15", 4) + property("permeability", "2e-05", 4) +
            lines({"            </properties>", "        </medium>"})));
    // The pairs of an amplitude are turned into two rows: the times become the coords, the factors
    // the values. EMPTY has no points and no curve.
    EXPECT_THAT(text,
                HasSubstr(lines({"    <curves>", "        <curve>", "            <name>STEP</name>",
                                 "            <coords>0 1 2</coords>",
                                 "            <values>0 1 0.5</values>", "        </curve>",
                                 "    </curves>"})));
}

TEST(ProjectMedia, CurvesElementEvenWhenNoAmplitudeHasPoints)
{
    InpModel m = staticModel3d();
    // The pattern without its opening bracket matches both the opening and the closing tag, so
    // neither may be present.
    EXPECT_THAT(render(m), Not(HasSubstr("curves>")));
    // One amplitude, even without points, is enough for the element to be written; it then has no
    // entries.
    m.amplitudes["EMPTY"] = {"EMPTY", {}};
    EXPECT_THAT(render(m), HasSubstr("    </parameters>\n    <curves>\n    </curves>\n"));
}

TEST(ProjectXml, DeckNamesAreEscaped)
{
    InpModel m = modelWithElementTypes({"C3D8"});
    m.materials["S&P"].youngs_modulus = 1.0;
    m.amplitudes["<R>"] = {"<R>", {{0.0, 1.0}}};
    m.steps = {step("STATIC")};
    // The set name holds all three characters that need escaping in text, and the amplitude name
    // two of them, so one condition carries them into a mesh name, a parameter name and a curve.
    m.steps[0].boundaries = {{"A&B<1>", 1, 1, 2.0, "<R>"}};
    m.steps[0].cloads = {{"A&B<1>", 2, 3.0, ""}};
    std::string const text = render(m, {{"S&P", 0}});

    // The file name has '_' for the characters a file name may not hold.
    EXPECT_THAT(text, HasSubstr("<mesh>model_A&amp;B_1_.vtu</mesh>"));
    EXPECT_THAT(text, HasSubstr("<youngs_modulus>E_S&amp;P</youngs_modulus>"));
    EXPECT_THAT(text, HasSubstr("<name>bc_A&amp;B&lt;1&gt;_dof1</name>"));
    EXPECT_THAT(text, HasSubstr("<curve>&lt;R&gt;</curve>"));
    EXPECT_THAT(text, HasSubstr("<name>&lt;R&gt;</name>"));
    // Two rules meet in one condition. The mesh name follows the file name, where the angle
    // brackets became '_', while the parameter keeps the deck's name and escapes them. The
    // ampersand is kept and escaped in both.
    EXPECT_THAT(text, HasSubstr(dirichlet("model_A&amp;B_1_", "0", "bc_A&amp;B&lt;1&gt;_dof1")));
    EXPECT_THAT(text, HasSubstr("<parameter>cload_A&amp;B&lt;1&gt;_dof2</parameter>"));
    // Quotation marks stay as they are. They need escaping inside attribute values, not in element
    // text.
    EXPECT_EQ(escapeXmlText("plain-Name_1.x\"'"), "plain-Name_1.x\"'");
}

// XML 1.0 allows no control character but tab, line feed and carriage
// return; every other byte of an ISO-8859-1 document is a character.
TEST(ProjectXml, EscapeReplacesCharactersXmlDoesNotAllow)
{
    struct Case
    {
        std::string text;
        std::string escaped;
        bool warned;
    };
    // The first literal is split because a hexadecimal escape takes in as many hex digits as
    // follow: "\x01b" would be one character. The string with the NUL is built with its length,
    // since otherwise it would end before that byte.
    for (auto const& c :
         {Case{"a\x01"
               "b\x1b[2J",
               "a_b_[2J", true},
          Case{std::string("nul\0", 4), "nul_", true}, Case{"<\x1f>&", "&lt;_&gt;&amp;", true},
          Case{"tab\tlf\ncr\r", "tab\tlf\ncr\r", false},
          Case{"del\x7f latin\xe9 c1\x85", "del\x7f latin\xe9 c1\x85", false}})
    {
        LogCapture log;
        EXPECT_EQ(escapeXmlText(c.text), c.escaped);
        if (c.warned)
        {
            // The warning shows the text as it was before the replacement, made printable, so that
            // the name can be found in the deck.
            EXPECT_EQ(log.text(),
                      "warning: Characters not allowed in XML replaced by '_' in the project "
                      "text '" +
                          BaseLib::printable(c.text) + "'\n");
        }
        else
        {
            EXPECT_EQ(log.text(), "");
        }
    }
}

// A material name reaches the document in several texts; each cleaned text
// is named in one warning only.
TEST(ProjectXml, ControlCharactersInDeckNamesAreReplacedWithOneWarningPerText)
{
    InpModel m = modelWithElementTypes({"C3D8"});
    std::string const name = "S\x01P\x1b";
    m.materials[name].youngs_modulus = 1.0;
    m.steps = {step("STATIC")};
    LogCapture log;
    std::string const text = render(m, {{name, 0}}); // well-formed, as render checks
    // The cleaned name appears both where the parameter is defined and where it is referred to.
    // Both must be changed in the same way, or the reference would lead nowhere.
    EXPECT_THAT(text, HasSubstr("<youngs_modulus>E_S_P_</youngs_modulus>"));
    EXPECT_THAT(text, HasSubstr("<name>E_S_P_</name>"));
    std::vector<std::string> warnings;
    for (auto const& line : splitLines(log.text()))
    {
        if (line.find("warning: Characters not allowed in XML") == 0)
        {
            warnings.push_back(line);
        }
    }
    // The doubled backslashes stand for single ones: the log holds the printable form \x01, not
    // the control character itself.
    EXPECT_THAT(warnings, ::testing::Contains(HasSubstr("project text 'E_S\\x01P\\x1b'")));
    // A set drops repeated lines, so equal sizes mean that no warning was printed twice.
    EXPECT_EQ(std::set<std::string>(warnings.begin(), warnings.end()).size(), warnings.size());
}

TEST(ProjectFileOutput, UnopenableFileIsReportedAndNothingWritten)
{
    TempDir dir;
    ExportPlan const plan;
    // The writer does not create directories. The one given here does not exist, so opening the
    // file fails and the function returns false.
    ProjectFileContext const context{"model", dir / "missing", "model_domain.vtu", plan};
    std::string const path = (dir / "missing" / "model.prj").string();
    LogCapture log;
    EXPECT_FALSE(writeProjectFile(staticModel3d(), context, {}));
    EXPECT_EQ(log.text(), "info: Generating PRJ file: " + path +
                              "\n"
                              "error: Cannot write file " +
                              path + ": No such file or directory\n");
    // Checks that the failed call left nothing behind, not even the directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ProjectFileOutput, ExistingFileIsReplaced)
{
    TempDir dir;
    // The old content is far longer than a small project. If the file were overwritten in place
    // and not truncated, part of the '#' characters would remain after the closing tag.
    writeFile(dir / "model.prj", std::string(100000, '#'));
    ExportPlan const plan;
    ProjectFileContext const context{"model", dir.path(), "model_domain.vtu", plan};
    EXPECT_TRUE(writeProjectFile(staticModel3d(), context, {}));
    std::string const text = readFile(dir / "model.prj");
    // The closing tag with its line end has 15 characters, so this says that the document ends
    // with it.
    EXPECT_EQ(text.rfind("</VELDProject>\n"), text.size() - 15);
    EXPECT_THAT(text, Not(HasSubstr("#")));
}

TEST(ProjectFormatting, NumbersAsPrintfGeneral)
{
    struct Case
    {
        double value;
        char const* text;
    };
    // Six significant digits as with %g: 1234567 is rounded to 1.23457e+06. The exponent form
    // starts at a million and below 0.0001, so 100000 and 0.0001 stay plain while 1e-5 becomes
    // 1e-05.
    for (auto const& c : {Case{2.1e11, "2.1e+11"}, Case{0.3, "0.3"}, Case{293.15, "293.15"},
                          Case{1e-5, "1e-05"}, Case{1e10, "1e+10"}, Case{1234567, "1.23457e+06"},
                          Case{100000, "100000"}, Case{0.0001, "0.0001"}, Case{-0.5, "-0.5"}})
    {
        EXPECT_EQ(formatNumber(c.value), c.text);
    }
    EXPECT_EQ(indent(0), "");
    EXPECT_EQ(indent(3), std::string(12, ' '));
}

TEST(ProjectFormatting, IndependentOfTheGlobalLocale)
{
    // Under this locale a stream would write 0.3 as "0,3" and 1234 as "1.234". The string "\3" is
    // one character of value 3, the group size, not the digit.
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the facet and deletes it with its last copy, so there is no
    // delete here. The call returns the locale that was in force, which is needed to restore it.
    std::locale const previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    InpModel m = staticModel3d();
    m.materials["M"].youngs_modulus = 2.1e11;
    m.materials["M"].poisson_ratio = 0.3;
    m.materials["M"].density = 7850;
    // The id has four digits on purpose: a smaller one has no thousands separator and would not
    // reveal an integer written through the locale.
    std::string const text = render(m, {{"M", 1234}});
    // Restored before the checks, so that the tests after this one run under their usual locale
    // whatever the checks find.
    std::locale::global(previous);

    EXPECT_THAT(text, HasSubstr(constant("E_M", "2.1e+11") + constant("nu_M", "0.3")));
    EXPECT_THAT(text, HasSubstr("<medium id=\"1234\">"));
    EXPECT_THAT(text, HasSubstr("<value>7850</value>"));
}

TEST(ProjectConditions, ScalarDirichletOnceWithTheFirstValueOfItsOwnDof)
{
    InpModel m = modelWithElementTypes({"C3D8"});
    // Conditions outside the steps come before those of the first step. The zero for PP given here
    // therefore wins over the 5 in the step, and PP uses dirichlet_zero without a parameter
    // bc_PP_dof8.
    m.boundaries = {{"HOT", 11, 11, 20.0, ""}, {"PP", 8, 8, 0.0, ""}};
    m.sfilms = {{"GLOBALFILM", "F", 1.0, 2.0}}; // outside a step: not used
    InpStep s = step("");
    s.boundaries = {{"HOT", 11, 11, 20.0, ""},
                    {"HOT", 11, 11, 0.0, ""},
                    {"HOT", 11, 11, 30.0, ""},
                    {"PP", 8, 8, 5.0, ""},
                    {"PP", 8, 8, 0.0, ""}};
    // The first value given for a DOF stays; the later ones (the reader
    // names them) are not applied.
    std::string const temperature_bcs = dirichlet("model_HOT", "0", "bc_HOT_dof11");
    std::string const pressure_bcs = dirichlet("model_PP", "0", "dirichlet_zero");
    struct Case
    {
        char const* procedure;
        std::string temperature; ///< expected conditions; empty: no such variable
        std::string pressure;
    };
    // The same conditions go through four procedures. DOF 11 appears when the process has a
    // temperature, DOF 8 when it has a pressure, and FREQUENCY has neither variable, so both
    // blocks must be absent.
    for (auto const& c : {Case{"COUPLED TEMPERATURE-DISPLACEMENT", temperature_bcs, ""},
                          Case{"HEAT TRANSFER", temperature_bcs, ""},
                          Case{"SOILS", "", pressure_bcs}, Case{"FREQUENCY", "", ""}})
    {
        SCOPED_TRACE(c.procedure);
        s.procedure = c.procedure;
        m.steps = {s};
        std::string const text = render(m);
        auto expect_conditions = [&](std::string const& variable, std::string const& expected)
        {
            std::string const block = processVariable(text, variable);
            if (expected.empty())
            {
                EXPECT_EQ(block, "");
                return;
            }
            // The expected conditions stand directly between the opening and the closing line, so
            // a second entry for the same set and DOF would fail.
            EXPECT_THAT(block, HasSubstr("            <boundary_conditions>\n" + expected +
                                         "            </boundary_conditions>\n"));
        };
        expect_conditions("temperature", c.temperature);
        expect_conditions("pressure", c.pressure);
        EXPECT_THAT(processVariable(text, "displacement"), Not(HasSubstr("model_HOT")));
        EXPECT_THAT(processVariable(text, "displacement"), Not(HasSubstr("model_PP")));
        // Parameters: only those of the first values.
        EXPECT_THAT(text, HasSubstr(constant("bc_HOT_dof11", "20") + "    </parameters>"));
        EXPECT_THAT(text, Not(HasSubstr("bc_PP_dof8")));
        EXPECT_THAT(text, Not(HasSubstr("GLOBALFILM")));
    }
}

TEST(ProjectGravity, BodyForceFromFirstLoadOfLastStepFluidDensityFromLastPositiveLoad)
{
    auto gravity = [](double magnitude, std::array<double, 3> direction)
    {
        return InpDload{"ALL", "GRAV", magnitude, true, {direction[0], direction[1], direction[2]},
                        ""};
    };
    InpDload const pressure{"TOP", "P2", 7.0, false, {}, ""};
    struct Case
    {
        char const* what;
        std::vector<std::vector<InpDload>> step_loads;
        char const* body_force;
        char const* fluid_density; ///< specific weight 10 divided by g
    };
    // Row two: the last step with gravity is the second, and its first gravity load gives 2 * (0,
    // 0, -1). The density uses the last positive magnitude, 4, so 10 / 4 = 2.5; the -3 after it is
    // passed over. Row three: -2 * (1, -1, 0.5) gives the force, but without a positive magnitude
    // g is 9.80665 and the density 1.01972.
    for (auto const& c : {
             Case{"no gravity", {{pressure}}, "0 0 0", "1.01972"},
             Case{"later steps and later loads",
                  {{gravity(5.0, {1, 0, 0})},
                   {gravity(2.0, {0, 0, -1}), pressure, gravity(4.0, {0, 1, 0}),
                    gravity(-3.0, {0, 0, 1})},
                   {pressure}},
                  "0 0 -2",
                  "2.5"},
             Case{"only non-positive magnitudes",
                  {{gravity(-2.0, {1, -1, 0.5}), gravity(0.0, {0, 0, 1})}},
                  "-2 2 -1",
                  "1.01972"},
         })
    {
        SCOPED_TRACE(c.what);
        InpModel m = modelWithElementTypes({"C3D8P"});
        // A specific weight of 10 makes the expected density show directly which g was used.
        m.materials["SOIL"].specific_weight = 10.0;
        for (auto const& loads : c.step_loads)
        {
            m.steps.push_back(step("SOILS"));
            m.steps.back().dloads = loads;
        }
        std::string const text = render(m);
        EXPECT_THAT(text, HasSubstr(std::string("            <specific_body_force>") +
                                    c.body_force + "</specific_body_force>\n"));
        EXPECT_THAT(text, HasSubstr(lines({"                    <type>AqueousLiquid</type>",
                                           "                    <properties>"}) +
                                    property("viscosity", "1", 6) +
                                    property("density", c.fluid_density, 6)));
    }
}

TEST(ProjectMedia, ThermalPropertiesDependOnTheProcessType)
{
    InpModel m = modelWithElementTypes({"DC3D8"});
    // Each material leaves out something different: A has conductivity without a density, B a
    // density alone, C a heat capacity without conductivity. Together they show which properties
    // appear just when given.
    m.materials["A"].conductivity = 45.0; // density 0: substitute 1
    m.materials["B"].density = 7850.0;
    m.materials["C"].specific_heat = 500.0;
    m.materials["C"].density = 2.0;

    // Builds the expected medium with a solid phase. The second block, for properties of the
    // medium itself, is left out entirely when there are none, so an empty properties element in
    // the document would not match.
    auto medium = [](int id, std::string const& solid_properties, std::string const& own)
    {
        std::string text =
            lines({"        <medium id=\"" + std::to_string(id) + "\">", "            <phases>",
                   "                <phase>", "                    <type>Solid</type>",
                   "                    <properties>"}) +
            solid_properties +
            lines({"                    </properties>", "                </phase>",
                   "            </phases>"});
        if (!own.empty())
        {
            text += "            <properties>\n" + own + "            </properties>\n";
        }
        return text + "        </medium>\n";
    };
    std::string const reference = property("reference_temperature", "0", 4);
    std::string const no_expansion = property("thermal_expansivity", "0", 6);
    struct Case
    {
        char const* procedure;
        std::string media;
    };
    // The procedures share most of the text and differ in two points: the coupled one writes an
    // expansivity of 0 for each material, and heat transfer repeats the conductivity of A as
    // "diffusion" on the medium. The static step has no thermal load or expansion, yet still
    // writes conductivity and heat capacity.
    for (auto const& c : {
             Case{"STATIC",
                  medium(0, property("density", "1", 6) + property("thermal_conductivity", "45", 6),
                         reference) +
                      medium(1, property("density", "7850", 6), "") +
                      medium(2,
                             property("density", "2", 6) +
                                 property("specific_heat_capacity", "500", 6),
                             "")},
             Case{"COUPLED TEMPERATURE-DISPLACEMENT",
                  medium(0,
                         property("density", "1", 6) + property("thermal_conductivity", "45", 6) +
                             no_expansion,
                         reference) +
                      medium(1, property("density", "7850", 6) + no_expansion, "") +
                      medium(2,
                             property("density", "2", 6) +
                                 property("specific_heat_capacity", "500", 6) + no_expansion,
                             "")},
             Case{"HEAT TRANSFER",
                  medium(0, property("density", "1", 6) + property("thermal_conductivity", "45", 6),
                         property("diffusion", "45", 4) + reference) +
                      medium(1, property("density", "7850", 6), "") +
                      medium(2,
                             property("density", "2", 6) +
                                 property("specific_heat_capacity", "500", 6),
                             "")},
         })
    {
        SCOPED_TRACE(c.procedure);
        m.steps = {step(c.procedure)};
        // The opening and closing media tags are part of the expected text, so the section may
        // hold these three media and nothing else.
        EXPECT_THAT(render(m, {{"A", 0}, {"B", 1}, {"C", 2}}),
                    HasSubstr("    <media>\n" + c.media + "    </media>\n"));
    }
}

TEST(ProjectConditions, FilmsOnceInStepOrderWithUpperCaseFaceLabels)
{
    InpModel m = modelWithElementTypes({"DC3D8"});
    m.steps = {step("HEAT TRANSFER"), step("HEAT TRANSFER")};
    // The first number is the sink temperature, the second the coefficient: "f3" with 20 and 15
    // gives film_temp 20 and film_coeff 15. The label is written in upper case, which makes it the
    // same film as the "F3" of the second step.
    m.steps[0].films = {{"WALL", "f3", 20.0, 15.0}, {"WALL", "S2", 1.0, 2.0}};
    m.steps[1].films = {{"WALL", "F3", 30.0, 40.0}}; // another value: the first stays
    m.steps[1].sfilms = {{"OUTER", "F", 25.0, 10.0}};
    LogCapture log;
    std::string const text = render(m);

    // The film on S2 keeps its two parameters although its condition is left out. The key of a
    // surface film is the bare surface name, without the "film_" that element films carry.
    EXPECT_THAT(text, HasSubstr(constant("film_coeff_film_WALL_F3", "15") +
                                constant("film_temp_film_WALL_F3", "20") +
                                constant("film_coeff_film_WALL_S2", "2") +
                                constant("film_temp_film_WALL_S2", "1") +
                                constant("film_coeff_OUTER", "10") +
                                constant("film_temp_OUTER", "25") + "    </parameters>\n"));
    auto robin = [](std::string const& mesh, std::string const& key)
    {
        return lines({"                <boundary_condition>",
                      "                    <mesh>" + mesh + "</mesh>",
                      "                    <type>Robin</type>",
                      "                    <alpha>film_coeff_" + key + "</alpha>",
                      "                    <u_0>film_temp_" + key + "</u_0>",
                      "                </boundary_condition>"});
    };
    // The list holds two conditions for the four films given: the repeated F3 adds none and S2 has
    // no mesh. The order follows the steps.
    EXPECT_THAT(processVariable(text, "temperature"),
                HasSubstr("            <boundary_conditions>\n" +
                          robin("model_film_WALL_F3", "film_WALL_F3") +
                          robin("model_OUTER", "OUTER") + "            </boundary_conditions>\n"));
    // A face label that is not F1, F2, ... has no mesh: the film is left out.
    EXPECT_THAT(log.text(),
                HasSubstr("warning: *FILM S2 on 'WALL', step 1 is left out of the project: its "
                          "mesh 'model_film_WALL_S2' was not written (the face label 'S2' is not "
                          "one of F1, F2, ...)\n"));
}
