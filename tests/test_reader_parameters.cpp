// Parameters of the keywords the reader reads: those it does not honour are
// reported once per keyword and parameter; those that change what a
// condition means leave it out, and INPUT= reads the data lines from a file.

#include "LogCapture.h"
#include "ReaderTestSupport.h"
#include "TestHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{
// One expected entry of the model's skipped-parameter list, reduced to the four fields the tests
// compare, so that a whole list can be written out as literals and matched in one assertion.
struct Skipped
{
    std::string keyword;
    // Holds either the bare name, as in "ZERO", or name and value, as in "TYPE=ORTHO", where only
    // that value is not honoured: type=iso on *Elastic yields no entry, type=Orthotropic does. The
    // expected text is in upper case however the deck spells it.
    std::string parameter;
    std::size_t count;
    std::string first_location;
    // ElementsAre compares entries with this operator; as it is defaulted, a difference in any one
    // field, count and location included, makes the match fail.
    bool operator==(Skipped const&) const = default;
};

std::vector<Skipped> skipped(InpModel const& model)
{
    std::vector<Skipped> list;
    // Copies in the model's own order without sorting, which lets the ElementsAre check below
    // prove the order of first use as well as the contents.
    for (auto const& p : model.skipped_parameters)
        list.push_back({p.keyword, p.parameter, p.count, p.first_location});
    return list;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Skipped. Without it a failed match would show the entries as raw bytes instead of, say, "*STEP
// INC x2 at deck.inp:19".
void PrintTo(Skipped const& s, std::ostream* os)
{
    *os << s.keyword << " " << s.parameter << " x" << s.count << " at " << s.first_location;
}

} // namespace

TEST(ReaderParameters, EachParameterNotHonouredIsReportedOnceWithItsCountAndFirstLine)
{
    // Has to exist before readDeck runs, since the warnings checked further down are issued during
    // the read.
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
parameters not honoured, in the order of their first use; honoured ones are not named
*Node, nset=All, system=C
1, 0., 0., 0.
*Nset, nset=Set-1, internal, generate
1, 1, 1
*Material, name=Wood
*Elastic, type=iso
3., 0.3
*Elastic, type=Orthotropic
1., 2., 3., 4., 5., 6., 7., 8.,
9.
*Expansion, type=ortho, zero=20.
1e-5, 2e-5, 3e-5
*Solid Section, elset=All, material=Wood, orientation=Ori
*Initial Conditions, type=stress
All, 1., 2., 3.
*Initial Conditions, type=temperature, user
*Step, inc=100, nlgeom
*Static, solver=pardiso
1., 1.
*Cload, amplitude=Ramp, op=NEW
1, 1, 1.
*End Step
*Step, inc=200, perturbation
*Static, direct
1., 1.
*Temperature, user
*End Step
)");
    EXPECT_THAT(skipped(model),
                ElementsAre(Skipped{"*NODE", "SYSTEM", 1, "deck.inp:3"},
                            Skipped{"*ELASTIC", "TYPE=ORTHOTROPIC", 1, "deck.inp:10"},
                            Skipped{"*EXPANSION", "TYPE=ORTHO", 1, "deck.inp:13"},
                            Skipped{"*EXPANSION", "ZERO", 1, "deck.inp:13"},
                            Skipped{"*SOLID SECTION", "ORIENTATION", 1, "deck.inp:15"},
                            Skipped{"*INITIAL CONDITIONS", "TYPE=STRESS", 1, "deck.inp:16"},
                            Skipped{"*INITIAL CONDITIONS", "USER", 1, "deck.inp:18"},
                            Skipped{"*STEP", "INC", 2, "deck.inp:19"},
                            Skipped{"*STATIC", "SOLVER", 1, "deck.inp:20"},
                            Skipped{"*STEP", "PERTURBATION", 1, "deck.inp:25"},
                            Skipped{"*TEMPERATURE", "USER", 1, "deck.inp:28"}));
    auto const text = log.text();
    // Adjacent literals join into one warning and only the commas separate entries, so a missing
    // comma would merge two expected lines. The order here is free, because each line is looked
    // for in the whole log.
    for (std::string const line : {
             "warning: *STEP, INC (2 lines, first at deck.inp:19) is not honoured\n",
             "warning: *NODE, SYSTEM (1 line, first at deck.inp:3) is not honoured\n",
             "warning: *ELASTIC, TYPE=ORTHOTROPIC (1 line, first at deck.inp:10) is not honoured: "
             "the medium is isotropic; E and nu are written from the first two constants, which "
             "are not Young's modulus and Poisson's ratio\n",
             "warning: *SOLID SECTION, ORIENTATION (1 line, first at deck.inp:15) is not "
             "honoured: the material axes are taken as the global axes\n",
             "warning: *STEP, PERTURBATION (1 line, first at deck.inp:25) is not honoured: the "
             "step's conditions are written as those of a general step, not as a perturbation "
             "about the state before it\n",
             "warning: *INITIAL CONDITIONS, TYPE=STRESS (1 line, first at deck.inp:16) is not "
             "converted: these initial conditions are left out\n",
         })
    {
        // Counting instead of using HasSubstr catches a warning that is repeated, for instance one
        // issued again for the second *Step.
        EXPECT_EQ(countOccurrences(text, line), 1u) << line;
    }
    // These searches cover the whole captured log, not just the parameter warnings, so another
    // message containing one of the words in upper case would fail them too.
    EXPECT_THAT(text, Not(HasSubstr("INTERNAL")));
    EXPECT_THAT(text, Not(HasSubstr("NLGEOM")));
    EXPECT_THAT(text, Not(HasSubstr("DIRECT")));
    EXPECT_THAT(text, Not(HasSubstr("AMPLITUDE")));
    // The first two constants still stand as E and nu.
    EXPECT_EQ(model.materials.at("Wood").youngs_modulus, 1.0);
    // The orthotropic line replaces the 3. and 0.3 of the isotropic one before it: its first two
    // constants, 1. and 2., are stored unchanged.
    EXPECT_EQ(model.materials.at("Wood").poisson_ratio, 2.0);
}

TEST(ReaderParameters, KeywordsThatAreNotReadHaveNoParametersReported)
{
    // A keyword that is not converted is named once as a keyword; its
    // parameters are not looked at, and its INPUT= file is never opened.
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
*Submodel, type=surface, input=beam.frd
*Plastic, hardening=isotropic
100., 0.
)");
    EXPECT_THAT(model.skipped_parameters, IsEmpty());
    // The two are *Submodel and *Plastic; the empty parameter list above shows that type, input
    // and hardening were not recorded along with them.
    EXPECT_EQ(model.skipped_keywords.size(), 2u);
    EXPECT_THAT(log.text(), Not(HasSubstr("beam.frd")));
}

TEST(ReaderParameters, BoundaryOfAnotherTypeOrFromAUserSubroutineIsLeftOut)
{
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
*BOUNDARY, TYPE=VELOCITY and USER leave their conditions out; DISPLACEMENT is read
*Boundary, type=velocity
Top, 3, 3, 0.5
7, 1, 2, 1.
*Step
*Boundary, user
Fix, 1, 3
*Boundary, type=Displacement
Fix, 1, 1, 0.1
*Boundary, type=acceleration
Fix, ENCASTRE
*End Step
)");
    EXPECT_THAT(model.boundaries, IsEmpty());
    // ASSERT rather than EXPECT, because the lines below index into the vectors and must not run
    // when these are empty.
    ASSERT_EQ(model.steps.size(), 1u);
    ASSERT_EQ(model.steps[0].boundaries.size(), 1u);
    // The value 0.1 identifies the one condition kept in the step as that of the type=Displacement
    // block, not one from the user or acceleration blocks around it.
    EXPECT_EQ(model.steps[0].boundaries[0].value, 0.1);
    // No set is made for the node of a condition left out.
    EXPECT_FALSE(model.nsets.contains("_auto_bc_dof1_2"));
    // Condition and reason are joined so that each pair is checked together. The location in a
    // condition is that of its data line, and a range with equal ends is shortened: "Top, 3, 3"
    // gives "DOF 3", while "7, 1, 2" gives "DOF 1 to 2".
    std::vector<std::string> conditions;
    for (auto const& c : model.conditions_left_out)
        conditions.push_back(c.condition + " | " + c.reason);
    EXPECT_THAT(conditions,
                ElementsAre("*BOUNDARY, TYPE=VELOCITY on 'Top', DOF 3 (deck.inp:4) | the project "
                            "prescribes the values of a field, not their rates",
                            "*BOUNDARY, TYPE=VELOCITY on '7', DOF 1 to 2 (deck.inp:5) | the "
                            "project prescribes the values of a field, not their rates",
                            "*BOUNDARY, USER on 'Fix', DOF 1 to 3, step 1 (deck.inp:8) | its "
                            "values come from a user subroutine",
                            "*BOUNDARY, TYPE=ACCELERATION on 'Fix', ENCASTRE, step 1 "
                            "(deck.inp:12) | the project prescribes the values of a field, not "
                            "their rates"));
    auto const text = log.text();
    // The warning names the keyword line, 3, whereas the entries above name the data lines, 4 and
    // 5: one message covers the block.
    EXPECT_THAT(text, HasSubstr("warning: deck.inp:3: *BOUNDARY, TYPE=VELOCITY is not converted: "
                                "the project prescribes the values of a field, not their rates; "
                                "its conditions are left out\n"));
    EXPECT_THAT(text, HasSubstr("warning: deck.inp:7: *BOUNDARY, USER is not converted: its "
                                "values come from a user subroutine; its conditions are left "
                                "out\n"));
    // TYPE and USER on *BOUNDARY are reported through the conditions left out, so they must not
    // appear a second time as skipped parameters.
    EXPECT_THAT(model.skipped_parameters, IsEmpty());
}

TEST(ReaderParameters, LoadLinesOutsideAStepAreNamedAndLeftOut)
{
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
loads before the first step and between steps
*Cload
Tip, 2, -1000.
*Dload
Body, GRAV, 9.81, 0., 0., -1.
12, P2, 5.
*Dflux
Slab, BF, 5.
*Film
Wall, F3, 20., 15.
*Step
*Cload
Tip, 2, -500.
*End Step
*Dflux
Top, S2, 1.
)");
    ASSERT_EQ(model.steps.size(), 1u);
    // Only the -500. load between *Step and *End Step is kept; the *Cload on the same set before
    // the step must not carry over into it.
    EXPECT_EQ(model.steps[0].cloads.size(), 1u);
    std::vector<std::string> conditions;
    for (auto const& c : model.conditions_left_out)
        conditions.push_back(c.condition);
    EXPECT_THAT(conditions, ElementsAre("*CLOAD on 'Tip', DOF 2 (deck.inp:4, outside a step)",
                                        "*DLOAD GRAV on 'Body' (deck.inp:6, outside a step)",
                                        "*DLOAD P2 on '12' (deck.inp:7, outside a step)",
                                        "*DFLUX BF on 'Slab' (deck.inp:9, outside a step)",
                                        "*FILM F3 on 'Wall' (deck.inp:11, outside a step)",
                                        "*DFLUX S2 on 'Top' (deck.inp:17, outside a step)"));
    EXPECT_THAT(log.text(), HasSubstr("warning: deck.inp:4: *CLOAD on 'Tip', DOF 2 stands outside "
                                      "a step and is left out: loads act within steps\n"));
    // One warning for each data line, not for each keyword: the two lines under *Dload count
    // separately, which makes six from five keywords.
    EXPECT_EQ(countOccurrences(log.text(), "stands outside a step"), 6u);
}

TEST(ReaderParameters, InputNamesTheFileOfTheDataLines)
{
    TempDir dir;
    writeFile(dir / "nodes.inp", "1, 0., 0., 0.\n2, 1., 0., 0.\n3, 0., 1., 0.\n");
    writeFile(dir / "sets.txt", "1, 2\n");
    writeFile(dir / "ramp.txt", "0., 0., 1., 1.\n");
    fs::create_directories(dir / "sub");
    writeFile(dir / "sub/elements.dat", "** elements\n1, 1, 2, 3\n");
    // Covers a plain name, a quoted path into a subdirectory, a file that opens with a ** comment
    // line, and one file read by two keywords. The beam.frd named by *Submodel is not created, so
    // an attempt to open it would end the read with an error.
    writeFile(dir / "deck.inp", R"(*HEADING
data lines from the INPUT= files, relative to the deck; lines after the keyword go on
*Node, nset=All, input=nodes.inp
4, 1., 1., 0.
*Element, type=CPE3, elset=Tri, input="sub/elements.dat"
*Nset, nset=Pair, input=sets.txt
*Elset, elset=One, input=sets.txt
*Amplitude, name=Ramp, input=ramp.txt
*Submodel, type=surface, input=beam.frd
)");
    LogCapture log;
    auto const model = readInpFile((dir / "deck.inp").string());
    ASSERT_EQ(model.nodes.size(), 4u);
    EXPECT_EQ(model.nodes[1].x, 1.0);
    // The three nodes of nodes.inp come first and the data line in the deck follows them, so node
    // 4 is last.
    EXPECT_EQ(model.nodes[3].id, 4u);
    EXPECT_THAT(model.nsets.at("All"), ElementsAre(1, 2, 3, 4));
    ASSERT_EQ(model.elements.size(), 1u);
    EXPECT_THAT(model.elements[0].nodes, ElementsAre(1, 2, 3));
    EXPECT_THAT(model.nsets.at("Pair"), ElementsAre(1, 2));
    EXPECT_THAT(model.elsets.at("One"), ElementsAre(1, 2));
    // The amplitude is looked up as "RAMP" although the deck writes Ramp, while the set names
    // above keep the deck's spelling.
    ASSERT_TRUE(model.amplitudes.contains("RAMP"));
    // The four numbers of ramp.txt form two pairs, (0, 0) and (1, 1).
    EXPECT_EQ(model.amplitudes.at("RAMP").points.size(), 2u);
    EXPECT_THAT(model.skipped_parameters, IsEmpty());
    EXPECT_EQ(model.skipped_keywords.size(), 1u);
}

TEST(ReaderParameters, InputFileThatCannotBeOpenedEndsTheReadWithTheKeywordLine)
{
    TempDir dir;
    writeFile(dir / "deck.inp", "*HEADING\n*Node, input=missing.inp\n");
    try
    {
        readInpFile((dir / "deck.inp").string());
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below sees only errors from the read itself.
        FAIL() << "no error";
    }
    catch (std::runtime_error const& e)
    {
        // The location is the line of the *Node keyword in the deck, and the file is named as the
        // deck writes it, without the temporary directory.
        EXPECT_THAT(e.what(), HasSubstr("deck.inp:2: cannot open included file 'missing.inp'"));
    }
}
