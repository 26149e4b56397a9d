/*
 * Checks building meshes from nodes and elements, finding neighbours and connected elements,
 * attaching property vectors, and copying selected elements into a new mesh. Tests create nodes
 * first, build elements on pointers to them and pass both to Mesh, which renumbers them and links
 * neighbours when its flag is true. Elements meant to touch are given the same Node pointers.
 * Fatal errors are checked through expectFatal with the expected message and sometimes the
 * function name, while warnings are compared as text from LogCapture.
 */
#include "LogCapture.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Utils/addPropertyToMesh.h"
#include "MeshTestHelpers.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using MeshLib::Element;
using MeshLib::Mesh;
using MeshLib::MeshItemType;
using MeshLib::Node;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing_helpers::expectFatal;
using testing_helpers::LogCapture;
using testing_helpers::makeHexRow;

namespace
{
std::vector<Element const*> connected(Mesh const& mesh, std::size_t node)
{
    // Takes a node index, not an id from outside the mesh, and copies the list into a vector so
    // that matchers can compare pointers, order and repeats.
    auto const list = mesh.getConnectedElements(*mesh.getNode(node));
    return {list.begin(), list.end()};
}
} // namespace

TEST(Mesh, EmptyMeshAndPointMesh)
{
    Mesh const empty("empty", {}, {});
    EXPECT_EQ(empty.getDimension(), 0u);
    EXPECT_EQ(empty.getNodeCount(), 0u);
    EXPECT_EQ(empty.getElementCount(), 0u);
    EXPECT_EQ(empty.getName(), "empty");

    auto* n = new Node(1, 2, 3);
    auto* p = new MeshLib::Point({n});
    Mesh const points("points", {n}, {p});
    // A mesh of points has dimension 0, the same as the empty mesh, so dimension alone does not
    // tell them apart.
    EXPECT_EQ(points.getDimension(), 0u);
    EXPECT_THAT(connected(points, 0), ElementsAre(p));
}

TEST(Mesh, IdsFollowBuildingOrder)
{
    auto const first = MeshLib::createMesh("a", {}, {});
    auto const second = MeshLib::createMesh("b", {}, {});
    // Compared relative to the first mesh, because meshes built by other tests in the same process
    // also use up ids.
    EXPECT_EQ(second->getID(), first->getID() + 1);
}

TEST(Mesh, BuildingRenumbersNodesAndElements)
{
    std::vector<Node*> nodes;
    nodes.reserve(3);
    for (int i = 0; i < 3; ++i)
    {
        // The ids 100 to 102 here, and 55 and 44 below, differ from the vector positions on
        // purpose: the checks pass only if building overwrites them with 0, 1, 2 and 0, 1.
        nodes.push_back(new Node(i, 0, 0, 100 + i));
    }
    auto* a = new MeshLib::Line({nodes[2], nodes[1]}, 55);
    auto* b = new MeshLib::Line({nodes[1], nodes[0]}, 44);
    Mesh const mesh("lines", nodes, {a, b}, true);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mesh.getNode(i)->getID(), i);
    }
    EXPECT_EQ(a->getID(), 0u);
    EXPECT_EQ(b->getID(), 1u);
    EXPECT_EQ(mesh.getDimension(), 1u);
    // Lines sharing one node are neighbours at that node.
    EXPECT_EQ(a->getNeighbor(1), b);
    // The neighbour index of a line is its local node: node 1 is the second node of a but the
    // first of b.
    EXPECT_EQ(b->getNeighbor(0), a);
}

TEST(Mesh, QuadraticElementsAreListedAtTheirMidEdgeNodes)
{
    // Two TET10 sharing the face (1, 2, 3) with its mid-edge nodes.
    auto owned = testing_helpers::makeReferenceElement(MeshLib::CellType::TET10);
    // The ten reference nodes take indices 0 to 9, so the four added below become 10 to 13.
    // release() gives up the helper's ownership, so the nodes outlive it and can be passed to the
    // mesh.
    std::vector<Node*> nodes;
    for (auto& n : owned.nodes)
    {
        nodes.push_back(n.release());
    }
    nodes.push_back(new Node(1, 1, 1));     // 10: apex of the second tet
    nodes.push_back(new Node(1, 0.5, 0.5)); // 11: mid 1-10
    nodes.push_back(new Node(0.5, 1, 0.5)); // 12: mid 2-10
    nodes.push_back(new Node(0.5, 0.5, 1)); // 13: mid 3-10
    auto* first = owned.element.release();
    // Corners come first, here 1, 3, 2, 10, then the mid-edge nodes in the element's edge order.
    // Edges 1-3, 3-2 and 2-1 reuse nodes 8, 9 and 5 of the first tet; edges 1-10, 3-10 and 2-10
    // take 11, 13 and 12. Changing the corner order means reordering the mid-edge nodes with it.
    auto* second = new MeshLib::Tet10({nodes[1], nodes[3], nodes[2], nodes[10], nodes[8], nodes[9],
                                       nodes[5], nodes[11], nodes[13], nodes[12]});
    Mesh const mesh("tets", nodes, {first, second}, true);
    EXPECT_EQ(mesh.getDimension(), 3u);
    EXPECT_THAT(connected(mesh, 4), ElementsAre(first));         // mid 0-1
    EXPECT_THAT(connected(mesh, 5), ElementsAre(first, second)); // mid 1-2
    EXPECT_THAT(connected(mesh, 13), ElementsAre(second));
    EXPECT_THAT(connected(mesh, 1), ElementsAre(first, second));
    EXPECT_EQ(first->getNeighbor(2), second); // face 1 2 3 of the first
    EXPECT_EQ(second->getNeighbor(0), first); // face 0 2 1 of the second
    // Checks that building leaves no empty slot among the ten nodes, mid-edge ones included.
    EXPECT_EQ(std::count(first->getNodes(), first->getNodes() + 10, nullptr), 0);
}

TEST(Mesh, ElementListingANodeTwiceIsListedTwice)
{
    auto* a = new Node(0, 0, 0);
    auto* b = new Node(1, 0, 0);
    auto* line = new MeshLib::Line({a, a});
    Mesh const mesh("twice", {a, b}, {line});
    // The line is entered once for each slot that holds the node, without removing duplicates, so
    // callers that count connected elements must allow for repeats.
    EXPECT_THAT(connected(mesh, 0), ElementsAre(line, line));
    EXPECT_TRUE(connected(mesh, 1).empty());
}

TEST(Mesh, HexahedraSharingAFaceAreNeighboursSharingAnEdgeAreNot)
{
    // Three cubes: 0 and 1 share the face x = 1; cube 2 touches cube 1
    // along the edge x = 2, z = 1 only.
    std::vector<Node*> nodes;
    // Returns the node already at this position or adds one, so that touching cubes share
    // pointers. Exact comparison works because the coordinates are small whole numbers. Cubes 0
    // and 1 need 12 nodes together, and cube 2 adds 6, since it reuses the two on the common edge.
    auto node = [&](double x, double y, double z)
    {
        for (auto* n : nodes)
        {
            if ((*n)[0] == x && (*n)[1] == y && (*n)[2] == z)
                return n;
        }
        nodes.push_back(new Node(x, y, z));
        return nodes.back();
    };
    auto cube = [&](double x, double y, double z)
    {
        return new MeshLib::Hex({node(x, y, z), node(x + 1, y, z), node(x + 1, y + 1, z),
                                 node(x, y + 1, z), node(x, y, z + 1), node(x + 1, y, z + 1),
                                 node(x + 1, y + 1, z + 1), node(x, y + 1, z + 1)});
    };
    auto* c0 = cube(0, 0, 0);
    auto* c1 = cube(1, 0, 0);
    auto* c2 = cube(2, 0, 1);
    Mesh const mesh("cubes", nodes, {c0, c1, c2}, true);
    EXPECT_EQ(c0->getNeighbor(2), c1); // face 1 2 6 5 at x = 1
    EXPECT_EQ(c1->getNeighbor(4), c0); // face 3 0 4 7 at x = 1
    for (unsigned i = 0; i < 6; ++i)
    {
        EXPECT_EQ(c2->getNeighbor(i), nullptr);
        EXPECT_NE(c1->getNeighbor(i), c2);
    }
    // One of its six faces has a neighbour; the other five are open, which makes it a boundary
    // element.
    EXPECT_TRUE(c0->isBoundaryElement());
}

TEST(Mesh, WithoutTheFlagNoNeighboursAreComputed)
{
    auto const mesh = makeHexRow(2);
    // Face 2 is where the next cube of the row lies, so this slot would hold element 1 if
    // neighbours had been computed.
    EXPECT_EQ(mesh->getElement(0)->getNeighbor(2), nullptr);
}

TEST(Mesh, HoldsClonesOfTheGivenProperties)
{
    MeshLib::Properties props;
    props.addPropertyVector<int>("MaterialIDs", MeshItemType::Cell)->push_back(1);
    Mesh mesh("m", {}, {}, false, props);
    // Writes to the mesh's vector and then reads the original: 1 is still there only if the mesh
    // holds its own copy rather than sharing the values.
    mesh.getProperties().getPropertyVector<int>("MaterialIDs")->at(0) = 7;
    EXPECT_EQ(props.getPropertyVector<int>("MaterialIDs")->at(0), 1);
}

TEST(AddPropertyToMesh, SizeMismatchAndTakenNameAreFatal)
{
    auto const mesh = makeHexRow(1); // 8 nodes, 1 element
    std::string const fn = "MeshLib::addPropertyToMesh";
    std::vector<std::size_t> const four{1, 2, 3, 4};
    // The tuple count is the number of values divided by the components: 4 / 1 = 4 against 8 nodes
    // here, and 4 / 2 = 2 against 1 element in the next call.
    expectFatal([&] { MeshLib::addPropertyToMesh(*mesh, "ids", MeshItemType::Node, 1, four); },
                "Error number of nodes (8) does not match the number of tuples (4).", fn);
    expectFatal([&] { MeshLib::addPropertyToMesh(*mesh, "ids", MeshItemType::Cell, 2, four); },
                "Error number of elements (1) does not match the number of tuples (2).", fn);
    // Other item types are not checked.
    MeshLib::addPropertyToMesh(*mesh, "faces", MeshItemType::Face, 1, four);
    // Four components make the same four values one tuple, 4 / 4 = 1, which matches the single
    // element. The two failed calls must not have left the name "ids" taken.
    MeshLib::addPropertyToMesh(*mesh, "ids", MeshItemType::Cell, 4, four);
    EXPECT_THAT(*mesh->getProperties().getPropertyVector<std::size_t>("ids", MeshItemType::Cell, 4),
                ElementsAre(1, 2, 3, 4));
    // The size fits this time, so the error can only come from the name being in use.
    expectFatal([&] { MeshLib::addPropertyToMesh(*mesh, "ids", MeshItemType::Cell, 4, four); },
                "Error while creating PropertyVector 'ids'.", fn);
}

TEST(AddPropertyToMesh, FourValuesOnFiveNodes)
{
    std::vector<Node*> nodes;
    nodes.reserve(5);
    for (int i = 0; i < 5; ++i)
    {
        nodes.push_back(new Node(i, 0, 0));
    }
    Mesh mesh("five", nodes, {});
    expectFatal(
        [&]
        {
            MeshLib::addPropertyToMesh(mesh, "x", MeshItemType::Node, 1,
                                       std::vector<std::size_t>{1, 2, 3, 4});
        },
        "Error number of nodes (5) does not match the number of tuples (4).");
}

TEST(GetMaterialIDs, ReturnsTheCellVectorOrNullWithWarnings)
{
    // Each case prepares the properties through add, then states whether a vector is expected and
    // the exact log text. The callbacks are generic lambdas, so p has a dependent type and the
    // calls need the template keyword.
    struct Case
    {
        std::function<void(MeshLib::Properties&)> add;
        bool found;
        std::string log;
    };
    // Follows the specific warning whenever the name exists but type, item type or component count
    // is wrong. A missing property gives null without a warning, so callers can treat it as
    // optional.
    std::string const general =
        "warning: The 'MaterialIDs' mesh property exists but is either of wrong type (must "
        "be int), or it is not defined on element / cell data.\n";
    std::vector<Case> const cases = {
        {[](auto& p) { p.template addPropertyVector<int>("MaterialIDs", MeshItemType::Cell); },
         true, ""},
        {[](auto&) {}, false, ""},
        {[](auto& p) { p.template addPropertyVector<double>("MaterialIDs", MeshItemType::Cell); },
         false,
         "warning: Property MaterialIDs exists but does not have the requested type int.\n" +
             general},
        {[](auto& p) { p.template addPropertyVector<int>("MaterialIDs", MeshItemType::Node); },
         false,
         "warning: Property MaterialIDs exists but does not have the requested mesh item type "
         "cell.\n" +
             general},
        {[](auto& p) { p.template addPropertyVector<int>("MaterialIDs", MeshItemType::Cell, 2); },
         false,
         "warning: Property MaterialIDs exists but does not have the requested number of "
         "components 1\n" +
             general},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // A new mesh for each case keeps "MaterialIDs" free, since adding a name twice would not
        // test the lookup.
        Mesh mesh("m", {}, {});
        cases[i].add(mesh.getProperties());
        // Created after the property is added, so the captured text comes from the lookup alone.
        LogCapture log;
        auto const* ids = MeshLib::getMaterialIDs(static_cast<Mesh const&>(mesh));
        EXPECT_EQ(ids != nullptr, cases[i].found) << "case " << i;
        EXPECT_EQ(log.text(), cases[i].log) << "case " << i;
    }
}

namespace
{
// Copies the chosen elements in the order of ids. The clones keep the source element ids, from
// which the bulk ids are recorded, and at first still point to the source nodes. The originals
// stay with their mesh, while the caller receives the raw clones and must pass them on.
std::vector<Element*> cloneSelection(Mesh const& source, std::vector<std::size_t> const& ids)
{
    std::vector<Element*> out;
    out.reserve(ids.size());
    for (auto const id : ids)
    {
        out.push_back(source.getElement(id)->clone());
    }
    return out;
}
} // namespace

TEST(CreateMeshFromElementSelection, KeepsOrderAndRecordsBulkIds)
{
    // Element i of the row uses nodes 4i to 4i + 7. Element 7 therefore brings 28 to 35 and
    // element 3 brings 12 to 19: two separate groups, 16 nodes in total. Elements keep the
    // selection order 7, 3, but nodes are sorted by bulk id, so those of element 3 come first.
    auto const source = makeHexRow(10);
    auto const mesh =
        MeshLib::createMeshFromElementSelection("sel", cloneSelection(*source, {7, 3}));
    EXPECT_EQ(mesh->getName(), "sel");
    EXPECT_EQ(mesh->getElementCount(), 2u);
    EXPECT_EQ(mesh->getNodeCount(), 16u);
    auto const& props = mesh->getProperties();
    EXPECT_THAT(*props.getPropertyVector<std::size_t>("bulk_element_ids", MeshItemType::Cell, 1),
                ElementsAre(7, 3));
    auto const& bulk_nodes =
        *props.getPropertyVector<std::size_t>("bulk_node_ids", MeshItemType::Node, 1);
    EXPECT_THAT(bulk_nodes,
                ElementsAre(12, 13, 14, 15, 16, 17, 18, 19, 28, 29, 30, 31, 32, 33, 34, 35));
    // New nodes are copies at the source positions, in bulk id order.
    for (std::size_t i = 0; i < mesh->getNodeCount(); ++i)
    {
        EXPECT_EQ(mesh->getNode(i)->getID(), i);
        EXPECT_EQ(mesh->getNode(i)->asArray(), source->getNode(bulk_nodes[i])->asArray());
        EXPECT_NE(mesh->getNode(i), source->getNode(bulk_nodes[i]));
    }
    // The element's first node: source node 4 * 7 = 28, new index 8.
    EXPECT_EQ(mesh->getElement(0)->getNode(0), mesh->getNode(8));
    // The source mesh is untouched.
    EXPECT_EQ(source->getElement(7)->getNode(0), source->getNode(28));
}

TEST(CreateMeshFromElementSelection, AdjacentHexahedraShareCopiedNodesAndAreNeighbours)
{
    auto const source = makeHexRow(5);
    auto const mesh =
        MeshLib::createMeshFromElementSelection("pair", cloneSelection(*source, {2, 3}));
    // Elements 2 and 3 use nodes 8 to 15 and 12 to 19. The four from 12 to 15 are common, so 8 + 8
    // - 4 = 12. ASSERT ends the test here if the count is wrong.
    ASSERT_EQ(mesh->getNodeCount(), 12u);
    EXPECT_THAT(*mesh->getProperties().getPropertyVector<std::size_t>("bulk_node_ids"),
                ElementsAreArray({8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u}));
    auto const* a = mesh->getElement(0);
    auto const* b = mesh->getElement(1);
    // The shared face: a's nodes 1 2 6 5 are b's nodes 0 3 7 4, copied once.
    EXPECT_EQ(a->getNode(1), b->getNode(0));
    EXPECT_EQ(a->getNode(6), b->getNode(7));
    // No flag is passed for this, so the selection function itself must have neighbours computed.
    EXPECT_EQ(a->getNeighbor(2), b);
    EXPECT_EQ(b->getNeighbor(4), a);
    // Collects node pointers from all 16 element slots; a shared node copied once per element
    // would give 16 distinct pointers instead of 12.
    std::set<Node const*> distinct;
    for (auto const* e : mesh->getElements())
    {
        distinct.insert(e->getNodes(), e->getNodes() + e->getNodeCount());
    }
    EXPECT_EQ(distinct.size(), 12u);
}

TEST(CreateMeshFromElementSelection, EmptySelectionGivesEmptyMesh)
{
    auto const mesh = MeshLib::createMeshFromElementSelection("none", {});
    EXPECT_EQ(mesh->getNodeCount(), 0u);
    EXPECT_EQ(mesh->getElementCount(), 0u);
    // The bulk id vector exists even when nothing is selected, so it can be dereferenced and is
    // merely empty.
    EXPECT_TRUE(mesh->getProperties().getPropertyVector<std::size_t>("bulk_node_ids")->empty());
}

TEST(Mesh, NonConformingSharedCornersMakeNoNeighbours)
{
    // A tetrahedron over corners 0, 2 and 5 of a cube: a face of the
    // tetrahedron, but no face of the cube holds all three.
    auto cube = testing_helpers::makeReferenceElement(MeshLib::CellType::HEX8);
    std::vector<Node*> nodes;
    for (auto& n : cube.nodes)
    {
        nodes.push_back(n.release());
    }
    nodes.push_back(new Node(2, 2, 2));
    auto* hex = cube.element.release();
    // Any two of the corners 0, 2 and 5 lie on a common cube face, but no face has all three.
    // Sharing three nodes is thus not enough: a neighbour needs a whole common face, otherwise a
    // link would have no matching face index on the cube.
    auto* tet = new MeshLib::Tet({nodes[0], nodes[2], nodes[5], nodes[8]});
    Mesh const mesh("nonconforming", nodes, {hex, tet}, true);
    for (unsigned i = 0; i < 6; ++i)
    {
        EXPECT_EQ(hex->getNeighbor(i), nullptr);
    }
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tet->getNeighbor(i), nullptr);
    }
}
