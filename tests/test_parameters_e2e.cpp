// The whole program on the decks of tests/data/parameters: parameters that
// change what the deck means. Each project must equal the expected document
// of the same name, and the log must name what was not converted.

#include "TestHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

using namespace testing_helpers;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// The path built here is also the one handed to the program, so the warnings repeat it word for
// word. That is why the tests put this string into the messages they expect.
std::string parametersDeck(std::string const& stem)
{
    return testData("parameters/" + stem + ".inp");
}

/// Converts the deck, compares its project with the expected one and
/// returns what the program printed.
std::string convertAndCompare(std::string const& stem)
{
    // Each call converts into its own folder, so a test that needs more than the printed text,
    // such as another exit status, has to run the program again.
    TempDir dir;
    auto const run = runInp2veldProgram({parametersDeck(stem), "out"}, dir.path());
    // An EXPECT, because ASSERT_EQ returns without a value and would not compile in a function
    // that returns a string. After a failed run the comparison below still happens, and the caller
    // still gets the output.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The project is named after the deck's stem: "velocity" is read from out/velocity.prj and
    // compared with parameters/velocity.prj.
    auto const written = readFile(dir / "out" / (stem + ".prj"));
    EXPECT_EQ(splitLines(written), splitLines(readFile(testData("parameters/" + stem + ".prj"))));
    return run.out;
}

} // namespace

// That the displacements stay is checked inside convertAndCompare, by the expected project; the
// body itself looks only at the log.
TEST(ParametersEndToEnd, BoundaryOfTypeVelocityIsLeftOutAndTheDisplacementsStay)
{
    auto const out = convertAndCompare("velocity");
    std::string const deck = parametersDeck("velocity");
    // The 27 is the keyword's line in velocity.inp, so adding or removing lines above it in the
    // deck means changing this number too.
    EXPECT_THAT(out, HasSubstr("warning: " + deck +
                               ":27: *BOUNDARY, TYPE=VELOCITY is not converted: the project "
                               "prescribes the values of a field, not their rates; its "
                               "conditions are left out\n"));
    // The total is the sum of the two counts in brackets, here 0 + 1 = 1.
    EXPECT_THAT(out, HasSubstr("warning: Conditions left out of the project: 1 (0 whose meshes "
                               "were not written, 1 the project cannot express)\n"));
}

TEST(ParametersEndToEnd, OrthotropicElasticityKeepsItsFirstTwoConstantsWithAWarning)
{
    auto const out = convertAndCompare("orthotropic");
    std::string const deck = parametersDeck("orthotropic");
    EXPECT_THAT(out, HasSubstr("warning: *ELASTIC, TYPE=ORTHOTROPIC (1 line, first at " + deck +
                               ":19) is not honoured: the medium is isotropic; E and nu are "
                               "written from the first two constants, which are not Young's "
                               "modulus and Poisson's ratio\n"));
    EXPECT_THAT(out,
                HasSubstr("warning: Parameters not honoured: 1 (*ELASTIC TYPE=ORTHOTROPIC)\n"));

    // Converted as well as it can be, it still counts as something left out.
    TempDir dir;
    // The same deck ended with status 0 in convertAndCompare; only --strict turns what was left
    // out into status 3.
    auto const strict = runInp2veldProgram({"--strict", deck, "out"}, dir.path());
    EXPECT_EQ(strict.status, 3) << strict.out;
}

// No assertion here mentions temperature: a temperature written by mistake would show as a
// difference from the expected project in convertAndCompare.
TEST(ParametersEndToEnd, StressInitialConditionsAreNamedAndGiveNoTemperature)
{
    auto const out = convertAndCompare("stress_ic");
    EXPECT_THAT(out, HasSubstr("warning: *INITIAL CONDITIONS, TYPE=STRESS (1 line, first at " +
                               parametersDeck("stress_ic") +
                               ":22) is not converted: these initial conditions are left out\n"));
}

TEST(ParametersEndToEnd, NodesFromTheInputFileGiveTheOutputsOfTheDeckThatListsThem)
{
    TempDir dir;
    // This run supplies the reference for every comparison below, so the test stops if it fails.
    auto const listed = runInp2veldProgram({testData("project/block.inp"), "listed"}, dir.path());
    ASSERT_EQ(listed.status, 0) << listed.out;
    auto const input = runInp2veldProgram({parametersDeck("node_input"), "input"}, dir.path());
    ASSERT_EQ(input.status, 0) << input.out;
    EXPECT_THAT(input.out, HasSubstr("info: Reading included file: "));
    EXPECT_THAT(input.out, Not(HasSubstr("not honoured")));

    std::string const project = readFile(dir / "input/node_input.prj");
    // The two decks differ in stem, so the reference is renamed before comparing: "block_FIX"
    // would become "node_input_FIX". Every "block" in the text is replaced, including one that
    // does not come from the stem.
    std::string const expected =
        std::regex_replace(readFile(dir / "listed/block.prj"), std::regex("block"), "node_input");
    EXPECT_EQ(splitLines(project), splitLines(expected));
    // The meshes are compared without any renaming, so this holds only while their content does
    // not depend on the deck's name.
    EXPECT_EQ(readFile(dir / "input/node_input_domain.vtu"),
              readFile(dir / "listed/block_domain.vtu"));
    EXPECT_EQ(readFile(dir / "input/node_input_FIX.vtu"), readFile(dir / "listed/block_FIX.vtu"));
}

TEST(ParametersEndToEnd, TheReportCountsEveryConditionItNamesAndEveryParameter)
{
    TempDir dir;
    std::string const deck = parametersDeck("left_out");
    auto const run = runInp2veldProgram({deck, "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    // The report counts distinct parameters, not the lines that use them: *STEP, INC stands on 2
    // lines but adds one to the 4.
    auto const& out = run.out;
    // The rotations of ENCASTRE and the moment share one warning; each is
    // still counted.
    for (std::string const& line : std::vector<std::string>{
             std::string("warning: 4 conditions on DOFs left out of the project: the solid "
                         "domain has no rotations (the first: *BOUNDARY on 'FIX', DOF 4, step "
                         "1)\n"),
             std::string("warning: 1 condition on DOFs left out of the project: the process "
                         "SMALL_DEFORMATION does not solve pore pressure (the first: *BOUNDARY "
                         "on 'TOP', DOF 8, step 1)\n"),
             "warning: " + deck +
                 ":23: *CLOAD on 'TOP', DOF 3 stands outside a step and is left out: loads act "
                 "within steps\n",
             std::string("warning: Conditions left out of the project: 6 (0 whose meshes were "
                         "not written, 6 the project cannot express)\n"),
             "warning: *SOLID SECTION, ORIENTATION (1 line, first at " + deck +
                 ":21) is not honoured: the material axes are taken as the global axes\n",
             "warning: *STEP, INC (2 lines, first at " + deck + ":24) is not honoured\n",
             "warning: *STEP, PERTURBATION (1 line, first at " + deck +
                 ":35) is not honoured: the step's conditions are written as those of a general "
                 "step, not as a perturbation about the state before it\n",
             std::string("warning: Parameters not honoured: 4 (*SOLID SECTION ORIENTATION, *STEP "
                         "INC, *STATIC SOLVER, *STEP PERTURBATION)\n"),
             std::string("warning: Not everything in the deck was converted: 0 elements skipped, "
                         "0 keywords and 0 step procedures not converted, 4 parameters not "
                         "honoured, 6 conditions left out; see the warnings above\n"),
         })
    {
        // Counting, unlike HasSubstr, also fails when a warning is printed twice.
        EXPECT_EQ(countOccurrences(out, line), 1u) << line;
    }

    // The conditions the warnings name add up to the report's count.
    std::size_t named = countOccurrences(out, "stands outside a step");
    // The optional "s" lets both "4 conditions" and "1 condition" match; the summary line has
    // other wording and is not added in.
    std::regex const grouped("warning: ([0-9]+) conditions? on DOFs left out");
    for (std::sregex_iterator it(out.begin(), out.end(), grouped), end; it != end; ++it)
        named += std::stoul((*it)[1]);
    // One load outside a step, plus 4 rotational conditions, plus 1 on pore pressure gives 6, the
    // total the report states.
    EXPECT_EQ(named, 6u);

    // The load on DOF 3 stays a source term; the moment is none.
    std::string const project = readFile(dir / "out/left_out.prj");
    EXPECT_THAT(project, HasSubstr("<parameter>cload_TOP_dof3</parameter>"));
    // DOF 5 is a rotation, so a source term of this name would mean the moment had been written
    // although the log calls it left out.
    EXPECT_THAT(project, Not(HasSubstr("<parameter>cload_TOP_dof5</parameter>")));
}
