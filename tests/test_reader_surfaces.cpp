/*
 * Checks how the reader stores initial conditions, node temperatures, surfaces and ties, then
 * compares the entity counts of complete decks with a table. The small tests pass deck text
 * through readDeck and, where messages matter, hold a LogCapture that is created before the read.
 * Temperatures depend on file order: each line applies to its node set as it stands at that line,
 * and a later line overrides an earlier one. The corpus test is parameterised over CorpusDeck and
 * skips a deck that corpusMissing reports.
 */
#include "LogCapture.h"
#include "ReaderTestSupport.h"
#include "TestHelpers.h"

#include <cstdint>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{
// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
std::size_t countOf(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
    {
        ++n;
    }
    return n;
}
} // namespace

TEST(ReaderInitialConditions, TypesTargetsAndTheRatioMessage)
{
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
initial conditions: a RATIO line with five fields is reported, shorter ones are not
*Initial Conditions, type=temperature
Set-1, 20.
Set-2
*Initial Conditions, type=ratio
Soil, 0.8, 0., 0.6, 10.
Clay, 0.5
*Initial Conditions
7, 1.5
)");
    // Each condition becomes one string, so order, count and content are checked together.
    std::vector<std::string> conditions;
    for (auto const& c : model.initial_conditions)
    {
        conditions.push_back(c.type + "/" + c.target + "/" + std::to_string(c.value));
    }
    // Set-2 has no value and leaves no record. Type names are stored in upper case, and a keyword
    // without a type stores an empty one, which gives the leading slash of the last entry.
    EXPECT_THAT(conditions, ElementsAre("TEMPERATURE/Set-1/20.000000", "RATIO/Soil/0.800000",
                                        "RATIO/Clay/0.500000", "/7/1.500000"));
    // All five fields of the Soil line are read, but only the first ratio, 0.8, is stored. The
    // message tells the user so.
    EXPECT_THAT(log.text(),
                HasSubstr("info: Parsed INITIAL CONDITIONS TYPE=RATIO for nset 'Soil' (stored "
                          "first void ratio=0.8, full data not used)\n"));
    // Clay has just a target and one value, so nothing is lost and nothing is reported.
    EXPECT_THAT(log.text(), Not(HasSubstr("'Clay'")));
}

TEST(ReaderTemperature, ByLabelAndByNodeSetName)
{
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
temperatures by label and by set; the set name as written first, then upper case, then any case
*Node, nset=All
1, 0., 0., 0.
2, 1., 0., 0.
*Nset, nset=ALL
3
*Nset, nset=Top
4
*Temperature
1, 100.
1, 120.
ALL, 30.
all, 40.
Top, 50.
top, 60.
Bottom, 70.
*Temperature, user
5, 80.
)");
    // Node 1 keeps the later 120. ALL exists as written and all matches it in upper case, so both
    // set node 3, and nodes 1 and 2 of the set All get nothing from these lines. Top and top both
    // reach node 4. The line under the user parameter is not read, so node 5 is absent.
    EXPECT_THAT(model.node_temperatures, ElementsAre(std::pair<std::uint64_t, double>{1, 120.},
                                                     std::pair<std::uint64_t, double>{3, 40.},
                                                     std::pair<std::uint64_t, double>{4, 60.}));
    // Only the match that ignores case is reported this way, since neither top nor TOP exists as a
    // set.
    EXPECT_THAT(log.text(),
                HasSubstr("warning: NSET 'top' is not defined; using 'Top', which differs only "
                          "in case\n"));
    // An unknown set costs its own line and a warning, and the read goes on.
    EXPECT_THAT(log.text(), HasSubstr("warning: TEMPERATURE: node set 'Bottom' not found\n"));
}

TEST(ReaderTemperature, LabelsInAnyOrderKeepTheLastValueWritten)
{
    // The labels go up and down, and DOWN is unsorted with node 3 listed twice, so storage cannot
    // rely on labels arriving in ascending order.
    auto const model = readDeck(R"(*Nset, nset=DOWN
5, 3, 1, 3
*Nset, nset=UP
1, 2, 3
*Temperature
9, 1.
4, 2.
DOWN, 3.
7, 4.
UP, 5.
3, 6.
10, 7.
8, 8.
)");
    // A copy into a vector makes the comparison cover the order of iteration as well as the
    // values.
    std::vector<std::pair<std::uint64_t, double>> const temperatures(
        model.node_temperatures.begin(), model.node_temperatures.end());
    // The result is sorted by label with one entry per node. Node 3 gets 3 from DOWN, 5 from UP
    // and at last 6 from its own line, while node 5 is only in DOWN and keeps 3.
    EXPECT_EQ(
        temperatures,
        (std::vector<std::pair<std::uint64_t, double>>{
            {1, 5.}, {2, 5.}, {3, 6.}, {4, 2.}, {5, 3.}, {7, 4.}, {8, 8.}, {9, 1.}, {10, 7.}}));
}

TEST(ReaderTemperature, EveryLineCountsInFileOrderAlsoWhereSetsChange)
{
    using Temperatures = std::vector<std::pair<std::uint64_t, double>>;
    struct Case
    {
        // Says which situation the deck covers and is printed when the case fails.
        char const* what;
        char const* deck;
        Temperatures expected;
    };
    // In the first deck S gives 10 to nodes 1 to 3, then node 2 gets 20 and T gives 30 to nodes 3
    // and 4. The second S line sets 1 to 3 to 40, and node 4 ends at 50. In the growing set node 3
    // joins after the last temperature line and gets none. After *Ncopy the set S holds 101 and
    // 102, so nodes 1 and 2 keep the 10 they had. The same holds for the set of the part that is
    // defined again.
    std::vector<Case> const cases = {
        {"a set named again, with labels and another set between",
         "*Nset, nset=S\n1, 2, 3\n*Nset, nset=T\n3, 4\n*Temperature\nS, 10.\n2, 20.\nT, 30.\n"
         "S, 40.\n4, 50.\n",
         {{1, 40.}, {2, 40.}, {3, 40.}, {4, 50.}}},
        {"lines of several *TEMPERATURE keywords",
         "*Nset, nset=S\n1, 2\n*Temperature\nS, 10.\n*Temperature\n1, 15.\n*Temperature\n"
         "S, 20.\n*Temperature\n2, 25.\n",
         {{1, 20.}, {2, 25.}}},
        {"a set that grows between the lines",
         "*Nset, nset=S\n1\n*Temperature\nS, 10.\n*Nset, nset=S\n2\n*Temperature\nS, 20.\n"
         "*Nset, nset=S\n3\n",
         {{1, 20.}, {2, 20.}}},
        {"a set that is replaced between the lines",
         "*Node, nset=S\n1\n2\n*Temperature\nS, 10.\n"
         "*Ncopy, old set=S, new set=S, change number=100\n0., 0., 1.\n0.\n*Temperature\nS, 20.\n",
         {{1, 10.}, {2, 10.}, {101, 20.}, {102, 20.}}},
        {"a part's set, emptied when the part is defined again",
         "*Part, name=P\n*Nset, nset=S\n1, 2\n*Temperature\nS, 10.\n*Part, name=P\n"
         "*Nset, nset=S\n3\n*Temperature\nS, 20.\n",
         {{1, 10.}, {2, 10.}, {3, 20.}}},
    };
    for (auto const& c : cases)
    {
        auto const model = readDeck(c.deck);
        EXPECT_EQ(Temperatures(model.node_temperatures.begin(), model.node_temperatures.end()),
                  c.expected)
            << c.what;
    }
}

TEST(ReaderTemperature, ASetNamedAgainIsStoredOnceAgainstTheLimitOfARead)
{
    // A set of two million nodes: its temperatures, 16 bytes a node, take
    // four million of the twenty million entries a read may generate, and
    // lines naming it one after another replace each other rather than
    // take as much again. Once the entries are spent the line is refused.
    LogCapture log;
    // S takes two million entries and its temperatures four million. B adds ten million and C one
    // more, which makes 16,000,001. Another four million for the last line would pass twenty
    // million by one entry, so the single node of C is what tips the balance.
    auto const model = readDeck(R"(*Nset, nset=S, generate
1, 2000000
*Temperature
S, 1.
S, 2.
S, 3.
*Temperature
S, 4.
S, 5.
S, 6.
*Nset, nset=B, generate
1, 10000000
*Nset, nset=C, generate
1, 1
*Temperature
S, 7.
)");
    // The refused line leaves the stored temperatures as they were, so both ends of the set still
    // hold 6.
    ASSERT_EQ(model.node_temperatures.size(), 2'000'000u);
    EXPECT_EQ(model.node_temperatures.at(1), 6.);
    EXPECT_EQ(model.node_temperatures.at(2'000'000), 6.);
    // Exactly one error means that the six earlier lines for S were all accepted.
    EXPECT_EQ(countOf(log.text(), "error:"), 1u) << log.text();
    EXPECT_THAT(log.text(),
                HasSubstr("error: deck.inp:16: the set's temperatures would exceed the limit of "
                          "10000000 node temperatures per deck; line ignored: S, 7.\n"));
}

TEST(ReaderSurfaces, FacesInOrderAndReopeningEmptiesTheList)
{
    auto const model = readDeck(R"(*HEADING
a surface opened twice keeps only the faces of the second opening
*Surface, name=Top, type=element
Face-S2, S2
12, S4
*Surface, name=Side
_Side_S3, S3
S5
*Surface, name=Top
7, S1
)");
    ASSERT_EQ(model.surfaces.size(), 2u);
    auto const& top = model.surfaces.at("Top").faces;
    // The two faces of the first opening are gone and only the face read after the second one
    // remains.
    ASSERT_EQ(top.size(), 1u);
    // A single element label is stored as text in the same field as a set name.
    EXPECT_EQ(top[0].elset, "7");
    EXPECT_EQ(top[0].face, "S1");
    auto const& side = model.surfaces.at("Side").faces;
    // The line "S5" has no second field and gives no face.
    ASSERT_EQ(side.size(), 1u);
    EXPECT_EQ(side[0].elset, "_Side_S3");
}

TEST(ReaderTies, TieReadsItsOwnDataLine)
{
    auto const model = readDeck(R"(*HEADING
a tie with its data line after a comment; further data lines are ignored
*Tie, name=T1, adjust=no
** the surfaces

Slave-Surf, Master-Surf
Other, Pair
*Tie, name=T2
Lonely
*Tie, name=T3, adjust=Yes
)");
    // Every *Tie gives an entry, also when its data line is incomplete or the deck ends first.
    ASSERT_EQ(model.ties.size(), 3u);
    EXPECT_EQ(model.ties[0].name, "T1");
    EXPECT_FALSE(model.ties[0].adjust);
    // The comment and the blank line are passed over before the data line is taken. "Other, Pair"
    // comes after it and must not replace the names.
    EXPECT_EQ(model.ties[0].slave, "Slave-Surf");
    EXPECT_EQ(model.ties[0].master, "Master-Surf");
    // T2 has no adjust parameter, so the default is true and only adjust=no turns it off.
    EXPECT_TRUE(model.ties[1].adjust);
    // One field is not enough: "Lonely" is not stored as the slave, and both names stay empty.
    EXPECT_EQ(model.ties[1].slave, "");
    EXPECT_TRUE(model.ties[2].adjust);
    EXPECT_EQ(model.ties[2].master, "");
}

TEST(ReaderTies, CyclicSymmetryIsToldByTypeOrByAnyOfItsParameters)
{
    auto const model = readDeck(R"(*HEADING
cyclic symmetry ties in each of their forms, and an ordinary tie
*Tie, name=C1, cyclic symmetry
A, B
*Tie, name=C2, type=Cyclic Symmetry
A, B
*Tie, name=C3, multistage
A, B
*Tie, name=C4, fluidcyclic
A, B
*Tie, name=C5, fluidperiodic
A, B
*Tie, name=Glue, type=surface to surface
A, B
)");
    ASSERT_EQ(model.ties.size(), 6u);
    // C1 to C5 come first because ties keep the order of the deck. The name in the message tells
    // which form failed.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(model.ties[i].cyclic) << model.ties[i].name;
    // A type parameter alone does not make a tie cyclic; its value has to say so.
    EXPECT_FALSE(model.ties[5].cyclic);
    // The reader honours all of these parameters.
    EXPECT_THAT(model.skipped_parameters, IsEmpty());
}

TEST(ReaderTies, AKeywordLineAfterATieIsReadNormally)
{
    auto const model = readDeck(R"(*HEADING
a tie without data line: the next keyword still opens its step or surface
*Surface, name=S
1, S1
*Tie, name=T1
*Step, name=Load
*Static
0.5, 2.
*Cload
3, 1, 10.
*Tie, name=T2
** comment
*Surface, name=S
2, S2
*End Step
)");
    ASSERT_EQ(model.ties.size(), 2u);
    // While looking for its data line a tie must stop at a keyword line and leave it to the
    // reader. Were *Step consumed here, the step and everything in it would be lost.
    EXPECT_EQ(model.ties[0].slave, "");
    EXPECT_EQ(model.ties[0].master, "");
    ASSERT_EQ(model.steps.size(), 1u);
    EXPECT_EQ(model.steps[0].name, "Load");
    EXPECT_EQ(model.steps[0].procedure, "STATIC");
    // Shows that the *Static following the tie also got its data line, 0.5 and 2.
    EXPECT_EQ(model.steps[0].initial_increment, 0.5);
    EXPECT_EQ(model.steps[0].cloads.size(), 1u);
    // The second tie skips a comment and then meets *Surface. That keyword is still handled in
    // full, so S is emptied and holds only the face of element 2.
    ASSERT_EQ(model.surfaces.at("S").faces.size(), 1u);
    EXPECT_EQ(model.surfaces.at("S").faces[0].elset, "2");
}

namespace
{
// One row of the table below: a deck and the number of entities expected in its model.
struct CorpusDeck
{
    char const* file;
    char const* error; ///< the conversion error that ends the read, or empty
    // The rows fill these by position, so a new count belongs at the end, or every row has to be
    // changed. Here global_bcs means the boundaries outside the steps.
    std::size_t parts = 0, instances = 0, materials = 0, steps = 0, ties = 0, surfaces = 0,
                initial_conditions = 0, global_bcs = 0, nsets = 0, nodes = 0, elements = 0;
};

// Lets GoogleTest show the file name for a parameter instead of its raw bytes.
void PrintTo(CorpusDeck const& deck, std::ostream* os)
{
    *os << deck.file;
}

// Adds nothing to the base class; it only ties the parameter type to the suite name that TEST_P
// and INSTANTIATE_TEST_SUITE_P share.
class ReaderCorpus : public ::testing::TestWithParam<CorpusDeck>
{
};

// Counts nodes if the flag is true, otherwise elements.
std::size_t meshCount(InpModel const& model, bool nodes)
{
    // A deck without instances keeps its mesh in the model. Otherwise only the instances' own
    // lists are added up, so a mesh held by a part is not counted: one instance with empty lists
    // gives 0.
    if (model.instances.empty())
    {
        return nodes ? model.nodes.size() : model.elements.size();
    }
    std::size_t n = 0;
    for (auto const& [name, instance] : model.instances)
    {
        n += nodes ? instance.nodes.size() : instance.elements.size();
    }
    return n;
}
} // namespace

// Counts checked against the decks by hand.
INSTANTIATE_TEST_SUITE_P(
    RealDecks, ReaderCorpus,
    ::testing::Values(
        // The *BOUNDARY, OP=NEW of a step removes the global conditions.
        CorpusDeck{"hml_knee_soils_tie_Job-1.inp", "", 0, 0, 9, 1, 10, 32, 1, 0, 36, 32809, 33619},
        CorpusDeck{"sanisand_drained.inp", "", 1, 1, 1, 2, 0, 2, 0, 3, 0, 0, 0},
        CorpusDeck{"ferrite_twoinstances.inp", "", 1, 2, 0, 0, 0, 0, 0, 0, 0, 352, 180},
        CorpusDeck{"ferrite_3D_IndependentMesh.inp", "", 1, 1, 0, 0, 0, 0, 0, 0, 0, 176, 90},
        CorpusDeck{"ferrite_compact_tension.inp", "", 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // These two list set names inside *ELSET data lines.
        CorpusDeck{"freecad_thermomech_spine.inp", "", 0, 0, 1, 1, 0, 0, 1, 0, 3, 45, 12},
        CorpusDeck{"abaqusreader_cantilever_beam.inp", "", 0, 0, 2, 3, 0, 3, 1, 0, 4, 26, 3}));

TEST_P(ReaderCorpus, SummaryCounts)
{
    auto const& deck = GetParam();
    // A deck that is not available skips the test with the reason, so a checkout without the
    // corpus does not fail.
    if (auto const missing = corpusMissing(deck.file); !missing.empty())
    {
        GTEST_SKIP() << missing;
    }
    std::string const path = corpusPath(deck.file);
    std::string const text = readFile(path);
    if (*deck.error)
    {
        LogCapture log;
        try
        {
            readInpText(text, deck.file);
            ADD_FAILURE() << "expected " << deck.error;
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_STREQ(e.what(), deck.error);
        }
        EXPECT_THAT(log.text(), HasSubstr(std::string("error: ") + deck.file + ":"));
        return;
    }
    auto const model = readInpText(text, deck.file);
    EXPECT_EQ(model.parts.size(), deck.parts);
    EXPECT_EQ(model.instances.size(), deck.instances);
    EXPECT_EQ(model.materials.size(), deck.materials);
    EXPECT_EQ(model.steps.size(), deck.steps);
    EXPECT_EQ(model.ties.size(), deck.ties);
    EXPECT_EQ(model.surfaces.size(), deck.surfaces);
    EXPECT_EQ(model.initial_conditions.size(), deck.initial_conditions);
    // Conditions inside steps are kept by the steps and do not count here.
    EXPECT_EQ(model.boundaries.size(), deck.global_bcs);
    EXPECT_EQ(model.nsets.size(), deck.nsets);
    EXPECT_EQ(meshCount(model, true), deck.nodes);
    EXPECT_EQ(meshCount(model, false), deck.elements);
}
