// Real decks use more of Abaqus than the converter turns into solver input.
// Everything a deck holds is either converted or accounted for: trailing
// commas, included files, element-set node sets, names in another case, and
// the keywords, procedures, ties and element types that are left out, each
// with its message and the closing report.

#include "LogCapture.h"
#include "MeshLib/Mesh.h"
#include "ReaderTestSupport.h"
#include "TestHelpers.h"
#include "converter/assemble/DomainMesh.h"
#include "converter/model/SetResolution.h"
#include "converter/read/InpReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// Feeds decks to the converter and checks that their content is either converted or reported. Some
// tests call readInpFile or readDeck and inspect the InpModel, at times passing it on to
// buildDomainMesh or resolveNodeSet; others run the whole program and compare its status, messages
// and written files. Messages are part of the contract here, so many checks compare complete
// lines, including file and line number. The last suite runs larger decks from a corpus beside the
// source tree and is skipped where that is absent.
std::string coverageDeck(std::string const& name)
{
    return testData("coverage/" + name);
}

// Counts occurrences by searching again one character after each hit, so overlapping ones count
// too: "aa" is found twice in "aaa". Tests use it where a message must appear exactly once, which
// HasSubstr cannot tell.
std::size_t count(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// Lists the number of node labels kept for each element, in the order of the model's elements, so
// that one comparison shows both lost elements and wrongly split ones.
std::vector<std::size_t> nodeCounts(InpModel const& model)
{
    std::vector<std::size_t> counts;
    for (auto const& element : model.elements)
        counts.push_back(element.nodes.size());
    return counts;
}
} // namespace

TEST(TrailingCommas, CompleteElementsEndAtTheirTypesNodeCount)
{
    auto const model = readInpFile(coverageDeck("trailing_commas.inp"));
    ASSERT_EQ(model.elements.size(), 4u);
    EXPECT_EQ(model.elements[0].id, 1u);
    EXPECT_EQ(model.elements[1].id, 2u);
    EXPECT_EQ(model.elements[2].type, "C3D8R");
    EXPECT_EQ(model.elements[3].type, "C3D20R");
    EXPECT_THAT(nodeCounts(model), ElementsAre(8, 8, 8, 20));
    EXPECT_THAT(model.elsets.at("BLOCK"), ElementsAre(1, 2, 3));

    // buildDomainMesh fills these three through the pointers passed to it; the tally then counts
    // by the type name as written in the deck.
    NumberMap nodes;
    NumberMap elements;
    ElementTally tally;
    auto const mesh = buildDomainMesh(model, "d", &nodes, &elements, &tally);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getElementCount(), 4u);
    // The two plain C3D8 elements are counted apart from the C3D8R one, although all three have
    // eight nodes.
    EXPECT_EQ(tally.at("C3D8").converted, 2u);
    EXPECT_EQ(tally.at("C3D20R").converted, 1u);
}

TEST(TrailingCommas, NodeCountRuleTable)
{
    struct Case
    {
        char const* what;
        char const* element_lines;
        // One entry for each element read, so its length also fixes how many elements the lines
        // make.
        std::vector<std::size_t> node_counts;
        char const* warning; ///< empty: none
    };
    // A trailing comma continues an element only while it has fewer labels than its type uses.
    // With 15 labels a C3D8 is complete, so the next line "16,17,18,19,20" starts element 16 with
    // four nodes, giving {8, 4}. Without a trailing comma, 20 labels on one line are all kept. A
    // type outside the catalogue has no known count, so there the comma alone decides.
    std::vector<Case> const cases = {
        {"C3D8 complete with a comma",
         "*Element, type=C3D8\n1, 1,2,3,4,5,6,7,8,\n2, 1,2,3,4,5,6,7,8\n",
         {8, 8},
         ""},
        {"C3D8 split before its eighth node",
         "*Element, type=C3D8\n1, 1,2,3,4,\n5,6,7,8\n",
         {8},
         ""},
        {"C3D8 carrying a 20-node hexahedron's nodes on one line",
         "*Element, type=C3D8\n1, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n",
         {20},
         ""},
        {"C3D8 with 20 labels over two lines ends at its eighth",
         "*Element, type=C3D8\n1, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,\n16,17,18,19,20\n",
         {8, 4},
         "warning: deck.inp:2: element 1 of type C3D8 has 15 node labels; the type uses 8, the "
         "rest are ignored\n"},
        {"C3D20 over two lines of ten",
         "*Element, type=C3D20\n1, 1,2,3,4,5,6,7,8,9,10,\n11,12,13,14,15,16,17,18,19,20\n",
         {20},
         ""},
        {"ten labels a line, a trailing comma on each: one warning for the block",
         "*Element, type=C3D8I\n1, 1,2,3,4,5,6,7,8,9,10,\n2, 1,2,3,4,5,6,7,8,9,10,\n"
         "3, 1,2,3,4,5,6,7,8,9,10,\n",
         {8, 8, 8},
         "warning: deck.inp:2: element 1 of type C3D8I has 10 node labels; the type uses 8, the "
         "rest are ignored, here and in 2 more elements of this *ELEMENT block\n"},
        {"C3D10 complete with a comma",
         "*Element, type=C3D10\n1, 1,2,3,4,5,6,7,8,9,10,\n2, 1,2,3,4,5,6,7,8,9,10,\n",
         {10, 10},
         ""},
        {"a type outside the catalogue continues",
         "*Element, type=S4R\n1, 1,2,3,4,\n5,6\n",
         {6},
         ""},
        {"surplus labels",
         "*Element, type=C3D8\n1, 1,2,3,4,5,6,7,8,9\n",
         {8},
         "warning: deck.inp:2: element 1 of type C3D8 has 9 node labels; the type uses 8, the "
         "rest are ignored\n"},
        {"the deck ends inside an element",
         "*Element, type=C3D8\n1, 1,2,3,4,5,6,7,8\n2, 1,2,3,4,\n",
         {8},
         "warning: The deck ends inside element 2 of type C3D8: its last line ends in a comma; "
         "the element is dropped\n"},
        {"a pending element keeps its type across *ELEMENT",
         "*Element, type=S4R\n1, 1,2,3,4,\n*Element, type=C3D4\n5,6\n2, 1,2,3,4\n",
         {6, 4},
         ""},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each row, so a warning from an earlier row cannot satisfy or spoil
        // this one.
        LogCapture log;
        auto const model = readDeck(c.element_lines);
        EXPECT_EQ(nodeCounts(model), c.node_counts);
        // The empty case needs its own branch: every log contains an empty string, so HasSubstr
        // would pass whatever was logged.
        if (*c.warning)
            EXPECT_THAT(log.text(), HasSubstr(c.warning));
        else
            EXPECT_THAT(log.text(), Not(HasSubstr("warning")));
    }
}

TEST(TrailingCommas, TenLabelsALineKeepEveryElementWithItsFirstEightAsCorners)
{
    for (char const* deck : {"ten_labels_c3d8i.inp", "ten_labels_c3d8.inp"})
    {
        SCOPED_TRACE(deck);
        LogCapture log;
        auto const model = readInpFile(coverageDeck(deck));
        // Stops the test if elements are missing, since the loop below indexes all fifteen.
        ASSERT_EQ(model.elements.size(), 15u);
        for (std::size_t k = 0; k < 15; ++k)
        {
            // The column's k-th hexahedron: corners from layer k and k + 1.
            std::uint64_t const b = 4 * k + 1;
            // Layers have four nodes, and the last two of each are listed in swapped order to go
            // round the face. For k = 0, b is 1 and the nodes are 1, 2, 4, 3, 5, 6, 8, 7; for k =
            // 14, b is 57 and they end in 64, 63.
            EXPECT_THAT(model.elements[k].nodes,
                        ElementsAre(b, b + 1, b + 3, b + 2, b + 4, b + 5, b + 7, b + 6));
        }
        // Fifteen elements have surplus labels, but the block gets a single warning.
        EXPECT_EQ(count(log.text(), "warning"), 1u) << log.text();
        // The warning gives the place of the first such element and counts the others, 15 - 1 =
        // 14. The type comes from the model because the two decks use different ones.
        EXPECT_THAT(log.text(),
                    HasSubstr(std::string(deck) + ":70: element 1 of type " +
                              model.elements[0].type +
                              " has 10 node labels; the type uses 8, the rest are ignored, here "
                              "and in 14 more elements of this *ELEMENT block"));

        NumberMap nodes;
        NumberMap elements;
        // The tally is optional; this call leaves it out.
        auto const mesh = buildDomainMesh(model, "d", &nodes, &elements);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getElementCount(), 15u);
        // Neighbouring hexahedra share a layer, so 15 of them need 16 layers of 4 nodes, which is
        // 64.
        EXPECT_EQ(mesh->getNodeCount(), 64u);
    }
}

TEST(Include, NestedFilesReadInPlaceRelativeToTheirIncluder)
{
    LogCapture log;
    auto const model = readInpFile(coverageDeck("include/main.inp"));
    ASSERT_EQ(model.nodes.size(), 8u);
    // Position 4 holding node 5 shows that nodes keep the order in which the nested files are read
    // in place.
    EXPECT_EQ(model.nodes[4].id, 5u);
    EXPECT_EQ(model.nodes[7].z, 1.0);
    ASSERT_EQ(model.elements.size(), 1u);
    EXPECT_EQ(model.elements[0].nodes.size(), 8u);
    EXPECT_THAT(model.elsets.at("ALL"), ElementsAre(1));
    EXPECT_THAT(model.nsets.at("FIX"), ElementsAre(1, 2, 3, 4));
    ASSERT_EQ(model.steps.size(), 1u);
    ASSERT_EQ(model.steps[0].boundaries.size(), 1u);
    EXPECT_EQ(model.steps[0].boundaries[0].last_dof, 3);
    EXPECT_THAT(log.text(), HasSubstr("include/sub/nodes.inp\n"));
    EXPECT_THAT(log.text(), HasSubstr("include/sub/more_nodes.inp\n"));
    // The total includes nodes from all nested files, not just those in the main deck.
    EXPECT_THAT(log.text(), HasSubstr("info:   Global: 8 nodes, 1 elements\n"));
}

TEST(Include, FailuresNameTheFileAndLine)
{
    struct Case
    {
        std::string deck;
        std::string message;
    };
    std::vector<Case> const cases = {
        {coverageDeck("include/missing.inp"),
         coverageDeck("include/missing.inp") +
             ":5: cannot open included file 'sub/absent.inp': No such file or directory"},
        {coverageDeck("include/cycle.inp"), "sub/back.inp:3: included file '../cycle.inp' "
                                            "includes itself"},
    };
    for (auto const& c : cases)
    {
        try
        {
            readInpFile(c.deck);
            // Reached only when reading did not throw. It records a failure without leaving the
            // loop, so the remaining case still runs.
            ADD_FAILURE() << c.deck << " was read";
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(Include, DepthAndLinesOfIncludedFiles)
{
    TempDir dir;
    // Seventeen files, each including the next: one too deep.
    for (int i = 0; i < 17; ++i)
        writeFile(dir / fmt::format("f{:d}.inp", i),
                  fmt::format("*INCLUDE, INPUT=f{:d}.inp\n", i + 1));
    // Ends the chain with a real node, so a successful read can be told from an empty one.
    writeFile(dir / "f17.inp", "*NODE\n1, 0., 0., 0.\n");
    EXPECT_THROW(
        {
            try
            {
                readInpFile((dir / "f0.inp").string());
            }
            catch (std::runtime_error const& e)
            {
                EXPECT_THAT(e.what(), HasSubstr("nests deeper than 16 files"));
                // The inner catch is there to check the text; without throwing again, EXPECT_THROW
                // would see no exception and fail.
                throw;
            }
        },
        std::runtime_error);
    // Starting one file later puts f17 at 16 includes deep instead of 17, which is just within the
    // limit.
    EXPECT_EQ(readInpFile((dir / "f1.inp").string()).nodes.size(), 1u);

    // A bad number in an included file is reported at its own line.
    writeFile(dir / "main.inp", "*HEADING\nx\n*INCLUDE, INPUT=bad.inp\n");
    writeFile(dir / "bad.inp", "*NODE\n1, 0., 0., 0.\nx, 1.\n");
    // The place of the bad number is looked for in the log, so the capture must exist before the
    // deck is read.
    LogCapture log;
    // An unreadable number gives another exception type than a failed include: invalid_argument is
    // not a runtime_error, so a handler for the latter would miss it.
    EXPECT_THROW(readInpFile((dir / "main.inp").string()), std::invalid_argument);
    EXPECT_THAT(log.text(), HasSubstr("bad.inp:3: cannot read a number in line: x, 1."));
}

TEST(Include, MissingFileEndsTheRunBeforeAnythingIsWritten)
{
    TempDir dir;
    auto const run = runInp2veldProgram({coverageDeck("include/missing.inp"), "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("error: Error: "));
    EXPECT_THAT(run.out, HasSubstr(":5: cannot open included file 'sub/absent.inp'"));
    // Reading the deck with all its includes comes before any output, so a failed include must not
    // even leave an empty directory.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(NsetFromElset, NodesOfTheElementsEachOnceInAscendingOrder)
{
    auto const model = readInpFile(coverageDeck("nset_elset.inp"));
    EXPECT_THAT(model.nsets.at("TOPNODES"), ElementsAre(4, 5, 6, 7, 8, 9));
    // Only the nodes taken from the element set are sorted. Node 1 comes after them and stays at
    // the end, so the set as a whole need not ascend.
    EXPECT_THAT(model.nsets.at("PLUS"), ElementsAre(4, 5, 6, 7, 8, 9, 1));
    EXPECT_THAT(model.nsets.at("LISTED"), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9));

    // Inside a part the element set and the nodes are the part's.
    auto const part = readDeck(R"(*Part, name=P
*Node
1, 0., 0.
2, 1., 0.
3, 1., 1.
4, 0., 1.
*Element, type=CPE3, elset=T
1, 3, 1, 2
*Nset, nset=N, elset=t
*End Part
)");
    // Element 1 lists its nodes as 3, 1, 2 and the set holds them sorted; node 4 belongs to no
    // element and stays out. The set is also found although the deck writes "t" for "T".
    EXPECT_THAT(part.parts.at("P").nsets.at("N"), ElementsAre(1, 2, 3));

    // In the assembly: the instance's own labels, in an assembly node set.
    auto const assembly = readDeck(R"(*Part, name=P
*Node
1, 0., 0.
2, 1., 0.
3, 1., 1.
*Element, type=CPE3
7, 3, 1, 2
*Elset, elset=E
7
*End Part
*Assembly, name=A
*Instance, name=I, part=P
*End Instance
*Nset, nset=N, instance=I, elset=E
*End Assembly
)");
    // Checked first because at() throws on a missing key, which would hide the reason for the
    // failure.
    ASSERT_TRUE(assembly.assembly_nsets.contains("N"));
    EXPECT_EQ(assembly.assembly_nsets.at("N").instance, "I");
    // The labels stay as numbered inside the instance, with its name stored beside them. They are
    // no global numbers, so they mean nothing without that name.
    EXPECT_THAT(assembly.assembly_nsets.at("N").ids, ElementsAre(1, 2, 3));
}

TEST(NsetFromElset, ConditionOnTheNodeSetReachesItsNodes)
{
    TempDir dir;
    auto const run = runInp2veldProgram({coverageDeck("nset_elset.inp"), "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    // A set derived from elements must work like a listed one: the condition on it gets its own
    // mesh file, and the project refers to that mesh by name.
    EXPECT_TRUE(fs::exists(dir / "out/nset_elset_TOPNODES.vtu"));
    EXPECT_THAT(readFile(dir / "out/nset_elset.prj"),
                HasSubstr("<mesh>nset_elset_TOPNODES</mesh>"));
}

TEST(CaseInsensitiveNames, ExactNamesFirstThenAnyCase)
{
    InpModel model;
    model.nsets["FIX"] = {1};
    model.nsets["Top"] = {2};
    model.nsets["Side"] = {3};
    model.nsets["SIDE"] = {4};
    InpInstance instance;
    instance.name = "I";
    // Differs from the model's "FIX" only in case and lies in an instance, so the exact lookups
    // below show which of the two is chosen.
    instance.nsets["fix"] = {5};
    model.instances["I"] = instance;
    OffsetMap const offsets{{"I", 100}};

    LogCapture log;
    // An exact name anywhere wins over a case-insensitive one earlier in the search.
    EXPECT_THAT(resolveNodeSet(model, "FIX", offsets), ElementsAre(0));
    // Results count from zero: the instance's node 5 becomes 5 + 100 - 1 = 104. Falling back on
    // the model's "FIX" would have given 0.
    EXPECT_THAT(resolveNodeSet(model, "fix", offsets), ElementsAre(104));
    // Has to come before the lookup of "TOP", because the log keeps growing and that lookup adds
    // this very message.
    EXPECT_EQ(log.text().find("differs only in case"), std::string::npos);
    EXPECT_THAT(resolveNodeSet(model, "TOP", offsets), ElementsAre(1));
    EXPECT_THAT(log.text(),
                HasSubstr("warning: NSET 'TOP' is not defined; using 'Top', which differs only "
                          "in case\n"));
    // Two sets that differ only in case: the exact names resolve, any other
    // spelling resolves to neither.
    EXPECT_THAT(resolveNodeSet(model, "Side", offsets), ElementsAre(2));
    // An ambiguous name gives an empty result and a warning, not an exception.
    EXPECT_THAT(resolveNodeSet(model, "side", offsets), ElementsAre());
    EXPECT_THAT(log.text(), HasSubstr("warning: NSET 'side' is not defined, and 'SIDE', 'Side' "
                                      "differ from it and each other only in case; none of "
                                      "them is used\n"));
}

TEST(CaseInsensitiveNames, DeckThatSpellsItsNamesInAnotherCaseConverts)
{
    TempDir dir;
    auto const run = runInp2veldProgram({coverageDeck("case_mismatch.inp"), "out"}, dir.path());
    // Names that differ only in case cost a warning each but must not fail the run.
    ASSERT_EQ(run.status, 0) << run.out;
    // A boundary condition on b reaches the set B; a set data line naming
    // A reads the set a instead of aborting the run.
    EXPECT_THAT(run.out, HasSubstr("warning: NSET 'b' is not defined; using 'B'"));
    EXPECT_THAT(run.out, HasSubstr("warning: set 'A' is not defined; using 'a'"));
    // The mesh file takes the spelling of the reference, "b", not that of the set definition, "B".
    EXPECT_TRUE(fs::exists(dir / "out/case_mismatch_b.vtu"));
    // The section finds its element set and material in another case.
    EXPECT_THAT(run.out, HasSubstr("warning: ELSET 'ALL' is not defined; using 'All'"));
    EXPECT_THAT(run.out, HasSubstr("warning: material 'STEEL' is not defined; using 'Steel'"));
    // Fix and FIX are both sets: fix is neither.
    EXPECT_THAT(run.out, HasSubstr("warning: NSET 'fix' is not defined, and 'FIX', 'Fix' differ"));
    // The surface film names Top as TOP.
    EXPECT_THAT(run.out, HasSubstr("warning: surface 'TOP' is not defined; using 'Top'"));
    // Same rule for surfaces: the file is named after "TOP" as the film wrote it, while the
    // surface is defined as "Top".
    EXPECT_TRUE(fs::exists(dir / "out/case_mismatch_TOP.vtu"));
}

TEST(NotConverted, EveryKeywordElementAndSurfaceLeftOutIsReported)
{
    TempDir dir;
    // Kept in a variable because the messages repeat the path exactly as it was passed to the
    // program.
    auto const deck = coverageDeck("not_converted.inp");
    auto const run = runInp2veldProgram({deck, "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    auto const& out = run.out;
    // The loop needs a list of one element type, so plain literals are wrapped in std::string to
    // match the concatenated ones. The totals follow from the lines above them: 1 beam and 2
    // shells make 3 elements skipped, and *CONTACT PAIR counts as one of the 5 keywords despite
    // its 2 lines. Output requests are reported as information and are not among the five.
    for (std::string const& line : {
             "warning: *PLASTIC (1 line, first at " + deck + ":28) is not converted\n",
             "warning: *SHELL SECTION (1 line, first at " + deck + ":31) is not converted\n",
             "warning: *CONTACT PAIR (2 lines, first at " + deck + ":37) is not converted\n",
             "warning: *SURFACE INTERACTION (1 line, first at " + deck + ":39) is not converted\n",
             "warning: *TRANSFORM of node set 'TILTED' (" + deck +
                 ":23) is not converted: conditions on those nodes are written in global axes\n",
             std::string("info: Output requests are not converted: *NODE PRINT (2), *EL PRINT "
                         "(1)\n"),
             std::string("warning: Surface 'SLAVE' is a surface of nodes (TYPE=NODE); a load on "
                         "it is not converted\n"),
             std::string("warning: *SFILM on 'SLAVE', step 1 is left out of the project: its mesh "
                         "'not_converted_SLAVE' was not written (it is a surface of nodes, not of "
                         "element faces)\n"),
             std::string("warning: Elements skipped: 1 of type B31 (beam)\n"),
             std::string("warning: Elements skipped: 2 of type S4R (shell)\n"),
             std::string("info: Elements converted: 1 (C3D8: 1)\n"),
             std::string("warning: Keywords not converted: 5 (*TRANSFORM, *PLASTIC, *SHELL "
                         "SECTION, *CONTACT PAIR, *SURFACE INTERACTION)\n"),
             std::string(
                 "warning: Not everything in the deck was converted: 3 elements skipped, "
                 "5 keywords and 0 step procedures not converted, 0 parameters not honoured, 1 "
                 "conditions left out; see the "
                 "warnings above\n"),
         })
    {
        // Exactly one, so both a missing message and a repeated one fail.
        EXPECT_EQ(count(out, line), 1u) << line;
    }
    // Each skipped keyword is reported once, not per line; the report comes
    // before the closing lines.
    EXPECT_EQ(count(out, "*NODE PRINT"), 1u);
    EXPECT_LT(out.find("=== Conversion report ==="), out.find("=== Conversion complete ==="));
    EXPECT_LT(out.find("Not everything in the deck"), out.find("=== Conversion complete ==="));
    // With warnings present the closing count is itself logged as a warning; a deck without any
    // gets it as "info: Warnings: 0, errors: 0".
    EXPECT_THAT(out, HasSubstr("warning: Warnings: "));
}

TEST(NotConverted, StepOfAnotherProcedureIsNamed)
{
    TempDir dir;
    auto const run = runInp2veldProgram({coverageDeck("frequency_step.inp"), "out"}, dir.path());
    // An unconverted procedure does not end the run: a project is still written, with the
    // substitute process checked below.
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("warning: Step 1 ('Modes') uses the procedure *FREQUENCY, "
                                   "which is not converted; the project uses the "
                                   "SMALL_DEFORMATION process instead\n"));
    EXPECT_THAT(run.out, HasSubstr("warning: Steps with a procedure that is not converted: 1\n"));
    EXPECT_THAT(readFile(dir / "out/frequency_step.prj"),
                HasSubstr("<type>SMALL_DEFORMATION</type>"));
}

TEST(NotConverted, TieOfADeckWithoutInstancesIsNamed)
{
    TempDir dir;
    auto const run = runInp2veldProgram({coverageDeck("flat_tie.inp"), "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("warning: Tie 'GLUE' is not applied: tied surfaces are merged "
                                   "only between the instances of an assembly\n"));
    // Two elements with 16 nodes between them share none, so the tied surfaces were left apart;
    // merging them would lower the count.
    EXPECT_THAT(run.out, HasSubstr("info: Mesh created: 16 nodes, 2 elements"));
}

TEST(NotConverted, DeckWithNothingLeftOutSaysSo)
{
    TempDir dir;
    auto const run = runInp2veldProgram({sourcePath("examples/block.inp"), "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    // The counterpart of the deck above: no warnings, and no closing line about things left out.
    EXPECT_THAT(run.out, HasSubstr("info: Warnings: 0, errors: 0\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Not everything")));
}

namespace
{
struct CorpusDeck
{
    // File name inside the corpus directory, also used as the printed name of the case.
    char const* file;
    std::size_t converted;
    // The complete summary line for each element type left out; empty means the deck must skip
    // nothing.
    std::vector<std::string> skipped_lines;
};

// GoogleTest finds this overload through the namespace of CorpusDeck, so it must stay beside the
// type. Without it a case would be shown as the raw bytes of the struct.
void PrintTo(CorpusDeck const& deck, std::ostream* os)
{
    *os << deck.file;
}

// Adds nothing to its base and serves only to bind the parameter type to the suite.
class CorpusElements : public ::testing::TestWithParam<CorpusDeck>
{
};
} // namespace

// The elements each real deck keeps, and one summary line per type it
// leaves out.
TEST_P(CorpusElements, KeepsEverySolidElement)
{
    auto const& deck = GetParam();
    auto const path = sourcePath(std::string("../shared/corpus/") + deck.file);
    // The corpus lies outside the source tree and may be absent, so the case is then skipped and
    // not failed.
    if (!fs::exists(path))
    {
        GTEST_SKIP() << "../shared/corpus not found beside the source tree: " << path;
    }
    TempDir dir;
    auto const run = runInp2veldProgram({path, "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    std::smatch m;
    // Must stop on no match, because stoul throws on the empty text that m[1] would then give. The
    // match refers into run.out, so run has to outlive m.
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("info: Elements converted: (\\d+)")));
    EXPECT_EQ(std::stoul(m[1]), deck.converted);
    // The number of summary lines is checked as well as their text, so a type that is skipped
    // unexpectedly fails the case even when all listed lines are there.
    EXPECT_EQ(count(run.out, "warning: Elements skipped: "), deck.skipped_lines.size());
    for (auto const& line : deck.skipped_lines)
        EXPECT_EQ(count(run.out, line), 1u) << line;
}

// Each deck becomes a test of its own. The knee deck is the one with expected losses: 16515
// elements converted and 17104 rigid ones skipped in a single summary line.
INSTANTIATE_TEST_SUITE_P(
    RealDecks, CorpusElements,
    ::testing::Values(CorpusDeck{"hml_knee_soils_tie_Job-1.inp",
                                 16515,
                                 {"warning: Elements skipped: 17104 of type R3D3 (rigid)\n"}},
                      CorpusDeck{"abaqusreader_cantilever_beam.inp", 3, {}},
                      CorpusDeck{"ferrite_3D_IndependentMesh.inp", 90, {}},
                      CorpusDeck{"ferrite_compact_tension.inp", 1046, {}},
                      CorpusDeck{"ferrite_twoinstances.inp", 180, {}},
                      CorpusDeck{"freecad_thermomech_spine.inp", 12, {}},
                      CorpusDeck{"sanisand_drained.inp", 1, {}}));
