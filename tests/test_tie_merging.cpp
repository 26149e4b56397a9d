#include "DomainTestModels.h"
#include "LogCapture.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Node.h"
#include "TiePairingReference.h"
#include "converter/assemble/DomainMesh.h"
#include "converter/assemble/TieMerging.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>

using namespace domain_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;
using testing_helpers::LogCapture;
using MergeMap = std::map<std::uint64_t, std::uint64_t>;

namespace
{
struct Merged
{
    CombinedMesh combined;
    MergeMap merge_map;
    std::string log;
};

Merged merge(InpModel const& model)
{
    Merged m;
    m.combined = combineDeckMesh(model, buildMaterialIndexMap(model));
    LogCapture log;
    m.merge_map = mergeTiedNodes(model, m.combined);
    m.log = log.text();
    return m;
}

std::set<std::uint64_t> surfaceNodes(InpModel const& model, std::string const& name)
{
    auto const combined = combineDeckMesh(model, buildMaterialIndexMap(model));
    return collectSurfaceNodes(model, combined, buildElementOffsetMap(model), name);
}

std::set<std::uint64_t> nodeNumbers(CombinedMesh const& combined)
{
    std::set<std::uint64_t> numbers;
    for (auto const& n : combined.nodes)
        numbers.insert(n.id);
    return numbers;
}

/// Two slabs of (n-1) x (n-1) unit C3D8 elements, "Lower" at z = 0..1 and
/// "Upper" at z = 1 + gap..2 + gap, tied with Upper's bottom face ("Bottom",
/// n * n slave nodes) onto Lower's top face ("Top").
InpModel tiedSlabs(int n, double gap)
{
    InpModel model;
    InpPart part;
    auto number = [n](int i, int j, int k)
    {
        int const label = k * n * n + j * n + i + 1;
        return static_cast<std::uint64_t>(label);
    };
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                part.nodes.push_back(node(number(i, j, k), i, j, k));
    std::uint64_t id = 0;
    for (int j = 0; j + 1 < n; ++j)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            part.elements.push_back(
                element(++id, "C3D8",
                        {number(i, j, 0), number(i + 1, j, 0), number(i + 1, j + 1, 0),
                         number(i, j + 1, 0), number(i, j, 1), number(i + 1, j, 1),
                         number(i + 1, j + 1, 1), number(i, j + 1, 1)}));
            part.elsets["All"].push_back(id);
        }
    }
    model.parts["Slab"] = part;
    model.instances["Lower"] = instanceOf("Lower", "Slab");
    model.instances["Upper"] = instanceOf("Upper", "Slab", {0, 0, 1 + gap});
    model.surfaces["Top"].faces = {{"Lower.All", "S2"}};
    model.surfaces["Bottom"].faces = {{"Upper.All", "S1"}};
    model.ties = {tie("Glue", "Bottom", "Top")};
    return model;
}

/// Every node an element refers to is still in the combined node list.
void expectNoDanglingReferences(CombinedMesh const& combined)
{
    auto const numbers = nodeNumbers(combined);
    for (auto const& e : combined.elements)
        for (auto const n : e.nodes)
            EXPECT_TRUE(numbers.count(n)) << "element " << e.id << " node " << n;
}
} // namespace

TEST(TieMerging, TouchingCubesMergeTheSlaveFaceIntoTheMasterFace)
{
    // The tolerance comes from the two faces (largest coordinate 1, or
    // 1.0005 with the gap), not from B's far corner at x = 2.
    for (double const gap : {0.0, 0.0005})
    {
        auto const m = merge(twoCubeTieModel(gap));
        // B's x = 0 face (nodes 9, 12, 13, 16) onto A's x = 1 face.
        EXPECT_EQ(m.merge_map, (MergeMap{{9, 2}, {12, 3}, {13, 6}, {16, 7}})) << gap;
        EXPECT_EQ(m.log, "info: Processing Tie constraint: T1\n"
                         "info:   Slave surface 'B-Left': 4 nodes\n"
                         "info:   Master surface 'A-Right': 4 nodes\n"
                         "info:   Merged 4 node pairs (tolerance=1.00e-03)\n"
                         "info: After Tie merging: 12 nodes (4 removed)\n");
        ASSERT_EQ(m.combined.elements.size(), 2u);
        EXPECT_THAT(m.combined.elements[1].nodes, ElementsAre(2, 10, 11, 3, 6, 14, 15, 7));
        expectNoDanglingReferences(m.combined);
    }
}

TEST(TieMerging, CyclicSymmetryTieIsNeverMerged)
{
    // Its sides coincide here, as a cyclic tie's never would without the
    // rotation or shift: still nothing is merged, and the tie is named.
    auto model = twoCubeTieModel(0.0);
    model.ties.front().cyclic = true;
    auto const m = merge(model);
    EXPECT_THAT(m.merge_map, IsEmpty());
    EXPECT_EQ(m.combined.nodes.size(), 16u);
    EXPECT_EQ(m.log, "warning: Tie 'T1' is not applied: it ties cyclic symmetry sides, which "
                     "meet only after a rotation or a shift\n");
}

TEST(TieMerging, GapWiderThanTheToleranceMergesNothing)
{
    auto const m = merge(twoCubeTieModel(0.01));
    EXPECT_THAT(m.merge_map, IsEmpty());
    EXPECT_THAT(m.log, HasSubstr("info:   Merged 0 node pairs (tolerance=1.01e-03)\n"));
    EXPECT_THAT(m.log, Not(HasSubstr("After Tie merging")));
    EXPECT_EQ(m.combined.nodes.size(), 16u);
}

TEST(TieMerging, ToleranceIsAThousandthOfTheLargestSurfaceCoordinateAtLeast1e6)
{
    std::vector<InpNode> const nodes = {node(1, 0.0005, -0.0009, 0), node(2, 1, -3, 2),
                                        node(3, NAN, 0, 0), node(4, 1e300, 0, 0)};
    struct Case
    {
        std::set<std::uint64_t> slaves, masters;
        double tolerance;
    };
    for (auto const& c : std::vector<Case>{{{}, {}, 1e-6},
                                           {{1}, {}, 1e-6},
                                           {{1}, {2, 3}, 0.003},
                                           {{2}, {1}, 0.003},
                                           {{1, 99}, {3}, 1e-6}, // NaN and unknown numbers
                                           {{4}, {1}, 1e297}})
    {
        EXPECT_DOUBLE_EQ(tieTolerance(nodes, c.slaves, c.masters), c.tolerance)
            << testing::PrintToString(c.slaves) << testing::PrintToString(c.masters);
    }

    // A tiny model: tolerance 1e-6, a 5e-7 gap merges, 2e-6 does not.
    auto tiny = [](double gap)
    {
        InpModel model = twoCubeTieModel(0.0);
        for (auto& n : model.parts["Cube"].nodes)
        {
            n.x *= 1e-4;
            n.y *= 1e-4;
            n.z *= 1e-4;
        }
        model.instances["B"].translation = {1e-4 + gap, 0, 0};
        return model;
    };
    auto const close = merge(tiny(5e-7));
    EXPECT_THAT(close.log, HasSubstr("Merged 4 node pairs (tolerance=1.00e-06)"));
    auto const apart = merge(tiny(2e-6));
    EXPECT_THAT(apart.log, HasSubstr("Merged 0 node pairs (tolerance=1.00e-06)"));
}

TEST(TieMerging, FarNodeOutsideTheSurfacesDoesNotWidenTheTolerance)
{
    // A node at 1e300 that no surface (and no element) uses; the blocks are
    // 9 apart. Taken from the whole model, the tolerance would be 1e297 and
    // glue them.
    auto model = twoCubeTieModel(9.0);
    model.parts["Cube"].nodes.push_back(node(9, 1e300, 0, 0));
    auto const m = merge(model);
    EXPECT_THAT(m.merge_map, IsEmpty());
    EXPECT_THAT(m.log, HasSubstr("info:   Merged 0 node pairs (tolerance=1.00e-02)\n"));
    EXPECT_THAT(m.log, Not(HasSubstr("warning")));
}

TEST(TieMerging, TieWithAnUnusableToleranceIsNotApplied)
{
    struct Case
    {
        std::string name;
        InpModel model;
        std::string warning;
    };
    std::vector<Case> cases;
    {
        // Two cubes 9 apart, 1e5 from the origin: the tolerance 100 would
        // pair every slave with a master.
        auto model = twoCubeTieModel(9.0);
        model.instances["A"] = instanceOf("A", "Cube", {1e5, 0, 0});
        model.instances["B"] = instanceOf("B", "Cube", {1e5 + 10, 0, 0});
        cases.push_back({"far from the origin", model,
                         "warning: Tie 'T1' not applied: its tolerance 1.00e+02 reaches across "
                         "both surfaces (their nodes span 9.11e+00)\n"});
    }
    {
        auto model = twoCubeTieModel(0.0);
        model.parts["Cube"].nodes[0].x = INFINITY; // on B-Left
        cases.push_back({"infinite coordinate", model,
                         "warning: Tie 'T1' not applied: its tolerance inf is not finite\n"});
    }
    {
        // One slave node at 1e300 makes the tolerance 1e297: every other
        // node falls into one grid cell.
        auto model = tiedSlabs(41, 0.0);
        model.parts["Slab"].nodes[0].x = 1e300;
        cases.push_back({"outlier on a surface", model,
                         "warning: Tie 'Glue' not applied: its tolerance 1.00e+297 is far coarser "
                         "than the spacing of the surface nodes\n"});
    }
    for (auto const& c : cases)
    {
        auto const m = merge(c.model);
        EXPECT_THAT(m.merge_map, IsEmpty()) << c.name;
        EXPECT_THAT(m.log, HasSubstr(c.warning)) << c.name;
        EXPECT_THAT(m.log, Not(HasSubstr("Merged"))) << c.name;
        EXPECT_EQ(m.combined.nodes.size(), combineDeckMesh(c.model, {}).nodes.size()) << c.name;
    }

    // Without the outlier the slabs merge face to face.
    auto const slabs = merge(tiedSlabs(41, 0.0));
    EXPECT_EQ(slabs.merge_map.size(), 41u * 41u);
    EXPECT_THAT(slabs.log, HasSubstr("Merged 1681 node pairs (tolerance=4.00e-02)"));
}

TEST(TieMerging, FaceLabels)
{
    auto model = twoCubeTieModel(0.0);
    struct Case
    {
        std::string label;
        std::set<std::uint64_t> nodes;
    };
    for (auto const& c : std::vector<Case>{{"S4", {2, 3, 6, 7}},
                                           {"s4", {2, 3, 6, 7}},
                                           {"P4", {2, 3, 6, 7}},
                                           {"S 4x", {2, 3, 6, 7}},
                                           {"S1", {1, 2, 3, 4}},
                                           {"S7", {}},
                                           {"S0", {}},
                                           {"S-1", {}},
                                           {"SPOS", {}},
                                           {"S", {}},
                                           {"F4", {}},
                                           {"S99999999999", {}}})
    {
        model.surfaces["Probe"].faces = {{"A.Set-1", c.label}};
        EXPECT_EQ(surfaceNodes(model, "Probe"), c.nodes) << c.label;
    }
}

TEST(TieMerging, SurfaceAndSetLookUps)
{
    auto model = twoCubeTieModel(0.0);
    model.surfaces["Left"].faces = {{"Set-1", "S6"}};
    // "B.Left" is not a surface: the short name is, and its set "Set-1"
    // resolves only as "B.Set-1".
    EXPECT_EQ(surfaceNodes(model, "B.Left"), (std::set<std::uint64_t>{9, 12, 13, 16}));
    // The whole name wins over the short name.
    model.surfaces["B.Left"].faces = {{"A.Set-1", "S6"}};
    EXPECT_EQ(surfaceNodes(model, "B.Left"), (std::set<std::uint64_t>{1, 4, 5, 8}));
    // Assembly element sets use the instance's element offset; model sets
    // are 1-based positions.
    model.assembly_elsets["AsmB"] = {"B", {1}};
    model.elsets["Second"] = {2};
    model.surfaces["ViaAsm"].faces = {{"AsmB", "S6"}, {"Second", "S1"}, {"Nothing", "S1"}};
    EXPECT_EQ(surfaceNodes(model, "ViaAsm"), (std::set<std::uint64_t>{9, 10, 11, 12, 13, 16}));

    // Names in another case: the surface and its sets.
    model.surfaces["LowerCase"].faces = {{"asmb", "S6"}, {"second", "S1"}};
    EXPECT_EQ(surfaceNodes(model, "LOWERCASE"), (std::set<std::uint64_t>{9, 10, 11, 12, 13, 16}));

    LogCapture log;
    EXPECT_THAT(surfaceNodes(model, "X.Missing"), IsEmpty());
    EXPECT_THAT(log.text(), HasSubstr("warning: Tie surface 'X.Missing' not found\n"));
    // A surface of nodes has no faces to merge.
    model.surfaces["Nodes"].node_based = true;
    EXPECT_THAT(surfaceNodes(model, "Nodes"), IsEmpty());
    EXPECT_THAT(log.text(), HasSubstr("warning: Tie surface 'Nodes' is a surface of nodes "
                                      "(TYPE=NODE); its tie is not merged\n"));
}

TEST(TieMerging, NodeOnBothSurfacesNeverPairsWithItself)
{
    auto model = twoCubeTieModel(0.0);
    // Slave A's face; master both faces. Each A node has itself (smaller
    // number) and a coincident B node at distance 0: it must take B's.
    model.surfaces["Both"].faces = {{"A.Set-1", "S4"}, {"B.Set-1", "S6"}};
    model.ties = {tie("T", "A-Right", "Both")};
    auto const m = merge(model);
    EXPECT_EQ(m.merge_map, (MergeMap{{2, 9}, {3, 12}, {6, 13}, {7, 16}}));
    EXPECT_EQ(m.combined.elements.size(), 2u);
    expectNoDanglingReferences(m.combined);

    // A surface tied to itself merges nothing.
    model.ties = {tie("Self", "A-Right", "A-Right")};
    auto const self = merge(model);
    EXPECT_THAT(self.merge_map, IsEmpty());
    EXPECT_THAT(self.log, HasSubstr("Merged 0 node pairs"));
}

TEST(TieMerging, ChainsEndAtAKeptNodeAndCyclesKeepTheSmallestNumber)
{
    // C coincides with B: B's left face goes to A, A's right face to C.
    auto model = twoCubeTieModel(0.0);
    model.instances["C"] = instanceOf("C", "Cube", {1, 0, 0});
    model.surfaces["C-Left"].faces = {{"C.Set-1", "S6"}};
    model.ties = {tie("T1", "B-Left", "A-Right"), tie("T2", "A-Right", "C-Left")};
    auto const chain = merge(model);
    EXPECT_EQ(
        chain.merge_map,
        (MergeMap{{2, 17}, {3, 20}, {6, 21}, {7, 24}, {9, 17}, {12, 20}, {13, 21}, {16, 24}}));
    EXPECT_THAT(chain.log, HasSubstr("After Tie merging: 16 nodes (8 removed)"));
    EXPECT_EQ(chain.combined.elements.size(), 3u);
    expectNoDanglingReferences(chain.combined);

    model.instances.erase("C");
    model.ties = {tie("T1", "B-Left", "A-Right"), tie("T2", "A-Right", "B-Left")};
    auto const cycle = merge(model);
    EXPECT_EQ(cycle.merge_map, (MergeMap{{9, 2}, {12, 3}, {13, 6}, {16, 7}}));
    EXPECT_THAT(cycle.log, HasSubstr("After Tie merging: 12 nodes (4 removed)"));
    expectNoDanglingReferences(cycle.combined);
}

TEST(TieMerging, CollapsedElementsAreDroppedWithTheirMaterialIds)
{
    InpModel model = twoCubeTieModel(0.0);
    model.materials["Hard"].name = "Hard";
    model.materials["Soft"].name = "Soft";
    // A is flattened in y, so its two right-face nodes at y = 0 and y = 1e-4
    // both find B's node 9 (and 6, 7 both find 13).
    InpPart thin = unitCubePart("Thin");
    for (auto& n : thin.nodes)
        n.y *= 1e-4;
    thin.sections = {{"Set-1", "Soft"}};
    model.parts["Thin"] = thin;
    model.parts["Cube"].sections = {{"Set-1", "Hard"}};
    model.instances["A"].part = "Thin";
    model.ties = {tie("T", "A-Right", "B-Left")};

    auto const m = merge(model);
    EXPECT_THAT(m.log, HasSubstr("warning: Removed 1 degenerate elements after Tie merging\n"));
    ASSERT_EQ(m.combined.elements.size(), 1u);
    EXPECT_EQ(m.combined.elements[0].id, 2u);
    EXPECT_THAT(m.combined.material_ids, ElementsAre(0)); // B is "Hard"
    EXPECT_EQ(m.combined.missing_node_labels.size(), 1u);
}

TEST(TieMerging, QuadraticHexFacesMergeCornersAndMidSideNodes)
{
    // A quadratic type, and a linear type given its quadratic partner's 20
    // nodes: both are 20-node hexahedra in the domain, and their faces
    // carry the mid-side nodes.
    for (std::string const type : {"C3D20", "C3D20R", "C3D8", "DC3D8"})
    {
        InpModel model = twoCubeTieModel(0.0);
        auto& part = model.parts["Cube"];
        part.nodes = quadraticBoxNodes(1, {0, 0, 0}, {1, 1, 1});
        part.elements = {element(1, type, labelsUpTo(20))};

        auto const m = merge(model);
        EXPECT_THAT(m.log, HasSubstr("  Slave surface 'B-Left': 8 nodes\n")) << type;
        EXPECT_THAT(m.log, HasSubstr("  Merged 8 node pairs")) << type;
        EXPECT_THAT(m.log, HasSubstr("After Tie merging: 32 nodes (8 removed)")) << type;
        // Every B node at x = 1 (4 corners, 4 mid-side nodes) onto the A
        // node at the same place.
        auto const before = combineDeckMesh(model, {});
        ASSERT_EQ(m.merge_map.size(), 8u) << type;
        for (auto const& [slave, master] : m.merge_map)
        {
            auto const& s = before.nodes[slave - 1];
            auto const& t = before.nodes[master - 1];
            EXPECT_GT(slave, 20u);
            EXPECT_EQ(s.x, 1.0);
            EXPECT_EQ(std::make_tuple(s.x, s.y, s.z), std::make_tuple(t.x, t.y, t.z));
        }
        expectNoDanglingReferences(m.combined);
    }
}

TEST(TieMerging, FaceNodesComeFromTheLabelsTheElementHas)
{
    // Face S4 (x = 1) of cube A. A short list never reads beyond its end:
    // a C3D20 with only its 8 corners gives the face's corners; a C3D8
    // with 12 labels is a hexahedron over the first 8.
    struct Case
    {
        std::string type;
        std::size_t labels;
        std::set<std::uint64_t> nodes;
    };
    std::vector<Case> const cases = {
        {"C3D8", 8, {2, 3, 6, 7}},
        {"C3D8", 12, {2, 3, 6, 7}},
        {"C3D8", 20, {2, 3, 6, 7, 10, 14, 18, 19}},
        {"C3D20", 8, {2, 3, 6, 7}},
        {"C3D20", 12, {2, 3, 6, 7, 10}},
        {"C3D20", 20, {2, 3, 6, 7, 10, 14, 18, 19}},
        {"C3D20", 0, {}},
    };
    for (auto const& c : cases)
    {
        InpModel model = twoCubeTieModel(0.0);
        auto& part = model.parts["Cube"];
        part.nodes = quadraticBoxNodes(1, {0, 0, 0}, {1, 1, 1});
        part.elements = {element(1, c.type, labelsUpTo(c.labels))};
        EXPECT_EQ(surfaceNodes(model, "A-Right"), c.nodes) << c.type << " " << c.labels;
    }
}

TEST(TiePairing, NearestStrictlyWithinToleranceSmallestNumberOnEqualDistance)
{
    std::vector<InpNode> const nodes = {node(1, 0, 0),     node(2, 0.5, 0), node(3, -0.5, 0),
                                        node(4, 0.3, 0.4), node(5, 1, 0),   node(6, 9, 9)};
    // Slave 1: masters 2, 3 and 4 all at 0.5; 2 wins. Slave 6: none.
    EXPECT_THAT(pairTiedNodes(nodes, {1, 6, 7}, {4, 3, 2, 99}, 0.6),
                Optional(ElementsAre(std::pair<std::uint64_t, std::uint64_t>{1, 2})));
    // Exactly at the tolerance is not close enough.
    EXPECT_THAT(pairTiedNodes(nodes, {1}, {5}, 1.0), Optional(IsEmpty()));
    EXPECT_THAT(pairTiedNodes(nodes, {1}, {5}, std::nextafter(1.0, 2.0)),
                Optional(ElementsAre(std::pair<std::uint64_t, std::uint64_t>{1, 5})));
    // Nothing is closer than 0 or NaN; an infinite tolerance gives no pairing.
    EXPECT_THAT(pairTiedNodes(nodes, {1}, {5}, 0.0), Optional(IsEmpty()));
    EXPECT_THAT(pairTiedNodes(nodes, {1}, {5}, NAN), Optional(IsEmpty()));
    EXPECT_EQ(pairTiedNodes(nodes, {1}, {5}, INFINITY), std::nullopt);
}

TEST(TiePairing, MastersJustInsideTheToleranceAcrossCellBoundaries)
{
    double const tolerance = 2e-3;
    for (double const base :
         {0.0, 0.5 * tolerance, tolerance, 2 * tolerance, -7.3 * tolerance, 1.0})
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            for (double const sign : {-1.0, 1.0})
            {
                double shift[3] = {0, 0, 0};
                shift[axis] = sign * 0.99999 * tolerance;
                std::vector<InpNode> const nodes = {
                    node(1, base, base, base),
                    node(2, base + shift[0], base + shift[1], base + shift[2])};
                EXPECT_THAT(pairTiedNodes(nodes, {1}, {2}, tolerance),
                            Optional(ElementsAre(std::pair<std::uint64_t, std::uint64_t>{1, 2})))
                    << base << " " << axis << " " << sign;
            }
        }
    }
}

TEST(TiePairing, GridFindsTheSamePairsAsComparingEveryPair)
{
    std::mt19937_64 random(12345);
    for (int round = 0; round < 30; ++round)
    {
        double const tolerance = round % 2 ? 0.25 : 1e-3;
        // Points on a lattice of a seventh of the tolerance, nearly flat, so
        // that many distances are equal and many sit right at the tolerance.
        // Every third round a much finer lattice probes the cell boundaries.
        bool const fine = round % 3 == 2;
        std::uniform_int_distribution<int> coordinate(fine ? -150 : -10, fine ? 150 : 10);
        std::uniform_int_distribution<int> layer(-1, 1);
        double const step = fine ? tolerance / 100 : tolerance / 7;
        std::vector<InpNode> nodes;
        for (std::uint64_t i = 1; i <= 400; ++i)
        {
            nodes.push_back(node(i, coordinate(random) * step, coordinate(random) * step,
                                 layer(random) * step));
        }
        if (round == 3)
            nodes[5].x = INFINITY;
        if (round == 5)
            nodes[7].y = NAN;
        std::set<std::uint64_t> slaves;
        std::set<std::uint64_t> masters;
        // Dense masters for equal distances, sparse ones for nearest masters
        // just inside the tolerance.
        std::bernoulli_distribution pick_slave(0.5);
        std::bernoulli_distribution pick_master(round % 4 < 2 ? 0.5 : 0.03);
        for (std::uint64_t i = 1; i <= 400; ++i)
        {
            if (pick_slave(random))
                slaves.insert(i);
            if (pick_master(random))
                masters.insert(i);
        }
        auto const expected = tie_reference::pairTiedNodes(nodes, slaves, masters, tolerance);
        EXPECT_FALSE(expected.empty());
        EXPECT_THAT(pairTiedNodes(nodes, slaves, masters, tolerance), Optional(expected)) << round;
    }
}

TEST(TiePairing, GridMatchesTheReferenceFarFromTheOriginAndWithTieTolerances)
{
    std::mt19937_64 random(271828);
    struct Case
    {
        double offset;
        double step;
        double tolerance; // 0: the tie tolerance of the chosen sets
    };
    for (auto const& c : std::vector<Case>{
             {1e3, 1e-9 / 7, 1e-9}, // coordinate / tolerance above 1e8: cells are widened
             {1e12, 1e-4, 1e-3},    // the lattice is rounded to the coordinates' precision
             {-2e4, 0.3, 0},        // tolerance 20, about 70 lattice steps
             {1e3, 0.3, 0},         // tolerance about three lattice steps
             {0, 1e-7, 0}})         // tolerance at its floor of 1e-6
    {
        std::uniform_int_distribution<int> coordinate(-10, 10);
        std::uniform_int_distribution<int> layer(-1, 1);
        std::vector<InpNode> nodes;
        for (std::uint64_t i = 1; i <= 300; ++i)
        {
            nodes.push_back(node(i, c.offset + coordinate(random) * c.step,
                                 c.offset + coordinate(random) * c.step, layer(random) * c.step));
        }
        std::set<std::uint64_t> slaves;
        std::set<std::uint64_t> masters;
        std::bernoulli_distribution pick(0.5);
        for (std::uint64_t i = 1; i <= 300; ++i)
        {
            if (pick(random))
                slaves.insert(i);
            if (pick(random))
                masters.insert(i);
        }
        double const tolerance =
            c.tolerance > 0 ? c.tolerance : tieTolerance(nodes, slaves, masters);
        auto const expected = tie_reference::pairTiedNodes(nodes, slaves, masters, tolerance);
        EXPECT_FALSE(expected.empty()) << c.offset;
        EXPECT_THAT(pairTiedNodes(nodes, slaves, masters, tolerance), Optional(expected))
            << c.offset << " " << c.step;
    }
}

TEST(TiePairing, RefusedOnlyWhenMastersCrowdTheGridCells)
{
    // n x n masters with spacing 1 and the same slaves 0.1 above them.
    auto const faces = [](int n, double tolerance)
    {
        std::vector<InpNode> nodes;
        std::set<std::uint64_t> slaves;
        std::set<std::uint64_t> masters;
        for (int face = 0; face < 2; ++face)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    nodes.push_back(node(nodes.size() + 1, i, j, face * 0.1));
                    (face ? slaves : masters).insert(nodes.size());
                }
        return pairTiedNodes(nodes, slaves, masters, tolerance);
    };
    struct Case
    {
        int n;
        double tolerance;
        bool paired;
    };
    for (auto const& c : std::vector<Case>{{40, 0.5, true},   // one master within reach
                                           {40, 3.0, true},   // ~150 masters per slave
                                           {20, 1e6, true},   // small: 400 x 400 in all
                                           {120, 3.0, true},  // ~150 per slave
                                           {120, 6.0, false}, // ~600 per slave
                                           {120, 1e6, false}})
    {
        auto const pairs = faces(c.n, c.tolerance);
        ASSERT_EQ(pairs.has_value(), c.paired) << c.n << " " << c.tolerance;
        if (pairs)
        {
            EXPECT_EQ(pairs->size(), static_cast<std::size_t>(c.n * c.n));
        }
    }
}
