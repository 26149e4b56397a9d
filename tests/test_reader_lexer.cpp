/*
 * Checks how deck text is split into lines, keywords, parameters and numbers, how sets and scopes
 * collect their data, and what ends a read. Decks are read from memory or from a file, and several
 * tests compare both ways. Two outcomes are kept apart: a refused generation line is logged and
 * the read goes on, whereas an unreadable number, an overlong line or a file that cannot be opened
 * throws. Line numbers in messages are part of what is checked, so adding a line to a deck here
 * means changing the expected text too.
 */
#include "LogCapture.h"
#include "ReaderTestSupport.h"
#include "TestHelpers.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Labels = std::vector<std::uint64_t>;

namespace
{
// Returns the names in the order in which the map iterates; the expectations below list them in
// ascending order.
std::vector<std::string> keys(InpSetMap const& sets)
{
    std::vector<std::string> names;
    for (auto const& [name, labels] : sets)
    {
        names.push_back(name);
    }
    return names;
}

// Counts occurrences, searching on from one character behind each hit.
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

TEST(ReaderLines, KeywordCaseIsIgnoredButABlankAfterTheAsteriskIsNot)
{
    auto const model = readDeck(R"(*HEADING
keyword names in three cases; a blank after the asterisk hides a keyword
*node
1, 0., 0., 0.
*NODE
2, 1., 0., 0.
 *Node , nset = N
3
* Node
4, 1., 1., 1.
**Node
5, 2., 2., 2.
*
6, 3., 3., 3.
)");
    // Nodes 4, 5 and 6 must be missing. "* Node" ends the current node block without opening
    // another, and the lines after the comment and the lone asterisk then have no block that would
    // take them.
    ASSERT_EQ(model.nodes.size(), 3u);
    EXPECT_EQ(model.nodes[2].id, 3u);
    EXPECT_THAT(model.nsets.at("N"), ElementsAre(3u));
}

TEST(ReaderLines, KeywordParametersAreParsedOnceWithoutQuoting)
{
    auto const model = readDeck(R"(*HEADING
blanks around '=', a repeated key, '=' inside a value, quotes are plain text
*Element , TYPE = c3d8r ,ELSET =  Solid
1, 1, 2
*Material, name=A, name=B
*Material, name=x=y
*Material, name="q,r"
*Solid Section, elset=E, material
)");
    ASSERT_EQ(model.elements.size(), 1u);
    // The element type is turned to upper case, while the set name below keeps its spelling.
    EXPECT_EQ(model.elements[0].type, "C3D8R");
    EXPECT_THAT(model.elsets.at("Solid"), ElementsAre(1u));
    std::vector<std::string> materials;
    for (auto const& [name, material] : model.materials)
    {
        materials.push_back(name);
    }
    // The later of two equal keys wins, so A is missing. A value is cut from its key at the first
    // '=', which leaves "x=y" whole, and the quoted name is split at its comma.
    EXPECT_THAT(materials, ElementsAre("\"q", "B", "x=y"));
    ASSERT_EQ(model.sections.size(), 1u);
    EXPECT_EQ(model.sections[0].elset, "E");
    // A parameter without '=' has an empty value.
    EXPECT_EQ(model.sections[0].material, "");
}

TEST(ReaderLines, KeywordContinuationJoinsLinesUntilAKeywordLine)
{
    auto const model = readDeck(R"(*HEADING
a keyword line ending in a comma continues; a keyword line ends the continuation
*Nset, nset=A,
** a comment in between

generate
1, 7, 3
*Nset, nset=B,
*Nset, nset=C
5
*Nset, nset=D,)");
    // B was still waiting for its continuation when the next keyword line came, and D when the
    // deck ended; both are dropped.
    EXPECT_THAT(keys(model.nsets), ElementsAre("A", "C"));
    // The comment and the blank line do not end the continuation: "generate" joins the keyword
    // line, and "1, 7, 3" gives 1, 4 and 7.
    EXPECT_THAT(model.nsets.at("A"), ElementsAre(1u, 4u, 7u));
    EXPECT_THAT(model.nsets.at("C"), ElementsAre(5u));
}

TEST(ReaderLines, ElementsContinueOverLinesEndingInAComma)
{
    auto const model = readDeck(R"(*HEADING
a 20-node element over two lines; an unfinished element at the end is dropped, with a warning
*Element, type=C3D20, elset=E
1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
16, 17, 18, 19, 20
2,
3, 5, 6
4, 1, 2,
)");
    ASSERT_EQ(model.elements.size(), 2u);
    // Fifteen nodes on the first line and five on the next.
    EXPECT_EQ(model.elements[0].nodes.size(), 20u);
    EXPECT_EQ(model.elements[0].nodes.back(), 20u);
    // "2," has a label but no node: it makes no element and does not wait for more, so the next
    // line is read as element 3 and not as nodes of element 2. Element 4 is the one left
    // unfinished.
    EXPECT_EQ(model.elements[1].id, 3u);
    EXPECT_THAT(model.elsets.at("E"), ElementsAre(1u, 3u));
}

TEST(ReaderLines, PendingElementSurvivesAKeywordLine)
{
    auto const model = readDeck(R"(*HEADING
the element type is the one at the start, the set the one at the end
*Element, type=C3D8, elset=First
1, 1, 2, 3, 4,
*Element, type=S4, elset=Second
5, 6, 7, 8
)");
    ASSERT_EQ(model.elements.size(), 1u);
    EXPECT_EQ(model.elements[0].type, "C3D8");
    // The line "5, 6, 7, 8" completes the waiting element, so 5 is its fifth node and not the
    // label of a new element.
    EXPECT_THAT(model.elements[0].nodes, ElementsAre(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));
    // The element enters its set when it is complete, and by then Second is current; First is
    // never created.
    EXPECT_THAT(keys(model.elsets), ElementsAre("Second"));
}

TEST(ReaderLines, NodeFieldsArePositional)
{
    // An empty field counts as a position and leaves its coordinate at 0, missing trailing fields
    // do the same, and a fifth field is ignored.
    auto const model = readDeck("*Node\n7, 1.0\n8, , 2.0\n-1, 1, 2, 3, 4\n");
    ASSERT_EQ(model.nodes.size(), 3u);
    EXPECT_EQ(model.nodes[0].x, 1.0);
    EXPECT_EQ(model.nodes[0].y, 0.0);
    EXPECT_EQ(model.nodes[1].x, 0.0);
    EXPECT_EQ(model.nodes[1].y, 2.0);
    // A negative label wraps in unsigned arithmetic, so -1 becomes 2^64 - 1.
    EXPECT_EQ(model.nodes[2].id, std::numeric_limits<std::uint64_t>::max());
}

TEST(ReaderSets, GenerateLinesAndTheirRefusals)
{
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case
    {
        char const* line;
        Labels labels;
        char const* error; ///< part of the error line, empty when none
    };
    // A zero increment is refused even when the range is empty, as in "10, 1, 0". A range ending
    // at -1, the largest label, cannot be stepped past: from 0 in steps of 4 the labels reach 2^64
    // - 4 and then wrap to 0. The range from -5 to -3 lies just below that end and works. The last
    // case asks for one entry more than the limit.
    std::vector<Case> const cases = {
        {"1, 10, 3", {1, 4, 7, 10}, ""},
        {"10, 1", {}, ""},
        {"3, 5", {3, 4, 5}, ""},
        {"5, 5, 2", {5}, ""},
        {"1, 10, 0", {}, "GENERATE with increment 0 never ends"},
        {"10, 1, 0", {}, "GENERATE with increment 0 never ends"},
        {"18446744073709551614, -1", {}, "GENERATE range reaches the largest label and never ends"},
        {"0, -1, 4", {}, "GENERATE range reaches the largest label and never ends"},
        {"-5, -3, 2", {max - 4, max - 2}, ""},
        {"1, 10000001", {}, "generation exceeds the limit of 10000000 entries per line"},
    };
    for (auto const& c : cases)
    {
        for (std::string const kind : {"Nset", "Elset"})
        {
            LogCapture log;
            // The kind is used both as the keyword and as the parameter name, so node and element
            // sets run through the same cases.
            std::string const deck =
                fmt::format("*{0:s}, {0:s}=S, generate\n{1:s}\n", kind, c.line);
            auto const model = readDeck(deck);
            auto const& sets = kind == "Nset" ? model.nsets : model.elsets;
            // The set exists even when its line was refused or its range is empty; it then has no
            // labels.
            EXPECT_EQ(sets.at("S"), c.labels) << kind << ": " << c.line;
            if (*c.error)
            {
                EXPECT_THAT(log.text(), HasSubstr(std::string("error: deck.inp:2: ") + c.error))
                    << c.line;
                EXPECT_THAT(log.text(), HasSubstr(std::string("line ignored: ") + c.line + "\n"));
            }
            else
            {
                EXPECT_THAT(log.text(), Not(HasSubstr("error:"))) << c.line;
            }
        }
    }
}

TEST(ReaderSets, GenerationStopsAtTheTotalLimitOfARead)
{
    LogCapture log;
    auto const model = readDeck(R"(*Nset, nset=A, generate
1, 10000000
*Nset, nset=B, generate
1, 10000000
*Nset, nset=C, generate
1, 1
)");
    EXPECT_EQ(model.nsets.at("A").size(), 10'000'000u);
    EXPECT_EQ(model.nsets.at("B").size(), 10'000'000u);
    // The first two sets use up the total of 20,000,000 exactly, so even a single further entry is
    // refused.
    EXPECT_THAT(model.nsets.at("C"), IsEmpty());
    EXPECT_THAT(log.text(),
                HasSubstr("error: deck.inp:6: generation would exceed the limit of 20000000 "
                          "entries per deck; line ignored: 1, 1\n"));
}

TEST(ReaderSets, LowerLimitsOfTheCallerHold)
{
    // The fuzzers read with a tenth of the limits; each of them holds.
    ReaderLimits limits;
    limits.generated_per_line = 100;
    limits.generated_per_read = 150;
    limits.instanced_base = 40;
    // With no allowance per byte, the length of the deck cannot raise the limit of 40 units.
    limits.instanced_per_deck_byte = 0;
    LogCapture log;
    auto const model = readInpText(R"(*Nset, nset=A, generate
1, 101
1, 100
*Nset, nset=B, generate
1, 51
1, 50
)",
                                   "deck.inp", limits);
    // The refused lines are not charged: 100 entries from the first set and 50 from the second
    // reach the total of 150 exactly, while 51 would have gone past it.
    EXPECT_EQ(model.nsets.at("A").size(), 100u);
    EXPECT_EQ(model.nsets.at("B").size(), 50u);
    EXPECT_THAT(log.text(), HasSubstr("error: deck.inp:2: generation exceeds the limit of 100 "
                                      "entries per line; line ignored: 1, 101\n"));
    EXPECT_THAT(log.text(), HasSubstr("error: deck.inp:5: generation would exceed the limit of 150 "
                                      "entries per deck; line ignored: 1, 51\n"));

    // Two instances of a part of 3 nodes weigh 48 units: more than 40.
    std::string const instanced = "*Part, name=P\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n"
                                  "3, 0., 1., 0.\n*End Part\n*Assembly, name=A\n"
                                  "*Instance, name=I1, part=P\n*End Instance\n"
                                  "*Instance, name=I2, part=P\n*End Instance\n*End Assembly\n";
    // The same deck is read under the default limits, so the failure below comes from the lowered
    // ones.
    EXPECT_NO_THROW(readInpText(instanced, "deck.inp"));
    EXPECT_THROW(readInpText(instanced, "deck.inp", limits), std::runtime_error);
}

// A large deck defines its sets itself: the limits grow with the bytes of
// deck read, so a generation a small deck may not make is taken from a
// large one.
TEST(ReaderSets, LimitsGrowWithTheDeck)
{
    ReaderLimits limits;
    limits.generated_per_line = 100;
    limits.generated_per_read = 150;
    // Each byte of deck read earns one more unit.
    limits.deck_bytes_per_generated_unit = 1;
    std::string const generation = "*Nset, nset=A, generate\n1, 300\n";
    {
        LogCapture log;
        auto const model = readInpText(generation, "deck.inp", limits);
        EXPECT_THAT(model.nsets.at("A"), IsEmpty());
        EXPECT_THAT(log.text(), HasSubstr("generation exceeds the limit of 100 entries per line"));
    }
    LogCapture log;
    auto const model =
        readInpText("** " + std::string(400, 'x') + "\n" + generation, "deck.inp", limits);
    EXPECT_EQ(model.nsets.at("A").size(), 300u);
    EXPECT_THAT(log.text(), Not(HasSubstr("error")));
}

TEST(ReaderSets, ListsKeepOrderAndDuplicates)
{
    auto const model = readDeck("*Nset, nset=A\n3, 1, 3\n*Nset, nset=A\n2\n*Elset, elset=\n4\n");
    // A second block with the same name appends to the set, and neither sorting nor removal of
    // duplicates takes place.
    EXPECT_THAT(model.nsets.at("A"), ElementsAre(3u, 1u, 3u, 2u));
    EXPECT_THAT(model.elsets.at(""), ElementsAre(4u));
}

TEST(ReaderSets, AssemblySetsBelongToTheirFirstInstance)
{
    auto const model = readDeck(R"(*HEADING
sets with INSTANCE= in the assembly, outside any instance
*Assembly, name=A
*Instance, name=I, part=P
*Nset, nset=Inside, instance=I
9
*End Instance
*Nset, nset=Fix, instance=I
1, 2
*Nset, nset=Fix, instance=J
3
*Elset, elset=Loaded, instance=I, generate
1, 5, 2
*Nset, nset=Plain
7
*End Assembly
*Nset, nset=After, instance=I
8
)");
    ASSERT_EQ(model.assembly_nsets.size(), 1u);
    // The second block for Fix names instance J, but its label 3 joins the existing set, which
    // keeps its first instance I.
    EXPECT_EQ(model.assembly_nsets.at("Fix").instance, "I");
    EXPECT_THAT(model.assembly_nsets.at("Fix").ids, ElementsAre(1u, 2u, 3u));
    EXPECT_EQ(model.assembly_elsets.at("Loaded").instance, "I");
    EXPECT_THAT(model.assembly_elsets.at("Loaded").ids, ElementsAre(1u, 3u, 5u));
    // Within an instance block the set goes to that instance and not to the assembly's sets.
    EXPECT_THAT(model.instances.at("I").nsets.at("Inside"), ElementsAre(9u));
    // Both conditions are needed for an assembly set: Plain has no INSTANCE=, and After stands
    // outside the assembly, so both become sets of the model.
    EXPECT_THAT(keys(model.nsets), ElementsAre("After", "Plain"));
}

TEST(ReaderScopes, PartsAndInstancesCollectTheirOwnMesh)
{
    auto const model = readDeck(R"(*HEADING
scopes: part, instance outside an assembly stays current after *End Instance
*Part, name=P
*Node
1, 0., 0., 0.
*Element, type=T3D2, elset=E
1, 1, 1
*Nset, nset=N
1
*Solid Section, elset=E, material=M
*End Part
*Part, name=Q
*Node
1, 0., 0., 0.
*Part, name=Q
*Instance, name=I1, part=P
*End Instance
*Node
9, 1., 1., 1.
*Assembly, name=A
*Instance, name=I2, part=P
*Node
5, 0., 0., 0.
*End Instance
*Node
6, 0., 0., 0.
*End Assembly
*Instance
*End Instance
)");
    auto const& p = model.parts.at("P");
    EXPECT_EQ(p.nodes.size(), 1u);
    EXPECT_EQ(p.elements.size(), 1u);
    EXPECT_THAT(p.nsets.at("N"), ElementsAre(1u));
    ASSERT_EQ(p.sections.size(), 1u);
    // A section inside a part stays with the part.
    EXPECT_TRUE(model.sections.empty());
    // The second definition of Q replaces the first and its node.
    EXPECT_TRUE(model.parts.at("Q").nodes.empty());
    EXPECT_EQ(model.instances.at("I1").part, "P");
    ASSERT_EQ(model.instances.at("I1").nodes.size(), 1u);
    // I1 stands outside an assembly, so it stays current after its end line and takes node 9.
    EXPECT_EQ(model.instances.at("I1").nodes[0].id, 9u);
    ASSERT_EQ(model.instances.at("I2").nodes.size(), 1u);
    EXPECT_EQ(model.instances.at("I2").nodes[0].id, 5u);
    ASSERT_EQ(model.nodes.size(), 1u);
    // Inside the assembly the end line of I2 does close it, so node 6 goes to the model.
    EXPECT_EQ(model.nodes[0].id, 6u);
    // An instance without NAME= gets this fixed name.
    EXPECT_EQ(model.instances.count("unnamed_instance"), 1u);
}

TEST(ReaderScopes, PlacementLinesGiveTranslationThenRotation)
{
    auto const model = readDeck(R"(*HEADING
short placement lines are skipped; lines after both are ignored
*Instance, name=I, part=P
1., 2.
10., 20., 30.
0., 0., 0., 0., 0., 1.
0., 0., 0., 0., 0., 1., 90.
5., 5., 5.
*End Instance
*Instance, name=J, part=P
*Node
1, 1., 2., 3.
)");
    auto const& i = model.instances.at("I");
    EXPECT_TRUE(i.has_translation);
    // "1., 2." has two fields instead of three and is skipped, so the next line gives the
    // translation. The line with six fields is passed over in the same way before the seven that
    // give the rotation, and "5., 5., 5." comes too late to change anything.
    EXPECT_EQ(i.translation, (std::array<double, 3>{10., 20., 30.}));
    EXPECT_TRUE(i.has_rotation);
    EXPECT_EQ(i.rotation, (std::array<double, 7>{0., 0., 0., 0., 0., 1., 90.}));
    // The data below *Node belong to the node block, so "1, 1., 2., 3." is not taken for a
    // placement.
    EXPECT_FALSE(model.instances.at("J").has_translation);
}

TEST(ReaderErrors, AFieldThatIsNoNumberEndsTheReadWithItsLocation)
{
    struct Case
    {
        char const* deck;
        char const* what;
        char const* location;
    };
    // The location names the line in the deck, counting blank lines. For a continued keyword it is
    // the first of the joined lines, and the text shown is the joined one. The exception itself
    // carries no location, which is why both are listed.
    std::vector<Case> const cases = {
        // A name that is no set of the scope is read as a label.
        {"*Heading\n\n*Nset, nset=A\n1, 2\n1, B, 3\n", "invalid stoull argument",
         "error: deck.inp:5: cannot read a number in line: 1, B, 3\n"},
        {"*Node\n1, 0., x\n", "invalid stod argument",
         "error: deck.inp:2: cannot read a number in line: 1, 0., x\n"},
        {"*Boundary\nSet-1, X\n", "invalid stoi argument",
         "error: deck.inp:2: cannot read a number in line: Set-1, X\n"},
        {"*Node\n99999999999999999999, 0.\n", "stoull argument out of range",
         "error: deck.inp:2: number out of range in line: 99999999999999999999, 0.\n"},
        // The fields of a line convert in order: the bad second field ends the
        // read before the out-of-range fourth one.
        {"*Ncopy, old set=A\n0., 0., 1.\n0., x, 0., 1e999, 0., 0., 45.\n", "invalid stod argument",
         "error: deck.inp:3: cannot read a number in line: 0., x, 0., 1e999, 0., 0., 45.\n"},
        {"*Material, name=M\n*Permeability,\n specific=abc\n1e-10\n", "invalid stod argument",
         "error: deck.inp:2: cannot read a number in line: *Permeability,specific=abc\n"},
    };
    for (auto const& c : cases)
    {
        LogCapture log;
        try
        {
            readDeck(c.deck);
            ADD_FAILURE() << "no error for " << c.deck;
        }
        catch (std::exception const& e)
        {
            EXPECT_STREQ(e.what(), c.what);
        }
        EXPECT_THAT(log.text(), HasSubstr(c.location));
        // The failure is reported once, and the summary that closes a complete read must not
        // follow it.
        EXPECT_EQ(countOf(log.text(), "error:"), 1u) << log.text();
        EXPECT_THAT(log.text(), Not(HasSubstr("INP parsing complete")));
    }
}

TEST(ReaderSets, DataLinesMayListOtherSetsOfTheScope)
{
    auto const model =
        readDeck("*Nset, nset=A\n1, 2\n*Nset, nset=B\n7, A, 9\n"
                 "*Elset, elset=Solid, generate\n1, 3\n*Elset, elset=All\nSolid, 12abc\n"
                 "*Part, name=P\n*Nset, nset=A\n5\n*Nset, nset=C\nA\n*End Part\n"
                 "*Assembly\n*Nset, nset=F, instance=I\n4\n*Nset, nset=G, instance=I\nF, 6\n");
    // A set name is replaced in place by the labels of that set, so the order of the line is kept.
    EXPECT_EQ(model.nsets.at("B"), (std::vector<std::uint64_t>{7, 1, 2, 9}));
    // A field that starts like a number is a label, as before.
    EXPECT_EQ(model.elsets.at("All"), (std::vector<std::uint64_t>{1, 2, 3, 12}));
    // Sets are found in the scope the line is read in.
    EXPECT_EQ(model.parts.at("P").nsets.at("C"), (std::vector<std::uint64_t>{5}));
    EXPECT_EQ(model.assembly_nsets.at("G").ids, (std::vector<std::uint64_t>{4, 6}));
}

TEST(ReaderErrors, AnUnopenableFileIsARuntimeError)
{
    TempDir dir;
    fs::create_directories(dir / "deck.inp");
    // A missing file and a directory named like a deck, with the system's
    // reason.
    for (auto const& [path, reason] :
         {std::pair{(dir / "missing.inp").string(), std::string(": No such file or directory")},
          std::pair{(dir / "deck.inp").string(), std::string(": Is a directory")}})
    {
        LogCapture log;
        EXPECT_THROW(
            {
                try
                {
                    readInpFile(path);
                }
                catch (std::runtime_error const& e)
                {
                    EXPECT_EQ(e.what(),
                              fmt::format("Cannot open INP file: {:s}{:s}", path, reason));
                    // Thrown again so that the surrounding EXPECT_THROW sees the exception too;
                    // the inner block is there to compare the text.
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_EQ(log.text(), fmt::format("error: Cannot open INP file: {:s}{:s}\n", path, reason));
    }
}

TEST(ReaderLines, ADeckIsReadFromAPipe)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string const deck = "*Node\n1, 1., 2., 3.\n2\n";
    // The deck is 22 bytes long and fits into the pipe's buffer, so the write returns although
    // nobody reads yet. The write end is closed next, because the reader would otherwise wait for
    // more data and never see the end.
    ASSERT_EQ(::write(ends[1], deck.data(), deck.size()), static_cast<ssize_t>(deck.size()));
    ::close(ends[1]);
    // This path opens the read end of the pipe by its descriptor number, so the reader gets a file
    // name for something that cannot be rewound.
    std::string const path = "/dev/fd/" + std::to_string(ends[0]);
    auto const model = readInpFile(path);
    ::close(ends[0]);
    ASSERT_EQ(model.nodes.size(), 2u);
    EXPECT_EQ(model.nodes[0].z, 3.);
    EXPECT_EQ(model.nodes[1].id, 2u);
}

TEST(ReaderLines, AFileGivesTheSameModelAndMessagesAsItsText)
{
    // Enough lines that a file is read in several blocks, with lines of
    // varying length cut by the block ends, a line longer than a block,
    // carriage returns, a keyword continued over a comment and a last line
    // without a line feed.
    std::string deck = "*Node, nset=ALL\n";
    for (int i = 1; i <= 60000; ++i)
    {
        deck += std::to_string(i) + ", " + std::to_string(i * 0.25) + ", -" +
                std::to_string(i % 7) + (i % 3 == 0 ? ".5e-1\r\n" : ", 1e2\n");
    }
    deck += "*Nset,\n** comment\nnset=LONG\n";
    for (int i = 1; i <= 200000; ++i)
    {
        // This single line is about 1.49 million bytes long and so runs over several blocks.
        deck += std::to_string(i) + (i < 200000 ? ", " : "\n");
    }
    deck += "*Element, type=C3D4, elset=E\n1, 1, 2, 3,\n4\n2, 4, 3, 2, 1";

    // What one read leaves behind; the error text stays empty when nothing was thrown, and the
    // model stays empty when something was.
    struct Read
    {
        InpModel model;
        std::string error;
        std::string messages;
    };
    auto const read = [](auto const& reader)
    {
        Read result;
        // A capture for each call keeps the messages of the two reads apart.
        LogCapture log;
        try
        {
            result.model = reader();
        }
        catch (std::exception const& e)
        {
            result.error = e.what();
        }
        result.messages = log.text();
        return result;
    };
    TempDir dir;
    std::string const path = (dir / "deck.inp").string();
    auto const check = [&](std::string const& text, InpModel& model)
    {
        writeFile(path, text);
        // The text is read under the file's path, so that messages containing the path can be
        // compared directly.
        Read text_read = read([&] { return readInpText(text, path); });
        Read const file_read = read([&] { return readInpFile(path); });
        InpModel const& from_text = text_read.model;
        InpModel const& from_file = file_read.model;
        EXPECT_EQ(file_read.messages, text_read.messages);
        EXPECT_EQ(file_read.error, text_read.error);
        // A failed ASSERT leaves this lambda and not the test, and the model handed in then stays
        // as it was. That is why the sizes are checked again after the call.
        ASSERT_EQ(from_file.nodes.size(), from_text.nodes.size());
        for (std::size_t i = 0; i < from_file.nodes.size(); ++i)
        {
            auto const& a = from_file.nodes[i];
            auto const& b = from_text.nodes[i];
            // Stops at the first differing node, which avoids a flood of up to 60,000 failures.
            ASSERT_TRUE(a.id == b.id && a.x == b.x && a.y == b.y && a.z == b.z) << i;
        }
        EXPECT_EQ(from_file.nsets, from_text.nsets);
        ASSERT_EQ(from_file.elements.size(), from_text.elements.size());
        for (std::size_t i = 0; i < from_file.elements.size(); ++i)
        {
            EXPECT_EQ(from_file.elements[i].id, from_text.elements[i].id);
            EXPECT_EQ(from_file.elements[i].nodes, from_text.elements[i].nodes);
        }
        EXPECT_EQ(from_file.elsets, from_text.elsets);
        // Moved last, since the references above still point into this model.
        model = std::move(text_read.model);
    };

    InpModel model;
    check(deck, model);
    ASSERT_EQ(model.nodes.size(), 60000u);
    // Node 3 has 3 % 7 = 3 followed by ".5e-1", which makes -3.5e-1.
    EXPECT_EQ(model.nodes[2].y, -3.5e-1);
    EXPECT_EQ(model.nodes[3].z, 1e2);
    EXPECT_EQ(model.nsets.at("LONG").size(), 200000u);
    EXPECT_EQ(model.nsets.at("LONG").back(), 200000u);
    ASSERT_EQ(model.elements.size(), 2u);
    EXPECT_EQ(model.elements[0].nodes, (Labels{1, 2, 3, 4}));
    EXPECT_EQ(model.elements[1].nodes, (Labels{4, 3, 2, 1}));

    // A bad number far into the file is reported with the same line number.
    InpModel unused;
    // The deck ends without a line feed, so one is added before the next keyword.
    check(deck + "\n*Node\n1, 2., x\n", unused);
    // The exception came before a model was returned, so the result keeps its empty one.
    EXPECT_TRUE(unused.nodes.empty());
}

TEST(ReaderSummary, ADeckWithoutInstancesEndsWithTheGlobalLine)
{
    LogCapture log;
    readDeck("*Node\n1, 0., 0., 0.\r\n2, 1., 0., 0.\n*Element, type=T3D2\n1, 1, 2\n*Step\n"
             "*Boundary\n1, 1\n");
    // The whole log is compared. The boundary line stands in a step and is counted there, not
    // among the global ones, and the summary counts one node set although the deck has no *Nset
    // line.
    EXPECT_EQ(log.text(), R"(info: Parsing INP file: deck.inp
info: INP parsing complete:
info:   Parts: 0
info:   Instances: 0
info:   Materials: 0
info:   Steps: 1
info:   Ties: 0
info:   Surfaces: 0
info:   Initial conditions: 0
info:   Global BCs: 0
info:   NSETs: 1
info:   Step[0] BCs: 1, DLOADs: 0
info:   Global: 2 nodes, 1 elements
)");
}

TEST(ReaderErrors, InfinityOrNotANumberEndsTheReadWithItsLocation)
{
    // Every real value that reaches the mesh or the project file: node
    // coordinates, placements, generator data, material values, step
    // times, boundary values, loads, fluxes, films, amplitudes and
    // temperatures, in any spelling strtod reads as not finite.
    struct Case
    {
        char const* deck;
        char const* number;
        char const* location;
    };
    // The location is often given just up to the line number; the rest of the message is checked
    // separately in the loop. The number is quoted in the spelling of the deck, so "-Infinity" and
    // "NaN(7)" must come back unchanged.
    std::vector<Case> const cases = {
        {"*Node\n1, 0., nan, 0.\n", "nan",
         "deck.inp:2: non-finite number 'nan' in line: 1, 0., nan, 0.\n"},
        {"*Node\n1, -Infinity\n", "-Infinity", "deck.inp:2:"},
        {"*Node\n1, 0., 0., NaN(7)\n", "NaN(7)", "deck.inp:2:"},
        {"*Instance, name=I, part=P\ninf, 0., 0.\n", "inf", "deck.inp:2:"},
        {"*Instance, name=I, part=P\n0., 0., 0.\n0., 0., 0., 0., 0., 1., +INF\n", "+INF",
         "deck.inp:3:"},
        {"*Ncopy, old set=A, new set=B, change number=10\n0., nan, 1.\n", "nan", "deck.inp:2:"},
        {"*Ngen, line=C\n1, 2, 1, , 0., inf, 0.\n", "inf", "deck.inp:2:"},
        {"*Material, name=M\n*Elastic\n2e11, nan\n", "nan", "deck.inp:3:"},
        {"*Material, name=M\n*Density\ninf\n", "inf", "deck.inp:3:"},
        {"*Material, name=M\n*Conductivity\n-inf\n", "-inf", "deck.inp:3:"},
        {"*Material, name=M\n*Specific Heat\nnan\n", "nan", "deck.inp:3:"},
        {"*Material, name=M\n*Expansion\nnan\n", "nan", "deck.inp:3:"},
        {"*Material, name=M\n*Permeability, specific=inf\n1e-10\n", "inf",
         "deck.inp:2: non-finite number 'inf' in line: *Permeability, specific=inf\n"},
        {"*Material, name=M\n*Permeability\nnan\n", "nan", "deck.inp:3:"},
        {"*Step\n*Static\nnan, 1.\n", "nan", "deck.inp:3:"},
        {"*Step\n*Boundary\nS, 1, 3, inf\n", "inf", "deck.inp:3:"},
        {"*Step\n*Cload\nS, 2, nan\n", "nan", "deck.inp:3:"},
        {"*Step\n*Dload\nE, P, inf\n", "inf", "deck.inp:3:"},
        {"*Step\n*Dload\nE, GRAV, 9.81, 0., nan, -1.\n", "nan", "deck.inp:3:"},
        {"*Step\n*Dflux\nE, BF, nan\n", "nan", "deck.inp:3:"},
        {"*Step\n*Film\nE, F1, inf, 5.\n", "inf", "deck.inp:3:"},
        {"*Sfilm\nS, F, 20., nan\n", "nan", "deck.inp:2:"},
        {"*Amplitude, name=A\n0., 0., 1., inf\n", "inf", "deck.inp:2:"},
        {"*Initial Conditions, type=temperature\nS, nan\n", "nan", "deck.inp:2:"},
        {"*Temperature\n1, -inf\n", "-inf", "deck.inp:2:"},
    };
    for (auto const& c : cases)
    {
        std::string const what = std::string("non-finite number '") + c.number + "'";
        LogCapture log;
        try
        {
            readDeck(c.deck);
            ADD_FAILURE() << "no error for " << c.deck;
        }
        catch (std::runtime_error const& e)
        {
            // The exception names the number alone, and the place is found in the log.
            EXPECT_EQ(e.what(), what) << c.deck;
        }
        EXPECT_THAT(log.text(), HasSubstr(std::string("error: ") + c.location)) << c.deck;
        EXPECT_THAT(log.text(), HasSubstr(": " + what + " in line: ")) << c.deck;
        EXPECT_EQ(countOf(log.text(), "error:"), 1u) << log.text();
        EXPECT_THAT(log.text(), Not(HasSubstr("INP parsing complete")));
    }
}

TEST(ReaderErrors, DecksThatEndTheReadWriteNothing)
{
    // The program's status and messages; the output folder is not made.
    std::string const tetrahedron = "1, 0., 0., 0.\n2, 1., 0., 0.\n3, 0., 1., 0.\n"
                                    "4, 0., 0., 1.\n*Element, type=C3D4\n1, 1, 2, 3, 4\n";
    struct Case
    {
        std::string deck;
        std::vector<std::string> messages;
    };
    // For a bad number the reader logs the place and the program then prints the exception, which
    // gives two messages. For the long line the exception itself holds the place, and one message
    // is expected.
    std::vector<Case> const cases = {
        {"*Node\n5, nan, 0., 0.\n" + tetrahedron,
         {"error: deck.inp:2: non-finite number 'nan' in line: 5, nan, 0., 0.\n",
          "error: Error: non-finite number 'nan'\n"}},
        // One line without end: the reader must not hold ever more of it.
        {"*Node\n" + tetrahedron + "*Nset, nset=A\n" +
             std::string((std::size_t{64} << 20) + 1, '7'),
         {"error: Error: deck.inp:9: line longer than 64 MiB\n"}},
    };
    for (auto const& c : cases)
    {
        TempDir dir;
        writeFile(dir / "deck.inp", c.deck);
        auto const run = runInp2veldProgram({"deck.inp", "out"}, dir.path());
        EXPECT_EQ(run.status, 1);
        for (auto const& message : c.messages)
        {
            EXPECT_THAT(run.out, HasSubstr(message));
        }
        // The deck holds a complete tetrahedron, so the missing folder is due to the read error
        // and not to an empty mesh.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }

    // The same long line held in memory, with its line end.
    std::string const long_line =
        "*Heading\nx\n*Nset, nset=A\n" + std::string((std::size_t{64} << 20) + 1, '7') + "\n";
    try
    {
        readDeck(long_line);
        ADD_FAILURE() << "the long line was read";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "deck.inp:4: line longer than 64 MiB");
    }
}

TEST(ReaderLines, LineEndsOfEverySystemReadAlike)
{
    // The same deck with line feeds, carriage returns with line feeds, lone
    // carriage returns, and the three mixed. A file is read in blocks of
    // 256 KiB: a comment line is padded so that its line end begins at the
    // last byte of the first block, "\r\n" then standing across two blocks.
    // A warning at the last line shows that every line was counted once.
    constexpr std::size_t block = std::size_t{1} << 18;
    struct Style
    {
        char const* name;
        std::vector<std::string> ends; ///< taken in turn, line by line
    };
    std::vector<Style> const styles = {
        {"LF", {"\n"}}, {"CRLF", {"\r\n"}}, {"CR", {"\r"}}, {"mixed", {"\r\n", "\r", "\n"}}};
    TempDir dir;
    std::string const path = (dir / "deck.inp").string();
    for (auto const& style : styles)
    {
        std::string deck;
        std::size_t lines = 0;
        auto const add = [&](std::string const& text)
        {
            // The line's index picks its ending, so the mixed style goes through its three endings
            // in turn.
            deck += text + style.ends[lines % style.ends.size()];
            ++lines;
        };
        add("*Node, nset=ALL");
        std::uint64_t label = 0;
        // A node line takes at most 19 bytes here: a label of five digits, 12 bytes of coordinates
        // and two for the ending. The deck therefore stops at least 81 bytes before the block end,
        // which leaves room for the padding.
        while (deck.size() < block - 100)
        {
            add(std::to_string(++label) + ", 1., 2., 3.");
        }
        // Two asterisks and the padding bring the deck to block - 1 bytes. From 262,050 bytes, for
        // example, 91 letters lead to 262,143, which is the index of the last byte of the block.
        add("**" + std::string(block - 1 - deck.size() - 2, 'x'));
        // Confirms that the line ending really begins at the last byte; a change to the lines
        // above could shift it and leave the block border untested.
        ASSERT_EQ(deck[block - 1], style.ends[(lines - 1) % style.ends.size()][0]) << style.name;
        for (int i = 0; i < 100; ++i)
        {
            add(std::to_string(++label) + ", 1., 2., 3.");
        }
        // Without INPUT= this keyword gives a warning with its line number, and as the last line
        // its number equals the count of lines.
        add("*Include");
        writeFile(path, deck);
        for (bool const from_file : {false, true})
        {
            LogCapture log;
            auto const model = from_file ? readInpFile(path) : readInpText(deck, path);
            ASSERT_EQ(model.nodes.size(), label) << style.name;
            EXPECT_EQ(model.nodes.back().id, label) << style.name;
            EXPECT_EQ(model.nodes.back().z, 3.) << style.name;
            EXPECT_EQ(model.nsets.at("ALL").size(), label) << style.name;
            EXPECT_THAT(log.text(), HasSubstr("warning: " + path + ":" + std::to_string(lines) +
                                              ": *INCLUDE without INPUT= is ignored\n"))
                << style.name << (from_file ? " from the file" : " in memory");
        }
    }

    // "\r\n" is one line end; "\n\r" and "\r\r" are two, with an empty line
    // between; a carriage return may end the last line.
    struct Case
    {
        std::string deck;
        int include_line;
    };
    std::vector<Case> const cases = {
        {"*Node\r\n1, 0.\r\n*Include\r\n", 3},
        {"*Node\r1, 0.\r*Include\r", 3},
        {"*Node\n\r1, 0.\n\r*Include", 5},
        {"*Node\r\r\n1, 0.\r\r*Include\r", 5},
    };
    for (auto const& c : cases)
    {
        writeFile(path, c.deck);
        for (bool const from_file : {false, true})
        {
            LogCapture log;
            auto const model = from_file ? readInpFile(path) : readInpText(c.deck, path);
            ASSERT_EQ(model.nodes.size(), 1u);
            EXPECT_THAT(log.text(), HasSubstr(path + ":" + std::to_string(c.include_line) +
                                              ": *INCLUDE without INPUT="));
        }
    }
}

TEST(ReaderLines, AByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    std::string const mark = "\xEF\xBB\xBF";
    // With the mark left in place the first line would not begin with an asterisk, and the keyword
    // would be missed.
    auto const model = readDeck(mark + "*Node\n1, 1., 2., 3.\n");
    ASSERT_EQ(model.nodes.size(), 1u);
    EXPECT_EQ(model.nodes[0].z, 3.);
    // A deck consisting of the mark alone reads as an empty one.
    EXPECT_TRUE(readDeck(mark).nodes.empty());

    // The deck file and an included file, each beginning with the mark.
    TempDir dir;
    writeFile(dir / "main.inp", mark + "*Node\n1, 0., 0., 0.\n*Include, input=more.inp\n");
    writeFile(dir / "more.inp", mark + "*Node\r\n2, 1., 0., 0.\r\n");
    // The included file's node follows the main file's, so its place in the list shows that its
    // own mark was skipped too.
    auto const read = readInpFile((dir / "main.inp").string());
    ASSERT_EQ(read.nodes.size(), 2u);
    EXPECT_EQ(read.nodes[1].x, 1.);
}

TEST(ReaderLines, LabelsDefinedAgainInOneListAreNamed)
{
    struct Case
    {
        char const* what;
        char const* deck;
        std::vector<std::string> warnings;
    };
    std::string const node_again = " is defined again; the later definition is used";
    std::string const element_again = " is defined again; both definitions are kept as elements";
    std::vector<Case> const cases = {
        {"ascending, then a label again",
         "*Node\n1, 0.\n2, 0.\n3, 0.\n2, 1.\n",
         {"deck.inp:5: node 2" + node_again}},
        {"out of order from the start",
         "*Node\n5\n3\n4\n3\n9\n5\n",
         {"deck.inp:5: node 3" + node_again, "deck.inp:7: node 5" + node_again}},
        {"elements",
         "*Element, type=T3D2\n1, 1, 2\n2, 2, 3\n1, 3, 4\n",
         {"deck.inp:4: element 1" + element_again}},
        {"the model, a part and an instance have their own lists",
         "*Node\n1\n*Element, type=T3D2\n1, 1, 1\n*Part, name=P\n*Node\n1\n"
         "*Element, type=T3D2\n1, 1, 1\n*End Part\n*Instance, name=I, part=P\n*Node\n1\n",
         {}},
        {"a list goes on after another scope",
         "*Node\n1\n2\n*Part, name=P\n*Node\n2\n*End Part\n*Node\n2\n",
         {"deck.inp:9: node 2" + node_again}},
        {"a part defined again starts afresh",
         "*Part, name=P\n*Node\n1\n*End Part\n*Part, name=P\n*Node\n1\n",
         {}},
        {"copies of generators",
         "*Node, nset=A\n1\n2\n*Ncopy, old set=A, new set=B, change number=0\n0., 0., 1.\n0.\n"
         "*Element, type=T3D2\n1, 1, 2\n3, 1, 2\n*Elgen\n1, 3, 0, 1\n",
         {"deck.inp:6: node 1" + node_again, "deck.inp:6: node 2" + node_again,
          "deck.inp:11: element 3" + element_again}},
    };
    for (auto const& c : cases)
    {
        LogCapture log;
        readDeck(c.deck);
        std::vector<std::string> warnings;
        for (auto const& line : splitLines(log.text()))
        {
            if (line.find("defined again") != std::string::npos)
            {
                // The level prefix is cut off so that the expected texts can begin with the
                // location.
                warnings.push_back(line.substr(std::string("warning: ").size()));
            }
        }
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }

    // A flood of them is cut short on the console only (the program's
    // tests show it); a capture, like a full log, gets every one.
    std::string deck = "*Node\n";
    for (int i = 0; i < 25; ++i)
    {
        deck += "1, 0.\n";
    }
    LogCapture log;
    readDeck(deck);
    // The first of the 25 definitions is not a repetition, which leaves 24 warnings.
    EXPECT_EQ(countOf(log.text(), "is defined again"), 24u);
}
