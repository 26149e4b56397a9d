// The temperature field of the domain mesh: nodal temperatures by label, or
// TEMPERATURE initial conditions that differ between sets.

#include "LogCapture.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Properties.h"
#include "TestHelpers.h"
#include "converter/assemble/DomainMesh.h"
#include "converter/export/DomainExport.h"
#include "converter/read/InpReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// A row of three C3D8 elements: nodes 1-8 at x = 0, 1, 2, 3 (4 + 4 per x),
// node sets A (x = 0, 1) and B (x = 1, 2).
std::string const row_deck = R"(*HEADING
A row of three hexahedra with two overlapping node sets
*NODE
1, 0., 0., 0.
2, 0., 1., 0.
3, 0., 1., 1.
4, 0., 0., 1.
5, 1., 0., 0.
6, 1., 1., 0.
7, 1., 1., 1.
8, 1., 0., 1.
9, 2., 0., 0.
10, 2., 1., 0.
11, 2., 1., 1.
12, 2., 0., 1.
13, 3., 0., 0.
14, 3., 1., 0.
15, 3., 1., 1.
16, 3., 0., 1.
*ELEMENT, TYPE=C3D8
1, 1, 5, 6, 2, 4, 8, 7, 3
2, 5, 9, 10, 6, 8, 12, 11, 7
3, 9, 13, 14, 10, 12, 16, 15, 11
*NSET, NSET=A
1, 2, 3, 4, 5, 6, 7, 8
*NSET, NSET=B
5, 6, 7, 8, 9, 10, 11, 12
)";

// What is left of one export after its temporary directory is gone: the mesh with the fields the
// export added to it, the two result flags and the log text.
struct Exported
{
    InpModel model;
    std::unique_ptr<MeshLib::Mesh> mesh;
    bool written = false;
    bool temperature_ic_from_conditions = false;
    std::string log;
};

// Reads the row deck with `extra_lines` appended, builds the mesh and exports it. The capture
// starts after the build, so `log` holds the messages of the export alone. The file has to be
// looked for in here, because `dir` is destroyed on return.
Exported exportDeck(std::string const& extra_lines)
{
    TempDir dir;
    Exported e;
    e.model = readInpText(row_deck + extra_lines, "row.inp");
    NumberMap nodes;
    NumberMap elements;
    e.mesh = buildDomainMesh(e.model, "row_domain", &nodes, &elements);
    LogCapture log;
    auto const result = exportDomainMesh(*e.mesh, e.model, nodes, "row", dir.str());
    e.written = result.written;
    e.temperature_ic_from_conditions = result.temperature_ic_from_conditions;
    e.log = log.text();
    EXPECT_TRUE(fs::exists(dir / "row_domain.vtu"));
    return e;
}

// Reads the field from the mesh in memory, not from the file. The pointer is used as it comes, so
// call this where the field is expected; the test for a missing field asks hasPropertyVector
// instead.
std::vector<double> temperatures(MeshLib::Mesh const& mesh)
{
    auto const* t = mesh.getProperties().getPropertyVector<double>("temperature_ic");
    return {t->begin(), t->end()};
}
} // namespace

TEST(DomainExport, NodalTemperaturesByLabelDefaultToZero)
{
    // Label n of the row deck is mesh node n - 1, so label 3 sets entry 2 and label 16 sets entry
    // 15. Label 99 is no node of the deck.
    auto const e = exportDeck("*TEMPERATURE\n3, 30.\n16, 160.\n99, 1.\n");
    ASSERT_TRUE(e.written);
    EXPECT_THAT(temperatures(*e.mesh), ElementsAreArray({0., 0., 30., 0., 0., 0., 0., 0., 0., 0.,
                                                         0., 0., 0., 0., 0., 160.}));
    // Every entry counts, also the one without a domain node.
    EXPECT_THAT(e.log, HasSubstr("info: Wrote 3 nodal temperature values to domain mesh\n"));
    EXPECT_FALSE(e.temperature_ic_from_conditions);
}

TEST(DomainExport, DifferingInitialConditionsLastOneWins)
{
    // A covers entries 0 to 7 and B entries 4 to 11. Entries 4 to 7 are in both and take 80 from
    // B, the later one. The RATIO condition is neither applied nor counted, so the log says 2.
    auto const e = exportDeck("*INITIAL CONDITIONS, TYPE=TEMPERATURE\nA, 20.\nB, 80.\n"
                              "*INITIAL CONDITIONS, TYPE=RATIO\nA, 0.5\n");
    ASSERT_TRUE(e.written);
    auto const t = temperatures(*e.mesh);
    EXPECT_THAT(std::vector<double>(t.begin(), t.begin() + 4), ElementsAre(20, 20, 20, 20));
    EXPECT_THAT(std::vector<double>(t.begin() + 4, t.begin() + 12), ::testing::Each(80.));
    // Nodes in neither set keep the first condition's value.
    EXPECT_THAT(std::vector<double>(t.begin() + 12, t.end()), ::testing::Each(20.));
    EXPECT_TRUE(e.temperature_ic_from_conditions);
    EXPECT_THAT(
        e.log,
        HasSubstr("info: Wrote per-node temperature_ic from 2 TEMPERATURE initial conditions\n"));
}

TEST(DomainExport, EachTargetOfTheInitialConditionsIsResolvedOnce)
{
    // A target named again: its last condition decides, wherever the
    // others stand; a target that names nothing is looked for once.
    auto const e = exportDeck("*INITIAL CONDITIONS, TYPE=TEMPERATURE\nA, 20.\nB, 80.\n"
                              "NONE, 30.\nA, 50.\nNONE, 40.\nB, 60.\nA, 70.\n");
    // The last values are 60 for B and 70 for A, and A's comes after B's. The shared entries 4 to
    // 7 therefore get 70, and B keeps 60 for entries 8 to 11. The 20 for nodes in neither set is
    // from the very first condition, though A was given other values later.
    auto const t = temperatures(*e.mesh);
    EXPECT_THAT(std::vector<double>(t.begin(), t.begin() + 8), ::testing::Each(70.));
    EXPECT_THAT(std::vector<double>(t.begin() + 8, t.begin() + 12), ::testing::Each(60.));
    EXPECT_THAT(std::vector<double>(t.begin() + 12, t.end()), ::testing::Each(20.));
    auto const first = e.log.find("NSET 'NONE' not found");
    EXPECT_NE(first, std::string::npos) << e.log;
    // Searching on from first + 1 finds a second warning if there is one. Had the first search
    // failed, npos + 1 wraps to 0 and the whole log is searched again, with the same result.
    EXPECT_EQ(e.log.find("NSET 'NONE' not found", first + 1), std::string::npos) << e.log;
    EXPECT_THAT(
        e.log,
        HasSubstr("info: Wrote per-node temperature_ic from 7 TEMPERATURE initial conditions\n"));
}

TEST(DomainExport, UniformOrSingleInitialConditionsWriteNoField)
{
    // One condition, two that differ by 1e-13 and so count as equal, and two that differ but are
    // not temperatures.
    for (std::string const extra :
         {"*INITIAL CONDITIONS, TYPE=TEMPERATURE\nA, 20.\n",
          "*INITIAL CONDITIONS, TYPE=TEMPERATURE\nA, 20.\nB, 20.0000000000001\n",
          "*INITIAL CONDITIONS, TYPE=RATIO\nA, 0.5\nB, 0.7\n"})
    {
        auto const e = exportDeck(extra);
        // The mesh itself is still written in these cases; just the field is left out.
        EXPECT_TRUE(e.written);
        EXPECT_FALSE(e.mesh->getProperties().hasPropertyVector<double>(
            "temperature_ic", MeshLib::MeshItemType::Node, 1))
            << extra;
        EXPECT_FALSE(e.temperature_ic_from_conditions) << extra;
        EXPECT_THAT(e.log, Not(HasSubstr("temperature"))) << extra;
    }
}

TEST(DomainExport, NodalTemperaturesTakePrecedenceOverInitialConditions)
{
    auto const e =
        exportDeck("*INITIAL CONDITIONS, TYPE=TEMPERATURE\nA, 20.\nB, 80.\n*TEMPERATURE\n1, 5.\n");
    EXPECT_EQ(temperatures(*e.mesh)[0], 5.0);
    // Entry 5 is node 6, which is in both A and B. It gets the default 0 and not 80, so the two
    // sources are not mixed.
    EXPECT_EQ(temperatures(*e.mesh)[5], 0.0);
    EXPECT_FALSE(e.temperature_ic_from_conditions);
    EXPECT_THAT(e.log, Not(HasSubstr("TEMPERATURE initial conditions")));
}

TEST(DomainExport, FileNameAndPathJoining)
{
    // The dot in "x.y" is part of the name and is not cut off as a file extension would be.
    EXPECT_EQ(domainMeshFileName("x.y"), "x.y_domain.vtu");
    EXPECT_EQ(outputPath(".", "a.vtu"), "./a.vtu");
    // A slash is put in only where the directory does not end in one.
    EXPECT_EQ(outputPath("out/", "a.vtu"), "out/a.vtu");
    EXPECT_EQ(outputPath("out/a/b", "a.vtu"), "out/a/b/a.vtu");
}
