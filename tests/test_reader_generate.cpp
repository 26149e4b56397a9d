/*
 * Checks the keywords that generate mesh from a few data lines: node lines, fills between sets,
 * node copies and element rows, and the limits on how much a deck may generate or place. Each test
 * writes a small deck, reads it and compares the resulting nodes, elements, sets and log lines.
 * Generated nodes and elements are appended behind those already in the model, so the tests
 * address them by position. Refused lines are logged with their line number and leave the model
 * unchanged, whereas placing too many instances ends the whole read with an exception.
 */
#include "LogCapture.h"
#include "ReaderTestSupport.h"
#include "TestHelpers.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{
// A plain aggregate, so expected nodes can be written as brace lists such as {24, 3., 0., 0.}.
struct Point
{
    std::uint64_t id;
    double x, y, z;
};

/// Nodes at positions from `from` on, as (id, x, y, z) compared with a
/// tolerance.
void expectNodes(std::vector<InpNode> const& nodes, std::size_t from,
                 std::vector<Point> const& expected)
{
    // Stops the helper before it would index past the end; the calling test goes on. Surplus nodes
    // pass unnoticed, so a test that cares about the total has to check the size itself.
    ASSERT_GE(nodes.size(), from + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        auto const& n = nodes[from + i];
        EXPECT_EQ(n.id, expected[i].id) << i;
        EXPECT_NEAR(n.x, expected[i].x, 1e-12) << "node " << n.id;
        EXPECT_NEAR(n.y, expected[i].y, 1e-12) << "node " << n.id;
        EXPECT_NEAR(n.z, expected[i].z, 1e-12) << "node " << n.id;
    }
}
} // namespace

TEST(ReaderNgen, StraightLineWithSet)
{
    auto const model = readDeck(R"(*HEADING
NGEN between nodes 1 and 11 fills 2 to 10; the set holds both ends
*Node
1, 0., 0., 0.
11, 10., 0., 0.
*Ngen, nset=Line
1, 11
)");
    std::vector<Point> expected;
    for (std::uint64_t i = 2; i <= 10; ++i)
    {
        // The two ends are 10 apart in x over 10 label steps, so each step adds 1 and node i lies
        // at x = i - 1: node 2 at 1, node 10 at 9.
        expected.push_back({i, static_cast<double>(i - 1), 0., 0.});
    }
    // Positions 0 and 1 hold the typed end nodes; the generated ones start at 2.
    expectNodes(model.nodes, 2, expected);
    EXPECT_THAT(model.nsets.at("Line"), ElementsAre(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u));
}

TEST(ReaderNgen, CircularArcAndIncrement)
{
    auto const model = readDeck(R"(*HEADING
NGEN LINE=C on the unit circle about the origin; then an increment of 3
*Node
1, 1., 0., 0.
5, 0., 1., 0.
*Ngen, line=c
1, 5, 1, , 0., 0., 0.
*Node
21, 0., 0., 0.
30, 9., 0., 0.
*Ngen
21, 30, 3
)");
    // Nodes 1 and 5 span a quarter circle in four steps, so each step is pi / 8. Node 2 lies at
    // (c, s), node 3 at 45 degrees has both coordinates sqrt(0.5), and node 4 mirrors node 2.
    double const c = std::cos(std::numbers::pi / 8);
    double const s = std::sin(std::numbers::pi / 8);
    double const h = std::sqrt(0.5);
    expectNodes(model.nodes, 2, {{2, c, s, 0.}, {3, h, h, 0.}, {4, s, c, 0.}});
    // Seven nodes stand before these: two typed, three on the arc and two typed again. Steps of 3
    // from 21 give 24 and 27, at 3/9 and 6/9 of the length 9; label 30 is the end node and is not
    // made again.
    expectNodes(model.nodes, 7, {{24, 3., 0., 0.}, {27, 6., 0., 0.}});
    // Without NSET= no set appears.
    EXPECT_THAT(model.nsets, IsEmpty());
}

TEST(ReaderNgen, EndpointsFollowTheScanOrderOfDuplicateLabels)
{
    // The scan stops at the first node 11; of the two nodes 1 before it the
    // later one counts, the node 1 after it does not.
    auto const model = readDeck(R"(*HEADING
duplicate endpoint labels
*Node
1, 0., 0., 0.
1, 4., 0., 0.
11, 10., 0., 0.
1, 99., 0., 0.
11, 50., 0., 0.
*Ngen
1, 11, 5
)");
    // Label 6 is halfway from 1 to 11, so x = (4 + 10) / 2 = 7. Using the first node 1 would give
    // 5, and the last one 54.5.
    expectNodes(model.nodes, 5, {{6, 7., 0., 0.}});
}

TEST(ReaderNgen, RefusedAndIgnoredLines)
{
    LogCapture log;
    auto const model = readDeck(R"(*Node
1, 0., 0., 0.
11, 10., 0., 0.
20000000, 0., 0., 0.
*Ngen, nset=L
1, 12
1, 11, 0
11, 1, 0
1, 20000000
1
)");
    // The three typed nodes are all there is: the line with a single field makes nothing either.
    EXPECT_EQ(model.nodes.size(), 3u);
    // The refused lines put nothing into the set, so the ends of the line "11, 1, 0" are its whole
    // content. That line starts above its end label and therefore has nothing to generate, which
    // makes its zero increment harmless.
    EXPECT_THAT(model.nsets.at("L"), ElementsAre(11u, 1u)); // 11, 1, 0 makes no node
    EXPECT_THAT(log.text(), HasSubstr("warning: NGEN: endpoint nodes 1 and/or 12 not found\n"));
    EXPECT_THAT(log.text(), HasSubstr("error: deck.inp:7: NGEN with increment 0 never ends; "
                                      "line ignored: 1, 11, 0\n"));
    // Labels 2 to 19999999 would be 19,999,998 nodes, far above the limit.
    EXPECT_THAT(log.text(), HasSubstr("error: deck.inp:9: generation exceeds the limit of 1250000 "
                                      "nodes per line; line ignored: 1, 20000000\n"));
}

TEST(ReaderNgen, LabelCountsAndWrappingLabels)
{
    // Node labels 1, 11, 2^64 - 6 and 999999999999999 exist; each line is
    // read on its own.
    std::string const nodes = "*Node\n1, 0., 0., 0.\n11, 10., 0., 0.\n"
                              "18446744073709551610, 0., 0., 0.\n"
                              "999999999999999, 1., 0., 0.\n*Ngen\n";
    struct Case
    {
        std::string line;
        std::vector<std::uint64_t> labels; // generated nodes
        std::string refusal;               // part of the error line, empty if none
    };
    // End labels are not generated: an increment of 10 from 1 lands on 11 and makes nothing. In
    // the second wrapping case the first label, 2^64 - 15, still lies below the end 2^64 - 6, but
    // the next one wraps to 2^64 - 31 and would again lie below it, so the line is refused as a
    // whole.
    for (auto const& c : std::vector<Case>{
             {"1, 11, 3", {4, 7, 10}, ""},
             {"1, 11, 10", {}, ""},
             {"1, 11, 11", {}, ""},
             {"11, 1, 5", {}, ""},
             {"11, 1, 0", {}, ""},
             {"18446744073709551610, 1, 5", {}, ""}, // 2^64 - 1: no wrap
             // 2^64 + 1 wraps to 1, below the end label 11
             {"18446744073709551610, 11, 7", {}, "NGEN labels wrap past the largest label"},
             {"1, 18446744073709551610, 18446744073709551600",
              {},
              "NGEN labels wrap past the largest label"},
             {"1, 999999999999999, 1", {}, "generation exceeds the limit of 1250000 nodes"},
             {"1, 999999999999999, 800000000", {}, ""}}) // 1249999 nodes, admitted
    {
        LogCapture log;
        auto const model = readDeck(nodes + c.line + "\n");
        std::vector<std::uint64_t> generated;
        // The four typed nodes are skipped. Ten labels are enough to show a mismatch and keep the
        // comparison small if far too many nodes were made.
        for (std::size_t i = 4; i < model.nodes.size() && generated.size() < 10; ++i)
        {
            generated.push_back(model.nodes[i].id);
        }
        // This case is checked by count and last label, since its list of labels is left empty.
        // With 1,249,999 steps of 800,000,000 the last label is 999,999,200,000,001; one more step
        // would pass the end label.
        if (c.line == "1, 999999999999999, 800000000")
        {
            EXPECT_EQ(model.nodes.size(), 4u + 1249999u);
            EXPECT_EQ(model.nodes.back().id, std::uint64_t{1} + std::uint64_t{1249999} * 800000000);
            continue;
        }
        EXPECT_EQ(generated, c.labels) << c.line;
        if (c.refusal.empty())
        {
            EXPECT_THAT(log.text(), Not(HasSubstr("error"))) << c.line;
        }
        else
        {
            EXPECT_THAT(log.text(), HasSubstr("error: deck.inp:7: " + c.refusal)) << c.line;
        }
    }
}

TEST(ReaderNgen, ManyRefusedLinesAreEachRefusedOnce)
{
    std::string deck = "*Node\n1, 0., 0., 0.\n999999999999999, 1., 0., 0.\n*Ngen, nset=L\n";
    // The lines take turns between too many nodes, a zero increment and a missing end node 2,
    // giving 1000 of each.
    for (int i = 0; i < 3000; ++i)
    {
        deck += i % 3 == 0   ? "1, 999999999999999, 1\n"
                : i % 3 == 1 ? "1, 999999999999999, 0\n"
                             : "2, 999999999999999, 1\n";
    }
    LogCapture log;
    auto const model = readDeck(deck);
    EXPECT_EQ(model.nodes.size(), 2u);
    // Refused lines do not even create the set.
    EXPECT_EQ(model.nsets.count("L"), 0u);
    auto const text = log.text();
    // Counts matches by searching on from one character behind the last hit.
    auto const occurrences = [&text](std::string const& what)
    {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(occurrences("generation exceeds the limit of 1250000 nodes per line"), 1000u);
    EXPECT_EQ(occurrences("NGEN with increment 0 never ends"), 1000u);
    EXPECT_EQ(occurrences("NGEN: endpoint nodes 2 and/or 999999999999999 not found"), 1000u);
}

TEST(ReaderNfill, FillsBetweenSortedSets)
{
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
NFILL between {3, 1} and {13, 11}; the later node 11 wins the lookup
*Node
1, 0., 0., 0.
3, 2., 0., 0.
11, 0., 5., 0.
13, 2., 10., 0.
11, 0., 10., 0.
*Nset, nset=A
3, 1
*Nset, nset=B
13, 11
*Nset, nset=C
13
*Nfill, nset=Fill
A, B, 2, 5
A, Missing, 2, 5
A, C, 2, 5
A, B, 1, 5
)");
    // The sets are sorted before they are paired: 1 goes with 11 and 3 with 13. Two intervals with
    // a label step of 5 give one node between each pair, 1 + 5 = 6 and 3 + 5 = 8, at the
    // midpoints. With the earlier node 11 at y = 5, node 6 would lie at y = 2.5.
    expectNodes(model.nodes, 5, {{6, 0., 5., 0.}, {8, 2., 5., 0.}});
    // The first six labels come from the line with two intervals. The last four come from the line
    // with one interval, which makes no nodes but still adds both end rows; the two lines with
    // warnings add nothing.
    EXPECT_THAT(model.nsets.at("Fill"), ElementsAre(1u, 3u, 6u, 8u, 11u, 13u, 1u, 3u, 11u, 13u));
    EXPECT_THAT(log.text(), HasSubstr("warning: NFILL: nset 'A' or 'Missing' not found\n"));
    EXPECT_THAT(log.text(), HasSubstr("warning: NFILL: nsets have different sizes (2 vs 1)\n"));
}

TEST(ReaderNcopy, ShiftedAndRotatedCopies)
{
    auto const model = readDeck(R"(*HEADING
NCOPY twice with a shift, then twice with a quarter turn about z, then one data line only
*Node
1, 0., 0., 0.
2, 1., 0., 0.
*Nset, nset=A
1, 7
*Nset, nset=R
2
*Ncopy, old set=A, new set=B, change number=100, multiple=2
0, 0, 1
0, 0, 0, 0, 0, 1, 0
*Ncopy, oldset=R, newset=Turned, change number=10, multiple=2
0., 0., 0.
0., 0., 0., 0., 0., 1., 90.
5., 5., 5.
*Ncopy, old set=A, new set=Never, change number=1000
0, 0, 1
)");
    // Round k adds k times the change number to the label and applies k times the shift or angle.
    // Node 1 becomes 101 at z = 1 and 201 at z = 2; node 2 turns from (1, 0, 0) to (0, 1, 0) and
    // then to (-1, 0, 0). Label 7 of set A has no node and is passed over.
    expectNodes(model.nodes, 2,
                {{101, 0., 0., 1.}, {201, 0., 0., 2.}, {12, 0., 1., 0.}, {22, -1., 0., 0.}});
    EXPECT_THAT(model.nsets.at("B"), ElementsAre(101u, 201u));
    EXPECT_THAT(model.nsets.at("Turned"), ElementsAre(12u, 22u));
    // The copies are made when the second data line is read, so a block with one data line creates
    // neither nodes nor the set.
    EXPECT_EQ(model.nsets.count("Never"), 0u);
}

TEST(ReaderNcopy, RotationProductsAreTakenLeftToRight)
{
    // v' = v cos + (k x v) sin + k (k . v) (1 - cos); for this node and axis
    // grouping the last product differently changes y in the last bit.
    auto const model = readDeck(R"(*Node
1, 1., 2., 3.
*Nset, nset=A
1
*Ncopy, old set=A, new set=B, change number=10
0., 0., 0.
0., 0., 0., 1., 1., 1., 45.
)");
    // Guards the access to the second node below, where the copy is expected.
    ASSERT_EQ(model.nodes.size(), 2u);
    double const n = std::sqrt(3.0);
    double const k[3] = {1. / n, 1. / n, 1. / n};
    double const v[3] = {1., 2., 3.};
    double const theta = 1.0 * 45. * std::numbers::pi / 180.0;
    double const c = std::cos(theta);
    double const s = std::sin(theta);
    double const kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    // The cross product k x v; here it is (1, -2, 1) / sqrt(3), and kv is 6 / sqrt(3).
    double const kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                           k[0] * v[1] - k[1] * v[0]};
    double expected[3];
    for (int i = 0; i < 3; ++i)
    {
        // The last term must stay grouped as (k * kv) * (1 - c), which is how C++ reads it. The
        // comparison below is exact, so an added pair of parentheses or a reordered factor can
        // make the test fail.
        expected[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1.0 - c);
    }
    auto const& copy = model.nodes[1];
    EXPECT_EQ(copy.id, 11u);
    EXPECT_EQ(copy.x, expected[0]);
    EXPECT_EQ(copy.y, expected[1]);
    EXPECT_EQ(copy.z, expected[2]);
}

TEST(ReaderNcopy, CopiesOfEarlierRoundsAreFoundByLabel)
{
    // With change number 1 the second round finds node 2, made by the first;
    // the first round does not see its own copy.
    auto const model = readDeck(R"(*Node
1, 0., 0., 0.
*Nset, nset=A
1, 2
*Ncopy, old set=A, new set=B, change number=1, multiple=2
1., 0., 0.
0
)");
    // Round one moves node 1 to node 2 at x = 1 and finds no node 2 to copy. Round two adds 2 to
    // the labels and shifts by 2: node 1 gives node 3 at x = 2, and node 2 gives node 4 at x = 3.
    // The short second data line "0" stands for no rotation.
    expectNodes(model.nodes, 1, {{2, 1., 0., 0.}, {3, 2., 0., 0.}, {4, 3., 0., 0.}});
    EXPECT_EQ(model.nodes.size(), 4u);
    EXPECT_THAT(model.nsets.at("B"), ElementsAre(2u, 3u, 4u));
}

TEST(ReaderElgen, RowsLayersAndDefaults)
{
    LogCapture log;
    auto const model = readDeck(R"(*HEADING
ELGEN: node increments default to 0; the set starts with the seed
*Element, type=T3D2
1, 1, 2
*Elgen, elset=Row
1, 3, 1, 1
*Element, type=T3D2
50, 1, 2
*Elgen
50, 3
*Element, type=B31
70, 1, 2
*Elgen, elset=Grid
70, 2, 1, 1, 2, 10, 10
9, 2
70, 0
70, 100000, 1, 1, 100000
70, -1, 1, 1, 3
)");
    // Each element is flattened to one string, "id:type nodes", so that a single ordered
    // comparison covers label, type and connectivity and prints readably.
    std::vector<std::string> elements;
    for (auto const& e : model.elements)
    {
        std::string text = std::to_string(e.id) + ":" + e.type;
        for (auto const n : e.nodes)
        {
            text += ' ';
            text += std::to_string(n);
        }
        elements.push_back(text);
    }
    // "50, 3" steps the element label by 1 and keeps nodes 1 and 2. The grid line makes a row 70,
    // 71 and then a second layer with node and element steps of 10: 80 on nodes 11 and 12, 81 on
    // 12 and 13.
    EXPECT_THAT(elements, ElementsAre("1:T3D2 1 2", "2:T3D2 2 3", "3:T3D2 3 4", "50:T3D2 1 2",
                                      "51:T3D2 1 2", "52:T3D2 1 2", "70:B31 1 2", "71:B31 2 3",
                                      "80:B31 11 12", "81:B31 12 13"));
    EXPECT_THAT(model.elsets.at("Row"), ElementsAre(1u, 2u, 3u));
    // The seed is listed once, so the line "70, 0" and the refused lines add nothing to the set.
    EXPECT_THAT(model.elsets.at("Grid"), ElementsAre(70u, 71u, 80u, 81u));
    EXPECT_THAT(log.text(), HasSubstr("warning: ELGEN: seed element 9 not found\n"));
    EXPECT_THAT(log.text(),
                HasSubstr("error: deck.inp:17: generation exceeds the limit of 312500 elements "
                          "per line; line ignored: 70, 100000, 1, 1, 100000\n"));
    // The count -1 is read as the largest unsigned value, and multiplying it by 3 layers
    // overflows; this is found before any element is made.
    EXPECT_THAT(log.text(), HasSubstr("error: deck.inp:18: ELGEN element count overflows; "
                                      "line ignored: 70, -1, 1, 1, 3\n"));
}

TEST(ReaderElgen, CopiesWeighByTheirNodesAndTypeName)
{
    // Weight per copy in set entries: twice the record (64 bytes), the node
    // labels and a type name longer than 15 characters, at least 32.
    std::string const long_type(2000, 'C');
    std::string twenty_nodes = "1";
    for (int i = 1; i <= 20; ++i)
    {
        twenty_nodes += ", " + std::to_string(i);
    }
    struct Case
    {
        std::string element_keyword;
        std::string seed;
        std::string refused_line;
        std::uint64_t per_line_limit;
    };
    // The limit is 10,000,000 entries per line divided by the weight. For 20 nodes the weight is 2
    // * (64 + 20 * 8) = 448 bytes, or 56 entries of 8 bytes, which gives 178571 copies; two nodes
    // give 160 bytes, or 20 entries, and are raised to 32.
    for (auto const& c :
         std::vector<Case>{{"*Element, type=T3D2", "1, 1, 2", "1, 400000", 312500},        // 32
                           {"*Element, type=C3D20R", twenty_nodes, "1, 200000", 178571},   // 56
                           {"*Element, type=" + long_type, "1, 1, 2", "1, 20000", 19193}}) // 521
    {
        LogCapture log;
        // The valid line "1, 3" after the refused one shows that reading goes on: with the seed it
        // leads to three elements.
        auto const model = readDeck(c.element_keyword + "\n" + c.seed + "\n*Elgen, elset=E\n" +
                                    c.refused_line + "\n1, 3\n");
        ASSERT_EQ(model.elements.size(), 3u) << c.per_line_limit;
        EXPECT_EQ(model.elements[2].type, model.elements[0].type);
        EXPECT_THAT(model.elsets.at("E"), ElementsAre(1u, 2u, 3u));
        // One refusal for the line, which does not repeat the type name.
        EXPECT_THAT(log.text(),
                    HasSubstr("\nerror: deck.inp:4: generation exceeds the limit of " +
                              std::to_string(c.per_line_limit) +
                              " elements per line; line ignored: " + c.refused_line + "\n"));
        // The first and the last occurrence coincide, so there is exactly one error.
        EXPECT_EQ(log.text().find("error"), log.text().rfind("error"));
        EXPECT_THAT(log.text(), Not(HasSubstr("CCCCCCCC")));
    }

    // The deck's budget: 20,000,000 / 521 = 38387 such copies in all.
    LogCapture log;
    auto const model = readDeck("*Element, type=" + long_type +
                                "\n1, 1, 2\n*Elgen\n1, 19000\n1, 19000\n1, 400\n1, 387\n");
    EXPECT_EQ(model.elements.size(), 1u + 18999u + 18999u + 386u);
    EXPECT_THAT(log.text(), HasSubstr("error: deck.inp:6: generation would exceed the limit of "
                                      "38387 elements per deck; line ignored: 1, 400\n"));
}

TEST(ReaderGeneration, GenerationDeckSummary)
{
    LogCapture log;
    auto const path = testData("reader/generation.inp");
    auto const model = readInpFile(path);
    // The whole log is compared, so an additional warning from this deck would fail the test as
    // well.
    EXPECT_EQ(log.text(),
              "info: Parsing INP file: " + path + "\n" +
                  R"(info: Parsed GRAV load: magnitude=9.810000, direction=(0.0000, -1.0000, 0.0000)
info: INP parsing complete:
info:   Parts: 0
info:   Instances: 0
info:   Materials: 1
info:   Steps: 1
info:   Ties: 0
info:   Surfaces: 0
info:   Initial conditions: 0
info:   Global BCs: 6
info:   NSETs: 3
info:   Step[0] BCs: 0, DLOADs: 1
info:   Global: 33 nodes, 30 elements
)");
    EXPECT_EQ(model.nsets.at("Fill").size(), 33u);
    EXPECT_EQ(model.elsets.at("Bars").size(), 30u);
    EXPECT_EQ(model.elements.back().id, 210u);
    EXPECT_THAT(model.elements.back().nodes, ElementsAre(110u, 111u));
}

TEST(ReaderGeneration, InstancesPlaceNoMoreThanTheDecksSizeAllows)
{
    // A part of 100,000 generated elements on two nodes, placed again and
    // again: each instance stands for 2 nodes (weight 8) and 100,000
    // elements (weight 32), 3,200,016 units. A deck may place 2^26 units
    // and 16 more for each of its bytes.
    auto const deckOf = [](int instances, std::size_t padding)
    {
        // Builds a deck with the given number of instances. The padding is a comment line, which
        // adds bytes to the deck but nothing to its mesh.
        std::string deck = "*Part, name=P\n*Node\n1, 0., 0., 0.\n2, 1., 0., 0.\n"
                           "*Element, type=T3D2\n1, 1, 2\n*Elgen\n1, 100000\n*End Part\n"
                           "*Assembly\n";
        for (int i = 0; i < instances; ++i)
        {
            // Each instance needs a name of its own, because instances are stored by name.
            deck += "*Instance, name=I" + std::to_string(100 + i) + ", part=P\n*End Instance\n";
        }
        deck += "*End Assembly\n";
        if (padding > 0)
        {
            deck += "**" + std::string(padding, '-') + "\n";
        }
        return deck;
    };
    // 20 instances weigh 64,000,320 units and stay below 2^26 = 67,108,864 without any allowance
    // for the deck's bytes.
    EXPECT_EQ(readDeck(deckOf(20, 0)).instances.size(), 20u);
    // 91,472 units over the base: a deck of some 5,700 bytes may place them.
    EXPECT_EQ(readDeck(deckOf(21, 6000)).instances.size(), 21u);

    std::string const deck = deckOf(21, 0);
    // Computed from the deck's real length, so the expected message stays right if the text built
    // above changes.
    std::uint64_t const limit = (std::uint64_t{1} << 26) + 16 * deck.size();
    LogCapture log;
    // Caught by hand because the whole message is compared; reaching ADD_FAILURE means that
    // nothing was thrown.
    try
    {
        readDeck(deck);
        ADD_FAILURE() << "21 instances were read";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "deck.inp: the 21 instances stand for 42 nodes and 2100000 elements in all, "
                  "more than a deck of " +
                      std::to_string(deck.size()) +
                      " bytes may place: 67200336 weighted units against a limit of " +
                      std::to_string(limit) + " (a node weighs 8, an element 32 or more)");
    }
    EXPECT_THAT(log.text(), Not(HasSubstr("INP parsing complete")));

    // The program ends with status 1 before it writes anything.
    TempDir dir;
    // The program runs inside this folder and gets a relative name, so its message starts with
    // "deck.inp" and not with a temporary path.
    writeFile(dir / "deck.inp", deck);
    auto const run = runInp2veldProgram({"deck.inp", "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("error: Error: deck.inp: the 21 instances stand for 42 nodes"));
    EXPECT_FALSE(fs::exists(dir / "out"));
}
