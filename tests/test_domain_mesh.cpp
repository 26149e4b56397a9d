/*
 * Builds small decks, mostly in memory, turns them into domain meshes and checks the geometry,
 * connectivity, material ids, number maps and log messages. The usual path is a model passed to
 * `build`, which runs buildDomainMesh and keeps the mesh with its two maps and the captured log.
 * In a flat deck the map keys are the deck's own labels; with instances they are global numbers
 * counted from 1 through the instances in name order. The map values are positions in the finished
 * mesh, after tied nodes were merged and unused ones removed. The NumberMap test checks the
 * container behind these maps against std::map.
 */
#include "DomainTestModels.h"
#include "LogCapture.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "ReaderTestSupport.h"
#include "converter/assemble/DomainMesh.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace domain_test;
using MeshLib::CellType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_helpers::LogCapture;

namespace
{
struct Built
{
    std::unique_ptr<MeshLib::Mesh> mesh;
    // Deck label or global number to mesh node index. After a tie several keys can lead to the
    // same index.
    NumberMap nodes;
    // The same for elements. Skipped elements have no key, and their global numbers are not given
    // to others.
    NumberMap elements;
    std::string log;
};

// The capture has to exist before buildDomainMesh runs, because the tests compare its messages,
// too.
Built build(InpModel const& model)
{
    Built b;
    LogCapture log;
    b.mesh = buildDomainMesh(model, "deck_domain", &b.nodes, &b.elements);
    b.log = log.text();
    return b;
}

// One value per mesh element, in mesh order. Skipped elements have no entry, so position i need
// not be the i-th element of the deck.
std::vector<std::int32_t> materialIds(MeshLib::Mesh const& mesh)
{
    auto const* ids = mesh.getProperties().getPropertyVector<std::int32_t>(
        "MaterialIDs", MeshLib::MeshItemType::Cell, 1);
    return {ids->begin(), ids->end()};
}

std::array<double, 3> coordinates(MeshLib::Mesh const& mesh, std::size_t i)
{
    auto const& n = *mesh.getNode(i);
    return {n[0], n[1], n[2]};
}

// The tolerance is for rotated nodes: the cosine of 90 degrees is not exactly zero in floating
// point, so exact comparison would fail.
void expectNear(std::array<double, 3> const& actual, std::array<double, 3> const& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
}

/// Part "P": triangle 1 (1,0,0), 2 (0,0,0), 3 (0,1,0); element 1.
InpPart trianglePart()
{
    InpPart part;
    part.name = "P";
    // Node 1 lies off the origin on purpose: a turn about the z axis moves it, while node 2 would
    // stay in place.
    part.nodes = {node(1, 1, 0), node(2, 0, 0), node(3, 0, 1)};
    part.elements = {element(1, "CPS3", {1, 2, 3})};
    return part;
}
} // namespace

TEST(DomainMesh, FlatDeckKeepsItsLabelsAsMapKeys)
{
    InpModel model;
    // The labels are out of order, so the expected indices show that mesh nodes follow the order
    // of the deck and not of the labels. With 50 dropped, 30 moves up from position 4 to 3.
    model.nodes = {node(40, 1, 1), node(10, 0, 0), node(20, 1, 0), node(50, 9, 9), node(30, 0, 1)};
    model.elements = {element(7, "CPS3", {10, 20, 40}), element(3, "CPS3", {10, 40, 30})};
    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_EQ(b.mesh->getName(), "deck_domain");
    // Node 50 is used by no element.
    EXPECT_EQ(b.nodes, (NumberMap{{40, 0}, {10, 1}, {20, 2}, {30, 3}}));
    EXPECT_EQ(b.elements, (NumberMap{{7, 0}, {3, 1}}));
    EXPECT_EQ(b.mesh->getNodeCount(), 4u);
    expectNear(coordinates(*b.mesh, b.nodes.at(30)), {0, 1, 0});
    // Element label 3 is mesh element 1, and its third node is label 30. Comparing pointers shows
    // that the element uses the mesh's own node object.
    EXPECT_EQ(b.mesh->getElement(1)->getNode(2), b.mesh->getNode(b.nodes.at(30)));
    EXPECT_EQ(b.log, "info: Building mesh: 5 nodes, 2 elements\n"
                     "info: Removing 1 unused nodes (5 -> 4)\n"
                     "info: Mesh created: 4 nodes, 2 elements, dimension 2\n");
    // Without materials or sections the ids still exist, and they are 0.
    EXPECT_THAT(materialIds(*b.mesh), ElementsAre(0, 0));
}

TEST(DomainMesh, InstancesAreNumberedInNameOrderAndPlaced)
{
    InpModel model;
    // The instances are added as Moved, Fixed, Still but numbered by name: Fixed gets nodes 1 to
    // 3, Moved 4 to 6 and Still 7 to 9.
    model.parts["P"] = trianglePart();
    model.instances["Moved"] = instanceOf("Moved", "P", {0, 0, 5});
    auto& moved = model.instances["Moved"];
    moved.rotation = {0, 0, 0, 0, 0, 1, 90}; // about z through the origin
    moved.has_rotation = true;
    model.instances["Fixed"] = instanceOf("Fixed", "P");
    model.instances["Still"] = instanceOf("Still", "P", {2, 0, 0});
    auto& still = model.instances["Still"];
    // Both axis points are the same, so there is no direction to turn about; the translation by 2
    // still applies.
    still.rotation = {1, 1, 1, 1, 1, 1, 90}; // no axis: not rotated
    still.has_rotation = true;

    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_THAT(b.log, HasSubstr("info: Processing instance: Fixed (part: P)\n"
                                 "info: Processing instance: Moved (part: P)\n"
                                 "info: Processing instance: Still (part: P)\n"
                                 "info: Building mesh: 9 nodes, 3 elements\n"));
    EXPECT_EQ(b.nodes,
              (NumberMap{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}}));
    EXPECT_EQ(b.elements, (NumberMap{{1, 0}, {2, 1}, {3, 2}}));
    expectNear(coordinates(*b.mesh, 0), {1, 0, 0});
    // Translated to (1, 0, 5), then turned by 90 degrees about z.
    expectNear(coordinates(*b.mesh, 3), {0, 1, 5});
    // The part's node 3 at (0, 1, 0) is lifted to (0, 1, 5), and the quarter turn takes it to (-1,
    // 0, 5).
    expectNear(coordinates(*b.mesh, 5), {-1, 0, 5});
    expectNear(coordinates(*b.mesh, 6), {3, 0, 0});
    expectNear(coordinates(*b.mesh, 8), {2, 1, 0});
    EXPECT_EQ(b.mesh->getElement(1)->getNode(0), b.mesh->getNode(3));
}

TEST(DomainMesh, MaterialIdsFromTheFirstMatchingSection)
{
    InpModel model;
    model.materials["B"].name = "B";
    model.materials["A"].name = "A";
    model.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 0, 1)};
    // The five elements share their nodes, as only their labels matter for the material look-up.
    for (std::uint64_t id = 1; id <= 5; ++id)
        model.elements.push_back(element(id, "CPS3", {1, 2, 3}));
    // Element 1 is in SetB and gets 1. Element 2 has just the section with the unknown material
    // and element 3 has none, so both get 0. Element 5 gets 0 as well, but from material A.
    model.elsets = {{"SetB", {1, 4}}, {"SetX", {2}}, {"SetA", {4, 5}}};
    model.sections = {{"NoSuchSet", "A"},
                      {"SetX", "Missing"}, // unknown material: passed over
                      {"SetB", "B"},
                      {"SetA", "A"}};
    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    // Names in order: A = 0, B = 1. Element 4 is in SetB first.
    EXPECT_THAT(materialIds(*b.mesh), ElementsAre(1, 0, 0, 1, 0));
    EXPECT_EQ(buildMaterialIndexMap(model),
              (std::map<std::string, std::int32_t>{{"A", 0}, {"B", 1}}));

    // Instances look their source labels up in the part's sections.
    InpModel assembly;
    assembly.materials = model.materials;
    InpPart part = trianglePart();
    part.elements.push_back(element(2, "CPS3", {1, 2, 3}));
    part.elsets["Second"] = {2};
    part.sections = {{"Second", "B"}};
    assembly.parts["P"] = part;
    assembly.instances["I1"] = instanceOf("I1", "P");
    assembly.instances["I2"] = instanceOf("I2", "P");
    auto const a = build(assembly);
    ASSERT_NE(a.mesh, nullptr);
    // The global element numbers are 1 to 4, but the part's set names label 2. Both instances find
    // B for their second element, which needs the look-up to go by the part's label and not by the
    // global number.
    EXPECT_THAT(materialIds(*a.mesh), ElementsAre(0, 1, 0, 1));
}

TEST(DomainMesh, UnsupportedAndMisnumberedElementsAreSkippedWithTheirNodes)
{
    InpModel model;
    model.materials["Hard"].name = "Hard";
    model.materials["Soft"].name = "Soft";
    model.nodes = boxNodes(1, {0, 0, 0}, {1, 1, 1});
    auto const shell = boxNodes(9, {5, 5, 5}, {6, 6, 6});
    // Four of the eight box nodes are enough for the shell, which gives the model 8 + 4 + 8 = 20
    // nodes.
    model.nodes.insert(model.nodes.end(), shell.begin(), shell.begin() + 4);
    auto const second = boxNodes(13, {0, 0, 1}, {1, 1, 2});
    model.nodes.insert(model.nodes.end(), second.begin(), second.end());
    model.elements = {element(1, "C3D8", {1, 2, 3, 4, 5, 6, 7, 8}),
                      element(2, "S4R", {9, 10, 11, 12}),
                      element(3, "C3D8R", {13, 14, 15, 16, 17, 18, 19, 20}),
                      element(4, "C3D8", {1, 2, 3, 4, 5, 6, 7, 999})};
    model.elsets = {{"First", {1}}, {"Rest", {2, 3, 4}}};
    model.sections = {{"First", "Soft"}, {"Rest", "Hard"}};

    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_THAT(b.log, HasSubstr("warning: Unsupported ABAQUS element type: S4R\n"
                                 "warning: Skipping unsupported element 2 of type S4R\n"));
    EXPECT_THAT(b.log, HasSubstr("warning: Element 4: node 999 not found in node map\n"));
    EXPECT_THAT(b.log, HasSubstr("info: Removing 4 unused nodes (20 -> 16)\n"));
    EXPECT_THAT(b.log, HasSubstr("info: Mesh created: 16 nodes, 2 elements, dimension 3\n"));
    EXPECT_EQ(b.elements, (NumberMap{{1, 0}, {3, 1}}));
    for (std::uint64_t removed = 9; removed <= 12; ++removed)
        EXPECT_EQ(b.nodes.count(removed), 0u) << removed;
    // Nodes 9 to 12 went with the shell, so label 13 moves from position 12 to 8.
    EXPECT_EQ(b.nodes.at(13), 8u);
    EXPECT_EQ(b.mesh->getElement(0)->getCellType(), CellType::HEX8);
    EXPECT_EQ(b.mesh->getElement(1)->getCellType(), CellType::HEX8);
    EXPECT_EQ(b.mesh->getElement(1)->getNode(0), b.mesh->getNode(8));
    expectNear(coordinates(*b.mesh, 8), {0, 0, 1});
    // By name Hard is 0 and Soft is 1. Mesh element 1 is label 3, found in Rest, so the ids must
    // be matched by label after element 2 was skipped.
    EXPECT_THAT(materialIds(*b.mesh), ElementsAre(1, 0));
    // Mesh numbering: node i has id i.
    for (std::size_t i = 0; i < b.mesh->getNodeCount(); ++i)
        EXPECT_EQ(b.mesh->getNode(i)->getID(), i);
}

TEST(DomainMesh, InstanceElementNamingANodeItsInstanceLacksIsSkipped)
{
    InpModel model;
    InpPart part = trianglePart();
    // Node 4 belongs to no valid element. It is the one unused node of each instance, which makes
    // the 2 removed of 8.
    part.nodes.push_back(node(4, 1, 1));
    part.elements.push_back(element(2, "CPS3", {2, 3, 7})); // no node 7 in the part
    model.parts["P"] = part;
    model.instances["I1"] = instanceOf("I1", "P");
    model.instances["I2"] = instanceOf("I2", "P", {0, 0, 1});
    // Global node 7 exists (I2's node 3), but must not be used by I1's element.
    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    // The warnings name the element by its global number, 2 in I1 and 4 in I2, but the node by its
    // label in the part.
    EXPECT_THAT(b.log, HasSubstr("warning: Element 2: node 7 not found in node map\n"));
    EXPECT_THAT(b.log, HasSubstr("warning: Element 4: node 7 not found in node map\n"));
    EXPECT_THAT(b.log, HasSubstr("info: Removing 2 unused nodes (8 -> 6)\n"));
    // Numbers 2 and 4 stay taken by the skipped elements, so the first element of I2 is 3 and not
    // 2.
    EXPECT_EQ(b.elements, (NumberMap{{1, 0}, {3, 1}}));
    EXPECT_EQ(b.mesh->getElementCount(), 2u);
}

TEST(DomainMesh, DecksWithoutAUsableMeshGiveNothing)
{
    struct Case
    {
        InpModel model;
        std::string error;
    };
    InpModel no_nodes;
    no_nodes.elements = {element(1, "CPS3", {1, 2, 3})};
    InpModel no_elements;
    no_elements.nodes = {node(1, 0, 0)};
    InpModel no_valid = no_elements;
    // One element has an unsupported type and the other names nodes 2 and 3, which are not there.
    // The lists are filled, yet nothing can be built from them.
    no_valid.elements = {element(1, "S4R", {1, 1, 1, 1}), element(2, "CPS3", {1, 2, 3})};
    InpModel missing_part;
    // The instance has no nodes of its own and its part does not exist, so the model ends up
    // without nodes and gives the same error as the first case.
    missing_part.instances["I"] = instanceOf("I", "Nowhere");
    for (auto const& c : std::vector<Case>{{no_nodes, "error: No nodes found in INP data\n"},
                                           {no_elements, "error: No elements found in INP data\n"},
                                           {no_valid, "error: No valid elements created\n"},
                                           {missing_part, "error: No nodes found in INP data\n"}})
    {
        NumberMap nodes;
        NumberMap elements;
        LogCapture log;
        // Failure is reported by a null mesh and a logged error, not by an exception.
        EXPECT_EQ(buildDomainMesh(c.model, "m", &nodes, &elements), nullptr);
        EXPECT_THAT(log.text(), HasSubstr(c.error));
    }
    // The maps are optional.
    InpModel fine;
    fine.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 0, 1)};
    fine.elements = {element(1, "CPS3", {1, 2, 3})};
    EXPECT_NE(buildDomainMesh(fine, "m", nullptr, nullptr), nullptr);
}

TEST(DomainMesh, TiedCubesShareTheirFaceNodes)
{
    // The four nodes of one face merge into the other cube's, 16 - 4 = 12. The same model built
    // with 0.01 below is beyond the tolerance and keeps its 16.
    auto const b = build(twoCubeTieModel(0.0005));
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_EQ(b.mesh->getNodeCount(), 12u);
    EXPECT_EQ(b.mesh->getElementCount(), 2u);
    // Twelve nodes are already counted here, so slaves are taken out before the mesh is built and
    // not by the later removal of unused nodes.
    EXPECT_THAT(b.log, HasSubstr("info: Building mesh: 12 nodes, 2 elements\n"));
    // Slaves point at their masters' mesh nodes.
    EXPECT_EQ(b.nodes.size(), 16u);
    EXPECT_EQ(b.nodes.at(9), b.nodes.at(2));
    EXPECT_EQ(b.nodes.at(16), b.nodes.at(7));
    EXPECT_EQ(b.mesh->getElement(1)->getNode(0), b.mesh->getNode(b.nodes.at(2)));

    auto const apart = build(twoCubeTieModel(0.01));
    ASSERT_NE(apart.mesh, nullptr);
    EXPECT_EQ(apart.mesh->getNodeCount(), 16u);

    // Without instances ties are not merged, and each one says so.
    InpModel flat;
    flat.nodes = boxNodes(1, {0, 0, 0}, {1, 1, 1});
    flat.elements = {element(1, "C3D8", {1, 2, 3, 4, 5, 6, 7, 8})};
    flat.elsets["All"] = {1};
    flat.surfaces["S"].faces = {{"All", "S1"}};
    flat.surfaces["T"].faces = {{"All", "S1"}};
    flat.ties = {tie("T", "S", "T")};
    auto const f = build(flat);
    ASSERT_NE(f.mesh, nullptr);
    EXPECT_THAT(f.log, Not(HasSubstr("Tie constraint")));
    EXPECT_THAT(f.log, HasSubstr("warning: Tie 'T' is not applied: tied surfaces are merged only "
                                 "between the instances of an assembly\n"));
    EXPECT_EQ(f.mesh->getNodeCount(), 8u);
}

TEST(DomainMesh, NoElementIsLostThroughSelfPairsOrChains)
{
    // A node on both surfaces.
    auto both = twoCubeTieModel(0.0);
    // The master surface holds A's right face as well, so every slave node finds itself at
    // distance zero. A pair of a node with itself must not remove the node; 12 nodes show that the
    // partners from B were merged instead.
    both.surfaces["Both"].faces = {{"A.Set-1", "S4"}, {"B.Set-1", "S6"}};
    both.ties = {tie("T", "A-Right", "Both")};
    auto const b = build(both);
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_EQ(b.mesh->getElementCount(), 2u);
    EXPECT_EQ(b.mesh->getNodeCount(), 12u);
    EXPECT_THAT(b.log, Not(HasSubstr("not found in node map")));

    // A master merged away by a later tie.
    auto chain = twoCubeTieModel(0.0);
    // C lies where B lies, and its nodes are 17 to 24. Of the 24 nodes, T1 removes four and T2
    // another four, which leaves 16.
    chain.instances["C"] = instanceOf("C", "Cube", {1, 0, 0});
    chain.surfaces["C-Left"].faces = {{"C.Set-1", "S6"}};
    chain.ties = {tie("T1", "B-Left", "A-Right"), tie("T2", "A-Right", "C-Left")};
    auto const c = build(chain);
    ASSERT_NE(c.mesh, nullptr);
    EXPECT_EQ(c.mesh->getElementCount(), 3u);
    EXPECT_EQ(c.mesh->getNodeCount(), 16u);
    EXPECT_THAT(c.log, Not(HasSubstr("not found in node map")));
    // Node 9 (B) went to 2 (A), which went to 17 (C): all three meet in one node.
    EXPECT_EQ(c.nodes.at(9), c.nodes.at(17));
    EXPECT_EQ(c.nodes.at(2), c.nodes.at(17));
    // If the first merge still led to A's removed node 2, B's element would name a node that is
    // gone and would be skipped.
    EXPECT_EQ(c.mesh->getElement(0)->getNode(1), c.mesh->getElement(1)->getNode(0));
    EXPECT_EQ(c.mesh->getElement(0)->getNode(1), c.mesh->getElement(2)->getNode(0));
}

TEST(DomainMesh, QuadraticTiedCubesShareTheirFaceNodes)
{
    InpModel model = twoCubeTieModel(0.0);
    // The part is changed in place, so its instances, sets and ties stay. The new element keeps
    // label 1, which the sets of the part refer to.
    auto& part = model.parts["Cube"];
    part.nodes = quadraticBoxNodes(1, {0, 0, 0}, {1, 1, 1});
    part.elements = {element(1, "C3D20R", labelsUpTo(20))};
    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    // A face of a 20-node hexahedron has four corner and four mid-edge nodes, so 40 - 8 = 32.
    // Merging the corners alone would give 36.
    EXPECT_EQ(b.mesh->getNodeCount(), 32u);
    EXPECT_EQ(b.mesh->getElement(1)->getCellType(), CellType::HEX20);
}

TEST(DomainMesh, DuplicatedNodeLabelsConnectToTheLaterNode)
{
    // A flat deck: the later node 2 replaces the earlier one in the look-up.
    InpModel flat;
    flat.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 0, 1), node(2, 5, 5)};
    flat.elements = {element(1, "CPS3", {1, 2, 3})};
    auto const f = build(flat);
    ASSERT_NE(f.mesh, nullptr);
    EXPECT_THAT(f.log, HasSubstr("info: Removing 1 unused nodes (4 -> 3)\n"));
    // The later node 2 is at position 3 of the deck. Once the earlier one at position 1 is
    // removed, node 3 moves to index 1 and the later node 2 to index 2.
    EXPECT_EQ(f.nodes, (NumberMap{{1, 0}, {2, 2}, {3, 1}}));
    expectNear(coordinates(*f.mesh, f.nodes.at(2)), {5, 5, 0});
    EXPECT_EQ(f.mesh->getElement(0)->getNode(1), f.mesh->getNode(2));

    // Inside an instance the later label wins as well; the earlier copy
    // (global node 2) is unused.
    InpModel assembly;
    InpPart part = trianglePart();
    part.nodes.push_back(node(2, 5, 5));
    assembly.parts["P"] = part;
    assembly.instances["I"] = instanceOf("I", "P");
    auto const a = build(assembly);
    ASSERT_NE(a.mesh, nullptr);
    EXPECT_THAT(a.log, HasSubstr("info: Removing 1 unused nodes (4 -> 3)\n"));
    // Both copies get a global number, 2 and 4, so the key for the node in use is 4 and key 2 is
    // gone.
    EXPECT_EQ(a.nodes, (NumberMap{{1, 0}, {3, 1}, {4, 2}}));
    expectNear(coordinates(*a.mesh, 2), {5, 5, 0});
    EXPECT_EQ(a.mesh->getElement(0)->getNode(1), a.mesh->getNode(2));
}

TEST(DomainMesh, DuplicatedElementLabelsAreBothKept)
{
    // As the reader's warning says: both definitions become elements; the
    // element number map leads to the later one.
    InpModel flat;
    flat.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 0, 1), node(4, 1, 1)};
    flat.elements = {element(1, "CPS3", {1, 2, 3}), element(1, "CPS3", {2, 4, 3})};
    auto const f = build(flat);
    ASSERT_NE(f.mesh, nullptr);
    ASSERT_EQ(f.mesh->getElementCount(), 2u);
    // One label can hold one index, so the map has a single entry although the mesh has two
    // elements.
    EXPECT_EQ(f.elements, (NumberMap{{1, 1}}));
    EXPECT_EQ(f.mesh->getElement(1)->getNode(1), f.mesh->getNode(f.nodes.at(4)));

    InpModel assembly;
    InpPart part = trianglePart();
    part.nodes.push_back(node(4, 1, 1));
    part.elements.push_back(element(1, "CPS3", {2, 4, 3}));
    assembly.parts["P"] = part;
    assembly.instances["I"] = instanceOf("I", "P");
    auto const a = build(assembly);
    ASSERT_NE(a.mesh, nullptr);
    EXPECT_EQ(a.mesh->getElementCount(), 2u);
}

TEST(DomainMesh, InstanceSourcesAreChosenPerContainer)
{
    InpModel model;
    model.materials["M"].name = "M";
    // By name A is 0 and M is 1. Without A, M would be 0 and could not be told from the id of an
    // element without a section.
    model.materials["A"].name = "A";
    InpPart part = trianglePart();
    part.elsets["All"] = {1};
    part.sections = {{"All", "M"}};
    model.parts["P"] = part;
    // Own nodes, the part's element, sets and sections.
    InpInstance own_nodes = instanceOf("Own", "P", {0, 0, 1});
    // These replace the part's nodes, while the element still comes from the part and connects
    // them by the same labels 1, 2 and 3.
    own_nodes.nodes = {node(1, 2, 0), node(2, 3, 0), node(3, 2, 1)};
    model.instances["Own"] = own_nodes;
    // A missing part: only what the instance holds itself.
    InpInstance orphan = instanceOf("Orphan", "Nowhere");
    orphan.nodes = {node(5, 0, 0), node(6, 0, 1), node(7, 1, 0)};
    // The labels are out of order to show that the connectivity goes by label: 7 is the orphan's
    // third node and so mesh node 2.
    orphan.elements = {element(9, "CPS3", {7, 5, 6})};
    model.instances["Orphan"] = orphan;
    // Top-level content does not count once there are instances.
    model.nodes = {node(100, 9, 9)};
    model.elements = {element(100, "CPS3", {100, 100, 100})};

    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_THAT(b.log, HasSubstr("info: Processing instance: Orphan (part: Nowhere)\n"
                                 "info: Processing instance: Own (part: P)\n"
                                 "info: Building mesh: 6 nodes, 2 elements\n"));
    EXPECT_EQ(b.elements, (NumberMap{{1, 0}, {2, 1}}));
    EXPECT_EQ(b.mesh->getNodeCount(), 6u);
    // Orphan: nodes 1..3, its element over its labels 7, 5, 6.
    EXPECT_EQ(b.mesh->getElement(0)->getNode(0), b.mesh->getNode(2));
    // Own's node 1 at (2, 0, 0), raised by the instance's translation of 1. The part's node 1
    // would have come out at (1, 0, 1).
    expectNear(coordinates(*b.mesh, 3), {2, 0, 1});
    EXPECT_EQ(b.mesh->getElement(1)->getNode(0), b.mesh->getNode(3));
    EXPECT_THAT(materialIds(*b.mesh), ElementsAre(0, 1));
}

TEST(DomainMesh, RepeatedNodeReferencesAreKeptUnlessTiesMerge)
{
    // A hexahedron collapsed into a wedge: a valid element of 6 distinct nodes.
    auto collapsed = [](std::uint64_t first) {
        // Labels 3 and 7 appear twice in place of 4 and 8, which leaves nodes 4 and 8 of the box
        // unused.
        return element(first, "C3D8", {1, 2, 3, 3, 5, 6, 7, 7});
    };
    InpModel flat;
    flat.nodes = boxNodes(1, {0, 0, 0}, {1, 1, 1});
    flat.elements = {collapsed(1)};
    auto const f = build(flat);
    ASSERT_NE(f.mesh, nullptr);
    EXPECT_EQ(f.mesh->getElement(0)->getCellType(), CellType::HEX8);
    EXPECT_THAT(f.log, HasSubstr("info: Removing 2 unused nodes (8 -> 6)\n"));

    // Once a tie merges anything, every element with a repeated node is
    // dropped, also one that was collapsed in the deck.
    auto tied = twoCubeTieModel(0.0);
    tied.parts["Wedge"] = unitCubePart("Wedge");
    tied.parts["Wedge"].elements = {collapsed(1)};
    // Placed at x = 5, away from the tied faces, so none of its nodes takes part in the merge and
    // it is dropped for its own repeated labels.
    tied.instances["W"] = instanceOf("W", "Wedge", {5, 0, 0});
    auto const t = build(tied);
    ASSERT_NE(t.mesh, nullptr);
    // Three boxes have 24 nodes and the tie removes 4, which gives 20. The dropped element then
    // leaves its 8 nodes unused, and 12 remain.
    EXPECT_THAT(t.log, HasSubstr("warning: Removed 1 degenerate elements after Tie merging\n"
                                 "info: Building mesh: 20 nodes, 2 elements\n"));
    EXPECT_THAT(t.log, HasSubstr("info: Removing 8 unused nodes (20 -> 12)\n"));
    EXPECT_EQ(t.elements, (NumberMap{{1, 0}, {2, 1}}));
}

TEST(DomainMesh, PlacementTranslatesThenRotatesAboutTheGivenAxis)
{
    struct Case
    {
        std::array<double, 3> translation;
        // Two points on the axis, three coordinates each, then the angle in degrees. A positive
        // angle turns counter-clockwise as seen with the axis pointing at the viewer.
        std::array<double, 7> rotation;
        std::array<double, 3> expected; // where the part's node (1, 0, 0) goes
    };
    // The last case goes from (1, 0, 0) to (1, 0, 3). Seen from the axis at y = 1 that is y = -1,
    // z = 3; the quarter turn makes it y = -3, z = -1, and adding the axis point back gives (1,
    // -2, -1). Rotating before translating would end elsewhere.
    for (auto const& c : std::vector<Case>{
             // Shifted to (2, 0, 0), then turned about the vertical line
             // through (1, 0, 0); an axis of length 2 is normalised.
             {{1, 0, 0}, {1, 0, 0, 1, 0, 2, 90}, {1, 1, 0}},
             {{1, 0, 0}, {1, 0, 0, 1, 0, 2, -90}, {1, -1, 0}},
             // An axis far shorter than 1 but longer than 1e-30 still turns.
             {{0, 0, 0}, {0, 0, 0, 0, 0, 1e-20, 180}, {-1, 0, 0}},
             {{0, 0, 0}, {0, 0, 0, 0, 0, 1e-31, 180}, {1, 0, 0}},
             // About the x axis through (0, 1, 0).
             {{0, 0, 3}, {0, 1, 0, 5, 1, 0, 90}, {1, -2, -1}},
         })
    {
        InpModel model;
        model.parts["P"] = trianglePart();
        auto instance = instanceOf("I", "P", c.translation);
        instance.rotation = c.rotation;
        instance.has_rotation = true;
        model.instances["I"] = instance;
        auto const b = build(model);
        ASSERT_NE(b.mesh, nullptr);
        expectNear(coordinates(*b.mesh, 0), c.expected);
    }
}

TEST(DomainMesh, DeckWithPartSurfacesTiedBetweenInstances)
{
    // Two hexahedra side by side in one part; instance B is shifted so that
    // its left face (S6 of element 1) lies on A's right face (S4 of element 2).
    auto const model = testing_helpers::readDeck(R"(*Heading
*Part, name=Block
*Node
1, 0., 0., 0.
2, 1., 0., 0.
3, 1., 1., 0.
4, 0., 1., 0.
5, 0., 0., 1.
6, 1., 0., 1.
7, 1., 1., 1.
8, 0., 1., 1.
9, 2., 0., 0.
10, 2., 1., 0.
11, 2., 0., 1.
12, 2., 1., 1.
*Element, type=C3D8R
1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 9, 10, 3, 6, 11, 12, 7
*Elset, elset=All, generate
1, 2, 1
*Elset, elset=_Right_S4, internal
2,
*Elset, elset=_Left_S6, internal
1,
*Surface, type=ELEMENT, name=Right
_Right_S4, S4
*Surface, type=ELEMENT, name=Left
_Left_S6, S6
*Solid Section, elset=All, material=Steel
,
*End Part
*Assembly, name=Assembly
*Instance, name=A, part=Block
*End Instance
*Instance, name=B, part=Block
2., 0., 0.
*End Instance
*Tie, name=T1, adjust=yes
B.Left, A.Right
*End Assembly
*Material, name=Aluminium
*Material, name=Steel
)");
    // Instance A has the global nodes 1 to 12 and B 13 to 24, so a node of B is its part label
    // plus 12. Merging four pairs leaves 20 of the 24.
    auto const b = build(model);
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_THAT(b.log, HasSubstr("info: Processing Tie constraint: T1\n"
                                 "info:   Slave surface 'B.Left': 4 nodes\n"
                                 "info:   Master surface 'A.Right': 4 nodes\n"
                                 "info:   Merged 4 node pairs (tolerance=2.00e-03)\n"
                                 "info: After Tie merging: 20 nodes (4 removed)\n"
                                 "info: Building mesh: 20 nodes, 4 elements\n"
                                 "info: Mesh created: 20 nodes, 4 elements, dimension 3\n"));
    // B's nodes 1, 4, 5, 8 (global 13, 16, 17, 20) sit on A's 9, 10, 11, 12.
    using Pair = std::pair<std::uint64_t, std::uint64_t>;
    for (auto const& [slave, master] : std::vector<Pair>{{13, 9}, {16, 10}, {17, 11}, {20, 12}})
        EXPECT_EQ(b.nodes.at(slave), b.nodes.at(master)) << slave;
    // Mesh element 2 is B's first element. Its first node, global 13, was merged into A's node 9,
    // the second node of A's second element.
    EXPECT_EQ(b.mesh->getElement(2)->getNode(0), b.mesh->getElement(1)->getNode(1));
    // Steel comes after Aluminium by name and is 1, so these ids were really found through the
    // section and are not the default 0.
    EXPECT_THAT(materialIds(*b.mesh), ElementsAre(1, 1, 1, 1));
}

TEST(NumberMap, StaysSortedAndUniqueInAnyInsertionOrder)
{
    // No entries, ascending numbers, mixed order with 2 given twice, and a repeated number
    // followed by a smaller one. For a repeated number the later index is expected.
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> const cases = {
        {},
        {{1, 10}, {2, 20}, {3, 30}},
        {{5, 1}, {2, 2}, {9, 3}, {2, 4}, {0, 5}, {7, 6}},
        {{3, 1}, {3, 2}, {1, 3}},
    };
    for (auto const& inserts : cases)
    {
        NumberMap map;
        // Filled beforehand to show that assign merges into what is there. In the third case 2
        // changes from 7 to 4, while 4 and 10 keep their indices.
        NumberMap assigned{{2, 7}, {4, 8}, {10, 9}};
        std::map<std::uint64_t, std::uint64_t> reference;
        std::map<std::uint64_t, std::uint64_t> assigned_reference{{2, 7}, {4, 8}, {10, 9}};
        for (auto const& [number, index] : inserts)
        {
            map[number] = index;
            reference[number] = index;
            assigned_reference[number] = index;
        }
        assigned.assign(inserts);
        using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
        EXPECT_EQ(Pairs(map.begin(), map.end()), Pairs(reference.begin(), reference.end()));
        EXPECT_EQ(Pairs(assigned.begin(), assigned.end()),
                  Pairs(assigned_reference.begin(), assigned_reference.end()));
        // The range covers the numbers used above and the gaps between them, so both answers of
        // contains are checked.
        for (std::uint64_t n = 0; n < 11; ++n)
            EXPECT_EQ(map.contains(n), reference.count(n) == 1) << n;
    }

    // Construction from a list keeps the first index of a repeated number, here 1 for number 4,
    // unlike operator[] and assign, where the last one stays.
    NumberMap first_counts{{4, 1}, {2, 2}, {4, 3}};
    EXPECT_EQ(first_counts.at(4), 1u);
    EXPECT_THROW((void)first_counts.at(3), std::out_of_range);
    // The predicate may change the entries it keeps. For 2 the first test is false and nothing is
    // incremented; for 4 the index goes from 1 to 2, which is non-zero and so keeps the entry.
    first_counts.filter([](auto& entry) { return entry.first != 2 && ++entry.second; });
    EXPECT_EQ(std::vector(first_counts.begin(), first_counts.end()),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 2}}));
}

TEST(DomainMesh, AssemblyTakesTheDeckListsAndSummarisesTheTypes)
{
    InpModel model;
    model.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 0, 1), node(4, 1, 1)};
    model.elements = {element(7, "CPS3", {1, 2, 3}), element(8, "CPE3", {2, 4, 3}),
                      element(9, "CPS3", {1, 4, 3}), element(10, "T2D2", {1, 2})};
    model.materials["B"] = {};
    model.materials["A"] = {};
    InpPart part;
    // The part has no instance, so this element is not meshed; its type still shows up in the
    // summary.
    part.elements = {element(1, "C3D4", {1, 2, 3, 4})};
    model.parts["P"] = part;

    // Takes the node and element lists out of the model, which is left with empty ones. The model
    // is still needed afterwards for its parts and materials.
    auto deck = takeDeckMesh(model);
    EXPECT_THAT(model.nodes, IsEmpty());
    EXPECT_THAT(model.elements, IsEmpty());
    auto const assembly = assembleDomain(model, std::move(deck), "d");
    ASSERT_NE(assembly.mesh, nullptr);
    // Elements 7, 8 and 9. The T2D2 element is not converted and is counted below as skipped, with
    // its reason.
    EXPECT_EQ(assembly.mesh->getElementCount(), 3u);
    // Parts first, then instances, then the deck's own elements.
    EXPECT_THAT(assembly.element_types, ElementsAre("C3D4", "CPS3", "CPE3", "T2D2"));
    EXPECT_EQ(assembly.material_ids, (std::map<std::string, std::int32_t>{{"A", 0}, {"B", 1}}));
    EXPECT_EQ(assembly.elements.at("CPS3").converted, 2u);
    EXPECT_EQ(assembly.elements.at("T2D2").skipped, 1u);
    EXPECT_EQ(assembly.elements.at("T2D2").reason, "truss");
    EXPECT_EQ(assembly.node_numbers.size(), 4u);
    EXPECT_EQ(assembly.element_numbers.size(), 3u);
}

// Node labels far apart are looked up through a hash map instead of a table
// indexed by label; the mesh must not depend on which one is used.
TEST(DomainMesh, SparseNodeLabelsGiveTheMeshOfDenseOnes)
{
    // The same deck with its labels multiplied by `scale`. It also has an unused node 5, a
    // repeated node 2 and an element naming the absent node 6, so that the two look-ups are
    // compared on these cases as well.
    auto const model = [](std::uint64_t scale)
    {
        InpModel m;
        m.nodes = {node(4 * scale, 1, 1), node(1 * scale, 0, 0), node(2 * scale, 1, 0),
                   node(5 * scale, 9, 9), node(3 * scale, 0, 1), node(2 * scale, 2, 0)};
        m.elements = {element(7, "CPS3", {1 * scale, 2 * scale, 4 * scale}),
                      element(3, "CPS3", {1 * scale, 4 * scale, 6 * scale}),
                      element(5, "CPS3", {1 * scale, 4 * scale, 3 * scale})};
        return m;
    };
    auto const dense = build(model(1));
    // With this factor labels 5 and 6 become 5000000035 and 6000000042, which no longer fit into
    // 32 bits.
    auto const sparse = build(model(1000000007));
    ASSERT_NE(dense.mesh, nullptr);
    ASSERT_NE(sparse.mesh, nullptr);
    // The later node 2 wins; the element naming node 6 is skipped.
    EXPECT_THAT(dense.log, HasSubstr("warning: Element 3: node 6 not found in node map\n"));
    EXPECT_THAT(sparse.log,
                HasSubstr("warning: Element 3: node 6000000042 not found in node map\n"));
    // An ASSERT, since the loop below reads nodes of both meshes by the same index. Four of the
    // six nodes remain, without node 5 and the earlier node 2.
    ASSERT_EQ(sparse.mesh->getNodeCount(), dense.mesh->getNodeCount());
    for (std::size_t i = 0; i < dense.mesh->getNodeCount(); ++i)
        expectNear(coordinates(*sparse.mesh, i), coordinates(*dense.mesh, i));
    ASSERT_EQ(sparse.mesh->getElementCount(), 2u);
    for (std::size_t e = 0; e < 2; ++e)
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(sparse.mesh->getElement(e)->getNode(k)->getID(),
                      dense.mesh->getElement(e)->getNode(k)->getID());
    EXPECT_EQ(dense.nodes.size(), sparse.nodes.size());
    // Scaling a key of the dense map gives the key of the sparse one, and both must lead to the
    // same mesh node. With equal sizes this also rules out extra keys.
    for (auto const& [label, index] : dense.nodes)
        EXPECT_EQ(sparse.nodes.at(label * 1000000007), index) << label;
    expectNear(coordinates(*dense.mesh, dense.nodes.at(2)), {2, 0, 0});
}
