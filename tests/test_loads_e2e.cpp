// The loads of a deck as the project carries them: each condition and each
// parameter once, time curves on every load, pressures and fluxes on named
// surfaces, concentrated fluxes, and what later steps change. The program
// runs on the small decks of tests/data/loads; the last tests run it on
// every deck of the tree and of the shared corpus.

#include "TestHelpers.h"
#include "VtkTestHelpers.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <vector>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>

using namespace testing_helpers;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// What one run of the program left behind. The path lies inside the caller's TempDir, so that
// directory must outlive the use of it.
struct Conversion
{
    ProgramRun run;
    std::string project;
    fs::path out;
};

// Runs the program on one deck and loads the project it wrote. It does not check the exit status;
// that is left to the tests, since some decks are expected to fail.
Conversion convert(TempDir const& dir, std::string const& deck,
                   std::vector<std::string> const& options = {})
{
    std::vector<std::string> args = options;
    args.push_back(deck);
    // A relative name, which lands inside the temporary directory because the program is run
    // there.
    args.emplace_back("out");
    Conversion c;
    c.run = runInp2veldProgram(args, dir.path());
    c.out = dir / "out";
    // The project is named after the deck: "loads/changed.inp" gives "changed" and so
    // "out/changed.prj".
    std::string const stem = fs::path(deck).filename().replace_extension("").string();
    // Without a project file the text stays empty, which the test over every deck uses to
    // recognise a deck that was not converted.
    if (fs::exists(c.out / (stem + ".prj")))
        c.project = readFile(c.out / (stem + ".prj"));
    return c;
}

Conversion convertLoads(TempDir const& dir, std::string const& name,
                        std::vector<std::string> const& options = {})
{
    return convert(dir, testData("loads/" + name + ".inp"), options);
}

// Ends each line with a newline, the last one too, so that the blocks built from it can be joined
// with + and then match neighbouring elements of the project.
std::string lines(std::vector<std::string> const& list)
{
    std::string text;
    for (auto const& line : list)
        text += line + "\n";
    return text;
}

// The match is on exact text, so the indentation, the order of the lines and the way the number is
// written all count: "-10" would not match "-10.0".
std::string constant(std::string const& name, std::string const& value)
{
    return lines({"        <parameter>", "            <name>" + name + "</name>",
                  "            <type>Constant</type>", "            <value>" + value + "</value>",
                  "        </parameter>"});
}

// A load with a time curve takes two parameters: a constant holding the value, named with "_base",
// and directly after it the scaled one that refers to it. The condition itself names the scaled
// one, without the suffix.
std::string curveScaled(std::string const& name, std::string const& value, std::string const& curve)
{
    return constant(name + "_base", value) +
           lines({"        <parameter>", "            <name>" + name + "</name>",
                  "            <type>CurveScaled</type>",
                  "            <curve>" + curve + "</curve>",
                  "            <parameter>" + name + "_base</parameter>", "        </parameter>"});
}

// This condition has no component line, unlike those built by entry, because a pressure acts along
// the surface normal.
std::string normalTraction(std::string const& mesh, std::string const& parameter)
{
    return lines({"                <boundary_condition>",
                  "                    <mesh>" + mesh + "</mesh>",
                  "                    <type>NormalTraction</type>",
                  "                    <parameter>" + parameter + "</parameter>",
                  "                </boundary_condition>"});
}

// Serves both boundary conditions and source terms through the tag. The component counts from 0,
// so DOF 3 of the deck is component "2"; the temperature, DOF 11, is component "0" of its own
// process.
std::string entry(std::string const& tag, std::string const& mesh, std::string const& type,
                  std::string const& component, std::string const& parameter)
{
    return lines({"                <" + tag + ">", "                    <mesh>" + mesh + "</mesh>",
                  "                    <type>" + type + "</type>",
                  "                    <component>" + component + "</component>",
                  "                    <parameter>" + parameter + "</parameter>",
                  "                </" + tag + ">"});
}

/// The bulk node ids of each cell of a surface mesh, as sets, and the bulk
/// element id of each cell.
struct SurfaceCells
{
    // Runs parallel to elements: entry i of both belongs to cell i of the mesh file.
    std::vector<std::set<long>> nodes;
    std::vector<long> elements;
};

// Translates a surface mesh back to the numbering of the domain mesh, so that a test can tell
// which faces of which elements were cut out. The ids count from 0: deck node 5 of the block is id
// 4.
SurfaceCells surfaceCells(fs::path const& file)
{
    auto const grid = readVtu(file);
    SurfaceCells cells;
    auto* bulk_nodes = grid->GetPointData()->GetArray("bulk_node_ids");
    auto* bulk_elements = grid->GetCellData()->GetArray("bulk_element_ids");
    // An empty result makes the comparison in the test fail, where reading through a null array
    // would crash the test program.
    if (bulk_nodes == nullptr || bulk_elements == nullptr)
        return cells;
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c)
    {
        auto ids = vtkSmartPointer<vtkIdList>::New();
        grid->GetCellPoints(c, ids);
        // A set forgets the corner a face starts at and its direction, so these tests fix which
        // nodes a face has but not its orientation.
        std::set<long> nodes;
        // The cell holds point numbers local to the surface mesh; the array maps them to nodes of
        // the domain.
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            nodes.insert(static_cast<long>(bulk_nodes->GetTuple1(ids->GetId(k))));
        cells.nodes.push_back(nodes);
        cells.elements.push_back(static_cast<long>(bulk_elements->GetTuple1(c)));
    }
    return cells;
}
} // namespace

TEST(Loads, RestatedInEveryStepIsOneSourceTermAndOneParameter)
{
    TempDir dir;
    auto const c = convertLoads(dir, "restated");
    // The program output is attached because the text checks after a failed run would say nothing
    // about the cause.
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    // The whole document: one Nodal source term, one parameter.
    EXPECT_EQ(splitLines(c.project), splitLines(readFile(testData("loads/restated.prj"))));
    // The closing bracket in the search text keeps the enclosing <source_terms> from being
    // counted.
    EXPECT_EQ(countOccurrences(c.project, "<source_term>"), 1u);
    EXPECT_EQ(countOccurrences(c.project, "<name>cload_LOAD_dof2</name>"), 1u);
    // The same value in every step changes nothing: no warning about it.
    EXPECT_THAT(c.run.out, Not(HasSubstr("takes the values")));
    EXPECT_THAT(c.run.out, HasSubstr("info: The deck has 3 steps: the project applies the "
                                     "conditions of every step from the start of one time loop\n"));
}

TEST(Loads, AnotherValueInALaterStepKeepsTheFirstWithOneWarning)
{
    TempDir dir;
    auto const c = convertLoads(dir, "changed");
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    // Both values appear with their steps, and the first one wins: -10 is applied from the start
    // and -20 is reported but not used.
    std::string const warning =
        "warning: *CLOAD on 'LOAD', DOF 2 takes the values -10 (step 1), -20 (step 2); the "
        "project applies -10 from the start (parameter 'cload_LOAD_dof2')\n";
    EXPECT_EQ(countOccurrences(c.run.out, warning), 1u) << c.run.out;
    // Searching for the bare parameter name also finds a second message with another wording,
    // which the full text above would miss.
    EXPECT_EQ(countOccurrences(c.run.out, "cload_LOAD_dof2"), 1u) << "one warning, not two";
    EXPECT_THAT(c.project, HasSubstr(constant("cload_LOAD_dof2", "-10")));
    EXPECT_THAT(c.project, Not(HasSubstr("-20")));
    EXPECT_EQ(countOccurrences(c.project, "<source_term>"), 1u);
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: Conditions that change between steps, applied as first "
                          "given: 1\n"));

    // --strict counts the change as something left out.
    TempDir strict_dir;
    // The same deck returned 0 above, so the option alone turns the change into status 3. The
    // separate directory keeps the results of the first run out of this one.
    EXPECT_EQ(convertLoads(strict_dir, "changed", {"--strict"}).run.status, 3);
}

TEST(Loads, AmplitudesScaleEveryLoadAndAnUndefinedOneLeavesAConstant)
{
    TempDir dir;
    auto const c = convertLoads(dir, "amplitude");
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    // A concentrated load, an element pressure and a surface pressure each get their own pair of
    // parameters, all three referring to the one curve RAMP.
    EXPECT_THAT(c.project, HasSubstr(curveScaled("cload_LOAD_dof2", "-10", "RAMP")));
    EXPECT_THAT(c.project, HasSubstr(curveScaled("neumann_BLOCK_P2", "-3", "RAMP")));
    EXPECT_THAT(c.project, HasSubstr(curveScaled("dsload_TOP_P", "-4", "RAMP")));
    // An amplitude that the deck does not define costs the load its curve but not its value: 5
    // stays, as a plain constant with no "_base" partner.
    EXPECT_THAT(c.project, HasSubstr(constant("cload_7_dof1", "5")));
    EXPECT_THAT(c.project, HasSubstr(constant("neumann_BLOCK_P4", "-2")));
    // A reference to a curve that is not in the project must not be left behind.
    EXPECT_THAT(c.project, Not(HasSubstr("<curve>MISSING</curve>")));
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: The amplitude 'MISSING' of parameter 'cload_7_dof1' is not "
                          "defined in the deck: the parameter is a constant\n"));
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: The amplitude 'MISSING' of parameter 'neumann_BLOCK_P4' is "
                          "not defined in the deck: the parameter is a constant\n"));
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: *DLOAD GRAV on 'BLOCK' (" + testData("loads/amplitude.inp") +
                          ":39) has the "
                          "amplitude 'RAMP', which is not converted: the gravity "
                          "vector is constant\n"));
    EXPECT_THAT(c.project, HasSubstr("<specific_body_force>0 0 -9.81</specific_body_force>"));
}

TEST(Loads, PressureOnNamedSurfacesAndTractionLeftOut)
{
    TempDir dir;
    auto const c = convertLoads(dir, "dsload");
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    // Joining both conditions and the closing tag in one text proves their order and that nothing
    // follows them, so the traction cannot have slipped in as a third condition.
    EXPECT_THAT(c.project, HasSubstr(normalTraction("dsload_TOP", "dsload_TOP_P") +
                                     normalTraction("dsload_side", "dsload_side_P") +
                                     "            </boundary_conditions>\n"));
    EXPECT_THAT(c.project, HasSubstr(constant("dsload_TOP_P", "-5") +
                                     constant("dsload_side_P", "-2") + "    </parameters>\n"));
    // The list of meshes uses the file name with its ending, the conditions above use the bare
    // name.
    EXPECT_THAT(c.project, HasSubstr("<mesh>dsload_TOP.vtu</mesh>\n"));
    EXPECT_THAT(c.run.out, HasSubstr("warning: *DSLOAD TRSHR on 'TOP', step 1 (" +
                                     testData("loads/dsload.inp") +
                                     ":33) is left out: "
                                     "only the label P (a pressure) is converted\n"));
    // The total is split by reason. The surface mesh was written, so the traction counts under
    // what the project cannot express: 0 + 1 = 1.
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: Conditions left out of the project: 1 (0 whose meshes were "
                          "not written, 1 the project cannot express)\n"));
    EXPECT_THAT(c.project, Not(HasSubstr("TRSHR")));

    // S2 of the block is its top (nodes 5 to 8); the face line "1, S3"
    // names element 1, whose S3 is the side y = 0 (nodes 1, 2, 6, 5).
    auto const top = surfaceCells(c.out / "dsload_TOP.vtu");
    // Deck nodes 5 to 8 become ids 4 to 7.
    EXPECT_EQ(top.nodes, (std::vector<std::set<long>>{{4, 5, 6, 7}}));
    auto const side = surfaceCells(c.out / "dsload_side.vtu");
    // Deck nodes 1, 2, 6 and 5 become ids 0, 1, 5 and 4; their order within the set does not
    // matter.
    EXPECT_EQ(side.nodes, (std::vector<std::set<long>>{{0, 1, 4, 5}}));
    EXPECT_EQ(side.elements, (std::vector<long>{0}));
}

TEST(Loads, PressureOnASurfaceOfAPartNamedThroughItsInstance)
{
    TempDir dir;
    auto const c = convertLoads(dir, "dsload_instance");
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    // The two names are built differently. In the mesh name "dsload_instance" is the stem of the
    // deck, in the parameter name "dsload" is the kind of load; the surface name with its
    // instance, "Cube-1.Surf-P", follows in both.
    EXPECT_THAT(c.project, HasSubstr(normalTraction("dsload_instance_Cube-1.Surf-P",
                                                    "dsload_Cube-1.Surf-P_P")));
    EXPECT_THAT(c.project, HasSubstr(constant("dsload_Cube-1.Surf-P_P", "-100")));
    // An element set of the part, then an element label: S2 (top) and S6
    // (the side x = 0: nodes 1, 4, 5, 8).
    auto const faces = surfaceCells(c.out / "dsload_instance_Cube-1.Surf-P.vtu");
    // The faces come in the order of the surface definition, S2 before S6. The corners 1, 4, 5 and
    // 8 of S6 become ids 0, 3, 4 and 7.
    EXPECT_EQ(faces.nodes, (std::vector<std::set<long>>{{4, 5, 6, 7}, {0, 3, 4, 7}}));
    // Both faces belong to the first element, named once through a set and once by its label.
    EXPECT_EQ(faces.elements, (std::vector<long>{0, 0}));
}

TEST(Loads, SurfaceFluxAndConcentratedFluxesOnANodeAndASet)
{
    TempDir dir;
    auto const c = convertLoads(dir, "heatflux");
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    // The fluxes need a project that solves the temperature; in a mechanical one they are left
    // out, as a later test shows.
    EXPECT_THAT(c.project, HasSubstr("<type>STEADY_STATE_DIFFUSION</type>"));
    EXPECT_THAT(
        c.project,
        HasSubstr(entry("boundary_condition", "heatflux_FIX", "Dirichlet", "0", "bc_FIX_dof11") +
                  entry("boundary_condition", "heatflux_TOP", "Neumann", "0", "dsflux_TOP") +
                  "            </boundary_conditions>\n"));
    // The text runs from the opening to the closing tag, so these two are the whole list: one flux
    // on a single node, one on a set.
    EXPECT_THAT(c.project,
                HasSubstr("            <source_terms>\n" +
                          entry("source_term", "heatflux_7", "Nodal", "0", "cflux_7") +
                          entry("source_term", "heatflux_HOT", "Nodal", "0", "cflux_HOT") +
                          "            </source_terms>\n"));
    EXPECT_THAT(c.project, HasSubstr(constant("dsflux_TOP", "50") + constant("cflux_7", "3") +
                                     constant("cflux_HOT", "2") + "    </parameters>\n"));
    EXPECT_THAT(c.run.out, HasSubstr("warning: *CFLUX on '8', DOF 0, step 1 (" +
                                     testData("loads/heatflux.inp") +
                                     ":37) is left out: "
                                     "only DOF 11 (the temperature) is converted\n"));
    EXPECT_THAT(c.project, Not(HasSubstr("cflux_8")));
    // A source term names a mesh, so even a load on the single node 7 needs a mesh file.
    EXPECT_TRUE(fs::exists(c.out / "heatflux_7.vtu"));
    EXPECT_TRUE(fs::exists(c.out / "heatflux_HOT.vtu"));
}

// The two kinds of condition are treated differently on purpose of the project's single time loop:
// a constraint that a later step removes is dropped, whereas a removed load is kept and applied
// from the start.
TEST(Loads, OpNewRemovesEarlierConstraintsAndKeepsEarlierLoads)
{
    TempDir dir;
    auto const c = convertLoads(dir, "opnew");
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    std::string const deck = testData("loads/opnew.inp");
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: *BOUNDARY, OP=NEW in step 2 (" + deck +
                          ":33) removes 'FIX' DOF 1 to 3 = 0 (before the steps), 'LOAD' DOF 2 = 4 "
                          "(step 1); the project leaves them out and applies the *BOUNDARY "
                          "conditions from step 2 on from the start\n"));
    // The list holds what step 2 set, not what came before it: those earlier constraints were
    // already removed and reported by the warning of step 2.
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: *BOUNDARY, OP=NEW in step 3 (" + deck +
                          ":39) removes 'FIX' DOF 1 to 3 = 0 (step 2), 'LOAD' DOF 2 = 8 (step 2); "
                          "the project leaves them out and applies the *BOUNDARY conditions from "
                          "step 3 on from the start\n"));
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: *CLOAD, OP=NEW in step 3 (" + deck +
                          ":42) removes 'LOAD' DOF 1 = 5 (step 1); the project keeps them: it "
                          "applies the loads of every step from the start\n"));
    // The count matches the three OP=NEW warnings above: two for constraints and one for loads.
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: Conditions that change between steps, applied as first "
                          "given: 3\n"));
    // What stays: FIX in x, y and z, LOAD pushed in z; the pulls in y are gone.
    EXPECT_THAT(
        c.project,
        HasSubstr("            <boundary_conditions>\n" +
                  entry("boundary_condition", "opnew_FIX", "Dirichlet", "0", "dirichlet_zero") +
                  entry("boundary_condition", "opnew_FIX", "Dirichlet", "1", "dirichlet_zero") +
                  entry("boundary_condition", "opnew_FIX", "Dirichlet", "2", "dirichlet_zero") +
                  entry("boundary_condition", "opnew_LOAD", "Dirichlet", "2", "bc_LOAD_dof3") +
                  "            </boundary_conditions>\n"));
    // The parameter must go along with the condition that used it.
    EXPECT_THAT(c.project, Not(HasSubstr("bc_LOAD_dof2")));
    EXPECT_THAT(c.project, HasSubstr(constant("bc_LOAD_dof3", "-8")));
    // Still there although step 3 removes the load, as the warning about *CLOAD says.
    EXPECT_THAT(c.project, HasSubstr(constant("cload_LOAD_dof1", "5")));
}

TEST(Loads, ALoadWhoseFieldTheProcessDoesNotSolveIsLeftOutAndNamed)
{
    // A static first step makes a mechanical project: the fluxes of the
    // second step have no temperature to act on. A curve without points is
    // left out of the curves, so the boundary condition using it is constant.
    std::string const cube = readFile(testData("loads/restated.inp"));
    // Cuts the deck before its first step, which keeps its mesh and sets. The steps added below
    // rely on the names BLOCK and LOAD from there.
    std::string const model = cube.substr(0, cube.find("*STEP"));
    TempDir dir;
    // EMPTY gets a header and no data line. The first step uses it for a constraint, while both
    // fluxes wait for the second step, after the static first step has settled the process.
    writeFile(dir / "fields.inp", model + "*SURFACE, NAME=TOP\nBLOCK, S2\n"
                                          "*AMPLITUDE, NAME=EMPTY\n"
                                          "*STEP\n*STATIC\n"
                                          "*BOUNDARY, AMPLITUDE=EMPTY\nLOAD, 3, 3, 0.1\n"
                                          "*END STEP\n"
                                          "*STEP\n*STATIC\n"
                                          "*DSFLUX\nTOP, S, 5.\n"
                                          "*CFLUX\nLOAD, 11, 1.\n"
                                          "*END STEP\n");
    // The full path is needed because convert hands the deck name to a program that runs elsewhere
    // than this test.
    auto const c = convert(dir, (dir / "fields.inp").string());
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    EXPECT_THAT(c.project, HasSubstr("<type>SMALL_DEFORMATION</type>"));
    EXPECT_THAT(c.run.out, HasSubstr("warning: *DSFLUX S on 'TOP', step 2 is left out of the "
                                     "project: the process SMALL_DEFORMATION does not solve the "
                                     "temperature\n"));
    EXPECT_THAT(c.run.out, HasSubstr("warning: *CFLUX on 'LOAD', DOF 11, step 2 is left out of "
                                     "the project: the process SMALL_DEFORMATION does not solve "
                                     "the temperature\n"));
    // Again split by reason: no mesh is to blame, both fluxes lack a field to act on, so 0 + 2 =
    // 2.
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: Conditions left out of the project: 2 (0 whose meshes were "
                          "not written, 2 the project cannot express)\n"));
    EXPECT_THAT(c.project, Not(HasSubstr("<type>Neumann</type>")));
    EXPECT_THAT(c.project, Not(HasSubstr("<type>Nodal</type>")));

    EXPECT_THAT(c.run.out, HasSubstr("warning: The amplitude 'EMPTY' of parameter 'bc_LOAD_dof3' "
                                     "has no points: the parameter is a constant\n"));
    EXPECT_THAT(c.project, HasSubstr(constant("bc_LOAD_dof3", "0.1")));
    // Neither a curve of that name nor a reference to it may remain anywhere in the project.
    EXPECT_THAT(c.project, Not(HasSubstr("EMPTY")));
}

TEST(Loads, SeveralValuesOfOneConditionInOneStepKeepTheFirstAndCountTheRest)
{
    // Node lines of one DOF share one generated set, so their values meet
    // in one condition: the first reaches the project, the others are left
    // out and counted, not taken for a change between steps.
    std::string const cube = readFile(testData("loads/restated.inp"));
    TempDir dir;
    // Three nodes hold the same DOF with 0.1, 0.2 and 0.1. The third repeats the value that is
    // applied, so just the 0.2 is counted as left out.
    writeFile(dir / "nodes.inp", cube.substr(0, cube.find("*STEP")) +
                                     "*STEP\n*STATIC\n*BOUNDARY\n5, 2, 2, 0.1\n6, 2, 2, 0.2\n"
                                     "7, 2, 2, 0.1\n*END STEP\n");
    auto const c = convert(dir, (dir / "nodes.inp").string());
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    // The doubled underscore in the parameter name is right: the prefix "bc_" meets a generated
    // set name that itself starts with an underscore.
    EXPECT_THAT(c.run.out, HasSubstr("warning: *BOUNDARY on '_auto_bc_dof2', DOF 2 is given the "
                                     "values 0.1 (step 1), 0.2 (step 1); the project applies 0.1 "
                                     "(parameter 'bc__auto_bc_dof2_dof2')\n"));
    EXPECT_THAT(c.run.out,
                HasSubstr("warning: Conditions left out of the project: 1 (0 whose meshes were "
                          "not written, 1 the project cannot express)\n"));
    // All values stand in one step, so the message about changes between steps would be wrong
    // here.
    EXPECT_THAT(c.run.out, Not(HasSubstr("change between steps")));
    EXPECT_THAT(c.project, HasSubstr(constant("bc__auto_bc_dof2_dof2", "0.1")));
}

TEST(Loads, SanisandConfiningPressureOnItsSurfaceMesh)
{
    // The deck comes from the shared corpus, which may be absent. The test is then skipped with
    // the returned text as the reason instead of failing.
    if (auto const missing = corpusMissing("sanisand_drained.inp"); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    auto const c = convert(dir, corpusPath("sanisand_drained.inp"));
    ASSERT_EQ(c.run.status, 0) << c.run.out;
    std::string const mesh = "sanisand_drained_instance_soil.Surface-P";
    EXPECT_THAT(c.project, HasSubstr(normalTraction(mesh, "dsload_instance_soil.Surface-P_P")));
    EXPECT_THAT(c.project, HasSubstr(constant("dsload_instance_soil.Surface-P_P", "-100")));
    // Element 1 is 5, 6, 8, 7, 1, 2, 4, 3: its faces S6 (4-8-5-1), S2
    // (5-8-7-6) and S3 (1-5-6-2) in deck order, as 0-based domain nodes.
    auto const faces = surfaceCells(c.out / (mesh + ".vtu"));
    // Face corners are positions in the element's node list. For S6, positions 4, 8, 5 and 1 hold
    // the deck nodes 7, 3, 1 and 5, which are the ids 6, 2, 0 and 4.
    EXPECT_EQ(faces.nodes, (std::vector<std::set<long>>{{6, 2, 0, 4}, {0, 2, 3, 1}, {4, 0, 1, 5}}));
    EXPECT_EQ(faces.elements, (std::vector<long>{0, 0, 0}));
}

namespace
{
/// The decks of the tree and of the shared corpus.
std::vector<fs::path> everyDeck()
{
    std::vector<fs::path> decks;
    for (auto const& folder :
         {sourcePath("tests/data"), sourcePath("examples"), sourcePath("../shared/corpus")})
    {
        // A folder that does not exist is passed over, so the tests also run without the shared
        // corpus beside the tree.
        if (!fs::is_directory(folder))
            continue;
        for (auto const& file : fs::recursive_directory_iterator(folder))
        {
            std::string const name = file.path().filename().string();
            // The ending of the name is compared because the extension of "x.inp.gz" is just
            // ".gz".
            if (file.is_regular_file() && (name.ends_with(".inp") || name.ends_with(".inp.gz")))
                decks.push_back(file.path());
        }
    }
    // Directory iteration has no fixed order; sorting makes the runs repeatable.
    std::sort(decks.begin(), decks.end());
    return decks;
}

/// The text of every element `tag` (opening tag on its own line) in order.
std::vector<std::string> blocks(std::string const& text, std::string const& tag)
{
    std::vector<std::string> found;
    // The newline tells an element with content on further lines from a one-line value:
    // "<curve>RAMP</curve>" inside a parameter is not taken for the definition of a curve.
    std::string const open = "<" + tag + ">\n";
    std::string const close = "</" + tag + ">\n";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
    {
        std::size_t const end = text.find(close, at);
        if (end == std::string::npos)
            break;
        // The closing tag is left off. What remains is the full content, so two blocks are equal
        // when all their lines are.
        found.push_back(text.substr(at, end - at));
    }
    return found;
}

// Returns the text from the first opening tag up to the first closing tag, or an empty string when
// either is missing. An empty section simply yields no matches in the loops below.
std::string section(std::string const& text, std::string const& tag)
{
    std::size_t const begin = text.find("<" + tag + ">");
    std::size_t const end = text.find("</" + tag + ">");
    return begin == std::string::npos || end == std::string::npos ? std::string{}
                                                                  : text.substr(begin, end - begin);
}
} // namespace

TEST(Loads, EveryProjectDefinesEachNameOnceWritesEachConditionOnceAndDefinesItsCurves)
{
    auto const decks = everyDeck();
    ASSERT_FALSE(decks.empty());
    std::size_t projects = 0;
    for (auto const& deck : decks)
    {
        SCOPED_TRACE(deck.string());
        TempDir dir;
        auto const c = convert(dir, deck.string());
        if (c.project.empty())
            continue; // decks made to fail
        ++projects;

        // Kept in a named variable because the regex iterators below point into the string and
        // would dangle on a temporary.
        std::string const parameters = section(c.project, "parameters");
        // The exact indentation of 12 blanks limits the match to names that sit directly within a
        // parameter.
        std::regex const name_line("\n {12}<name>([^<]*)</name>\n");
        std::map<std::string, int> names;
        for (auto it = std::sregex_iterator(parameters.begin(), parameters.end(), name_line);
             it != std::sregex_iterator(); ++it)
            ++names[(*it)[1]];
        for (auto const& [name, n] : names)
            EXPECT_EQ(n, 1) << "parameter " << name;

        std::string const variables = section(c.project, "process_variables");
        for (auto const& variable : blocks(variables, "process_variable"))
        {
            // Counting starts afresh for each process variable, so the same element may appear
            // under two variables but not twice under one.
            for (auto const& tag : {"boundary_condition", "source_term"})
            {
                std::map<std::string, int> entries;
                // The whole text of the element is the key: two conditions on one mesh that differ
                // in component or parameter are not duplicates.
                for (auto const& e : blocks(variable, tag))
                    ++entries[e];
                for (auto const& [e, n] : entries)
                    EXPECT_EQ(n, 1) << e;
            }
        }

        std::set<std::string> curves;
        std::string const curve_section = section(c.project, "curves");
        for (auto const& curve : blocks(curve_section, "curve"))
        {
            std::smatch m;
            // Takes the first name in the block as the name of the curve.
            if (std::regex_search(curve, m, std::regex("<name>([^<]*)</name>")))
                curves.insert(m[1]);
        }
        std::regex const named_curve("<curve>([^<]*)</curve>");
        // Checks each reference from a parameter against the curves collected above. A project
        // without a curves section leaves that set empty, so any reference in it fails.
        for (auto it = std::sregex_iterator(parameters.begin(), parameters.end(), named_curve);
             it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(curves.contains((*it)[1])) << "curve " << (*it)[1];
    }
    // Decks without a project are skipped silently, so a program that converted nothing would pass
    // every check above. More than 30 converted decks are required to rule that out.
    EXPECT_GT(projects, 30u);
}
