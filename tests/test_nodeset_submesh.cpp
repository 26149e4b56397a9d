/*
 * Exercises createNodeSetSubMesh, which turns a list of domain node indices into a mesh of faces,
 * edges or points whose nodes and elements refer back to the domain. Small blocks and patches with
 * known numbering pin down which faces survive, their node order, their owning element and the log
 * lines. Larger or irregular domains are compared with nodeSetBoundaryRule, a separate statement
 * of the expected result. Where NodeSetFaces is used directly, the order is construct, collect
 * (from one or several threads), finish, and then hand it to createNodeSetSubMesh. A last test
 * checks the ordering of the face keys themselves.
 */
#include "LogCapture.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "SubMeshFixtures.h"
#include "TestHelpers.h"
#include "converter/export/NodeSetBoundaryRule.h"
#include "converter/export/NodeSetSubMesh.h"
#include "converter/export/SubMeshCommon.h"

#include <algorithm>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace submesh_fixtures;
using testing::HasSubstr;
using testing::Not;
using testing_helpers::LogCapture;
using U64s = std::vector<std::uint64_t>;

namespace
{
/// Corner nodes of the block cells (i0..i1) x (j0..j1) x (k0..k1), given as
/// ranges of grid corner positions.
U64s blockNodes(int nx, int ny, int i0, int i1, int j0, int j1, int k0, int k1)
{
    // Both ends of each range are included, because these are corner positions and not cells. For
    // nx = 2, ny = 1 the ranges 1..2, 0..1, 0..1 give the eight corners of the second hexahedron:
    // 1, 2, 4, 5, 7, 8, 10, 11.
    U64s nodes;
    for (int k = k0; k <= k1; ++k)
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                nodes.push_back(blockNode(nx, ny, i, j, k));
    return nodes;
}

// Translates element-local node numbers into domain ids and keeps the order of the given list, so
// a comparison with the result checks the node order of a face and not just its members.
U64s domainNodesOfElement(MeshLib::Element const& e, std::vector<unsigned> const& local)
{
    U64s result;
    for (auto k : local)
        result.push_back(e.getNode(k)->getID());
    return result;
}

// Must be asked before bulkElementIds is read on a mesh that may consist of points alone: the
// vertex meshes made for sets without a face do not carry this property.
bool hasBulkElementIds(MeshLib::Mesh const& mesh)
{
    return mesh.getProperties().hasPropertyVector("bulk_element_ids");
}

/// What a sub-mesh says in terms of the domain: for each element its kind,
/// its nodes as domain indices and its bulk element, as the documented rule
/// states its result.
NodeSetBoundary describe(MeshLib::Mesh const& sub)
{
    // Node indices are converted to domain ids, so two descriptions can be compared even though
    // the sub-mesh numbers its own nodes from zero. Everything is kept in mesh order, which makes
    // an equality check sensitive to the order of nodes and elements too.
    NodeSetBoundary d;
    d.bulk_node_ids = bulkNodeIds(sub);
    d.cell_types = cellTypes(sub);
    for (std::size_t e = 0; e < sub.getElementCount(); ++e)
        d.element_nodes.push_back(domainNodesOf(sub, e));
    // For a vertex mesh bulk_element_ids keeps its default value, so the expected rule result must
    // leave it that way as well.
    if (hasBulkElementIds(sub))
        d.bulk_element_ids = bulkElementIds(sub);
    return d;
}
} // namespace

// Feeds in exactly the four corners of one outer face and expects that face back. The chosen faces
// have to lie on the outside of the block, as the test also requires that nothing is reported as
// dropped.
TEST(NodeSetSubMesh, OuterFaceOfHexBlockIsOneQuadOwnedByItsHexahedron)
{
    auto const domain = hexBlock(2, 2, 2);
    struct Case
    {
        std::size_t hex;
        unsigned face;
    };
    // bottom face of the first hexahedron, top face of the last, a side face
    for (auto const c : {Case{0, 0}, Case{7, 5}, Case{5, 2}})
    {
        auto const& hex = *domain->getElement(c.hex);
        // Taken from the hexahedron itself, so the list is already in the element's own face order
        // and can serve both as input set and as expected element nodes.
        auto const local = hex.getFaceNodeIndices(c.face);
        U64s const face_nodes =
            domainNodesOfElement(hex, std::vector<unsigned>(local.begin(), local.end()));

        LogCapture log;
        auto const sub = createNodeSetSubMesh(*domain, "face", face_nodes);
        // An ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->getName(), "face");
        EXPECT_EQ(cellTypes(*sub), std::vector{CellType::QUAD4});
        EXPECT_EQ(domainNodesOf(*sub, 0), face_nodes); // the hexahedron's face order
        EXPECT_EQ(bulkElementIds(*sub), U64s{c.hex});
        EXPECT_EQ(sub->getNodeCount(), 4u);
        expectNodesAtDomainPositions(*sub, *domain);
        EXPECT_THAT(log.text(), HasSubstr("info: Sub-mesh 'face': 4 nodes, 1 elements\n"));
        EXPECT_THAT(log.text(), Not(HasSubstr("dropped")));
    }
}

// Every node of both hexahedra is in the set, so the region is solid and the face between them is
// interior. The two elements have 12 faces together; the shared one is seen twice, which leaves 12
// - 2 = 10. The log counts it as one dropped face, not two.
TEST(NodeSetSubMesh, TwoHexahedraDropTheirSharedFace)
{
    auto const domain = hexBlock(2, 1, 1);
    LogCapture log;
    auto const sub = createNodeSetSubMesh(*domain, "block", allNodes(*domain));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getNodeCount(), 12u);
    EXPECT_EQ(cellTypes(*sub), std::vector<CellType>(10, CellType::QUAD4));
    expectNodesAtDomainPositions(*sub, *domain);
    EXPECT_THAT(log.text(),
                HasSubstr("info: Sub-mesh 'block': dropped 1 duplicated/interior faces of "
                          "the volume node-set region (kept 10 unique faces).\n"));
    EXPECT_THAT(log.text(), HasSubstr("info: Sub-mesh 'block': 12 nodes, 10 elements\n"));
    // All 12 nodes lie on the hull, so no point elements are needed to complete the set.
    EXPECT_THAT(log.text(), Not(HasSubstr("interior node-set nodes")));

    // No face on the plane x = 1 between the two; every face belongs to the
    // hexahedron it lies on.
    auto const bulk = bulkElementIds(*sub);
    // The grid has three nodes per row, so n % 3 is the x position of a node. Faces with only x <=
    // 1 lie on hexahedron 0, the others on hexahedron 1. A face entirely on x = 1 would also count
    // as left, which is why it is ruled out first.
    for (std::size_t e = 0; e < sub->getElementCount(); ++e)
    {
        auto const nodes = domainNodesOf(*sub, e);
        bool const on_shared_plane =
            std::all_of(nodes.begin(), nodes.end(), [](auto n) { return n % 3 == 1; });
        EXPECT_FALSE(on_shared_plane);
        bool const left =
            std::all_of(nodes.begin(), nodes.end(), [](auto n) { return n % 3 <= 1; });
        EXPECT_EQ(bulk[e], left ? 0u : 1u);
    }
}

/// The all-nodes mesh of an nx x ny x nz block: the hull's quadrilaterals
/// in key order, then a point on every interior node in ascending order,
/// each pointing at the first element using its node.
void expectHullThenInteriorPoints(MeshLib::Mesh const& domain, int nx, int ny, int nz,
                                  MeshLib::Mesh const& sub)
{
    // Two faces per cell on each pair of opposite sides. For a 3 x 3 x 3 block this is 2 * (9 + 9
    // + 9) = 54, and the loops below add the 2 * 2 * 2 = 8 nodes that are not on any side. The
    // loops run with i fastest, so the list comes out ascending.
    std::size_t const hull = 2u * static_cast<std::size_t>(nx * ny + ny * nz + nx * nz);
    U64s interior;
    for (int k = 1; k < nz; ++k)
        for (int j = 1; j < ny; ++j)
            for (int i = 1; i < nx; ++i)
                interior.push_back(blockNode(nx, ny, i, j, k));

    // The position of every element matters, not just the totals: all quadrilaterals come first
    // and all points last. The later loops index the points as hull + p and rely on this, hence
    // the ASSERT.
    std::vector<CellType> expected_types(hull, CellType::QUAD4);
    expected_types.insert(expected_types.end(), interior.size(), CellType::POINT1);
    ASSERT_EQ(cellTypes(sub), expected_types);
    EXPECT_EQ(sub.getNodeCount(), domain.getNodeCount());
    // The points do not lower the dimension of the mesh; the quadrilaterals decide it.
    EXPECT_EQ(sub.getDimension(), 2u);
    // Every node and element carries its position as its id.
    for (std::size_t i = 0; i < sub.getNodeCount(); ++i)
        ASSERT_EQ(sub.getNode(i)->getID(), i);
    for (std::size_t e = 0; e < sub.getElementCount(); ++e)
        ASSERT_EQ(sub.getElement(e)->getID(), e);

    // The lambda below captures this mapping by reference, so it must stay in mesh order until the
    // end. The sorting further down therefore works on a copy.
    auto const bulk = bulkNodeIds(sub);
    auto const domain_nodes_of = [&](std::size_t e)
    {
        auto const* element = sub.getElement(e);
        U64s result;
        for (unsigned k = 0; k < element->getNodeCount(); ++k)
            result.push_back(bulk[element->getNode(k)->getID()]);
        return result;
    };

    // Every domain node exactly once; the interior ones last, ascending.
    auto bulk_nodes = bulk;
    // Has to run before the sort, which would destroy the order being checked. Subtracting the
    // number of interior nodes from the end gives the start of the tail that they should fill.
    EXPECT_TRUE(std::equal(interior.begin(), interior.end(),
                           bulk_nodes.end() - static_cast<std::ptrdiff_t>(interior.size())));
    std::sort(bulk_nodes.begin(), bulk_nodes.end());
    EXPECT_EQ(bulk_nodes, allNodes(domain));
    expectNodesAtDomainPositions(sub, domain);

    // Faces in ascending order of their sorted corner lists.
    std::vector<U64s> keys;
    // Only the copy of each face's node list is sorted. The element keeps its own winding, while
    // the sorted list is what decides its place among the faces.
    for (std::size_t e = 0; e < hull; ++e)
    {
        auto key = domain_nodes_of(e);
        std::sort(key.begin(), key.end());
        keys.push_back(key);
    }
    // is_sorted accepts equal neighbours, so the next check is needed as well: together they show
    // that the keys rise strictly and that no face appears twice.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());

    auto const bulk_elements = bulkElementIds(sub);
    // Point p is tied to two things at once: the p-th interior node in ascending order, and the
    // first element in that node's list of connected elements.
    for (std::size_t p = 0; p < interior.size(); ++p)
    {
        ASSERT_EQ(domain_nodes_of(hull + p), U64s{interior[p]});
        auto const connected = domain.getConnectedElements(interior[p]);
        ASSERT_EQ(bulk_elements[hull + p], connected.front()->getID());
    }
}

// The block has 4 * 4 * 4 = 64 nodes, of which 56 are on the hull. The 54 faces and 8 points make
// the 62 elements of the summary line.
TEST(NodeSetSubMesh, SolidBlockGivesHullThenInteriorPointsInOrder)
{
    auto const domain = hexBlock(3, 3, 3);
    LogCapture log;
    auto const sub = createNodeSetSubMesh(*domain, "cube", allNodes(*domain));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getElementCount(), 54u + 8u);
    EXPECT_THAT(log.text(), HasSubstr("info: Sub-mesh 'cube': adding 8 interior node-set "
                                      "nodes as vertex elements (Dirichlet completeness).\n"));
    EXPECT_THAT(log.text(), HasSubstr("info: Sub-mesh 'cube': 64 nodes, 62 elements\n"));
    expectHullThenInteriorPoints(*domain, 3, 3, 3, *sub);
}

// Large enough that the connected elements, the interior nodes and their
// points are each built in parts side by side.
TEST(NodeSetSubMesh, LargeSolidBlockBuiltInPartsKeepsTheOrder)
{
    // The counts are 59^3 = 205,379 and 60^3 = 216,000. Making n smaller could take the work below
    // the size at which it is split, and the test would then repeat the small one without covering
    // the parallel path.
    int const n = 60; // 59^3 interior nodes, 60^3 elements: both over 200,000
    auto const domain = hexBlock(n, n, n);
    LogCapture log;
    auto const sub = createNodeSetSubMesh(*domain, "cube", allNodes(*domain));
    ASSERT_NE(sub, nullptr);
    expectHullThenInteriorPoints(*domain, n, n, n, *sub);
}

// The cells listed while a mesh of faces and points is built give the very
// file the writer makes from its elements.
TEST(NodeSetSubMesh, ListedCellsGiveTheFileOfTheElements)
{
    // The domains cover linear and quadratic faces, mixed element kinds, edges of a plane mesh and
    // a block large enough for the split build, as each may list its cells differently.
    std::vector<std::pair<std::string, std::unique_ptr<MeshLib::Mesh>>> domains;
    domains.emplace_back("hex 3x3x3", hexBlock(3, 3, 3));
    domains.emplace_back("quadratic hex 3x2x2", hexBlock(3, 2, 2, true));
    domains.emplace_back("mixed 4x3x2", mixedBlock(4, 3, 2));
    domains.emplace_back("quad patch 3x3", quadPatch(3, 3));
    domains.emplace_back("hex 60x60x60", hexBlock(60, 60, 60)); // built in parts
    testing_helpers::TempDir dir;
    for (auto const& [label, domain] : domains)
    {
        SCOPED_TRACE(label);
        LogCapture log;
        auto const all = allNodes(*domain);
        // The faces are collected and finished by hand here because the overload that also hands
        // out the cell list takes a ready NodeSetFaces.
        NodeSetFaces faces(*domain, all);
        faces.collect();
        faces.finish();
        // Filled by the call below. The shared pointer has to stay alive while the writer uses the
        // raw pointer taken from it.
        std::shared_ptr<MeshLib::VtuCells const> cells;
        auto const sub = createNodeSetSubMesh(*domain, "all", all, faces, &cells);
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(cells, nullptr);
        // The same mesh is written twice and only the cells argument differs, so a difference
        // between the files can come only from the listed cells.
        ASSERT_TRUE(MeshLib::writeVtuData(*sub, (dir / "built.vtu").string()));
        ASSERT_TRUE(MeshLib::writeVtuData(*sub, (dir / "listed.vtu").string(), cells.get()));
        EXPECT_EQ(testing_helpers::readFile(dir / "listed.vtu"),
                  testing_helpers::readFile(dir / "built.vtu"));
    }
}

// A hexahedron face needs its four corners in the set. None of these lists has them, so each valid
// entry becomes a point element instead, in list order and without removing repetitions.
TEST(NodeSetSubMesh, SetsTouchingNoFaceGiveVertexMeshes)
{
    auto const domain = hexBlock(2, 2, 2);
    struct Case
    {
        std::string name;
        U64s list;
        U64s expected_bulk_nodes;
    };
    // The 2 x 2 x 2 block has 27 nodes, so 26 is the last valid index and 27 the first one beyond
    // it.
    std::vector<Case> const cases = {
        {"corner", {0}, {0}},
        {"twice", {4, 4}, {4, 4}},         // a repeated node stays repeated
        {"line", {2, 1, 0}, {2, 1, 0}},    // an edge of nodes, list order kept
        {"invalid", {26, 27, 1000}, {26}}, // beyond the domain: ignored
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto const sub = createNodeSetSubMesh(*domain, c.name, c.list);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(bulkNodeIds(*sub), c.expected_bulk_nodes);
        EXPECT_EQ(cellTypes(*sub),
                  std::vector<CellType>(c.expected_bulk_nodes.size(), CellType::POINT1));
        // A point made from a bare node list is not assigned to a domain element, unlike the
        // interior points that accompany faces.
        EXPECT_FALSE(hasBulkElementIds(*sub));
        expectNodesAtDomainPositions(*sub, *domain);
        // The message counts the entries of the list as given. The "invalid" case reports 3 nodes
        // although a single one reaches the mesh.
        EXPECT_THAT(log.text(), HasSubstr("info: No boundary faces for sub-mesh '" + c.name +
                                          "' (" + std::to_string(c.list.size()) +
                                          " nodes). Creating vertex sub-mesh for Dirichlet BC.\n"));
        EXPECT_THAT(log.text(), Not(HasSubstr("elements\n"))); // no summary line
    }
}

// Two different ways to end without a mesh. An empty list stops at once with one warning, which
// the exact comparison proves. A list with only unknown indices first takes the vertex path,
// announces it, and fails there. The single hexahedron has nodes 0 to 7, so 8 is just out of
// range.
TEST(NodeSetSubMesh, NothingUsableGivesNoMeshWithWarning)
{
    auto const domain = hexBlock(1, 1, 1);
    {
        LogCapture log;
        EXPECT_EQ(createNodeSetSubMesh(*domain, "empty", {}), nullptr);
        EXPECT_EQ(log.text(), "warning: Empty node set for sub-mesh 'empty'\n");
    }
    {
        LogCapture log;
        EXPECT_EQ(createNodeSetSubMesh(*domain, "far", {8, 99}), nullptr);
        EXPECT_THAT(log.text(), HasSubstr("(2 nodes). Creating vertex sub-mesh"));
        EXPECT_THAT(log.text(), HasSubstr("warning: Vertex sub-mesh 'far' has no valid nodes\n"));
    }
}

TEST(NodeSetSubMesh, IndicesBeyondTheDomainDoNotDisturbFaces)
{
    auto const domain = hexBlock(2, 2, 2);
    U64s const face = {0, 1, 3, 4}; // bottom face of hexahedron 0
    // Node 4 is valid and comes again with the face, so this covers repetition as well as range.
    // On the face path the repetition must vanish, since the descriptions have to be equal; the
    // vertex path keeps it.
    U64s with_noise = {1000, 4, 27};
    with_noise.insert(with_noise.end(), face.begin(), face.end());
    auto const plain = createNodeSetSubMesh(*domain, "a", face);
    auto const noisy = createNodeSetSubMesh(*domain, "b", with_noise);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(noisy, nullptr);
    EXPECT_EQ(describe(*noisy), describe(*plain));
    EXPECT_EQ(noisy->getElementCount(), 1u);
}

// The set needs only the corner nodes of a face. The mid nodes are added from the element, so the
// sub-mesh can hold nodes that were never listed.
TEST(NodeSetSubMesh, QuadraticFacesCarryTheirMidNodes)
{
    {
        SCOPED_TRACE("HexRule20");
        auto const domain = hexBlock(1, 1, 1, true);
        auto const& hex = *domain->getElement(0);
        // Only the four corners of the bottom face are in the set.
        auto const sub = createNodeSetSubMesh(*domain, "q", {0, 1, 2, 3});
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(cellTypes(*sub), std::vector{CellType::QUAD8});
        // Corners 0, 3, 2, 1 are followed by the mid nodes of the edges between them in the same
        // turn: 11 lies between 0 and 3, 10 between 3 and 2, 9 between 2 and 1, 8 between 1 and 0.
        EXPECT_EQ(domainNodesOf(*sub, 0), domainNodesOfElement(hex, {0, 3, 2, 1, 11, 10, 9, 8}));
        EXPECT_EQ(sub->getNodeCount(), 8u);
        expectNodesAtDomainPositions(*sub, *domain);
    }
    {
        SCOPED_TRACE("TetRule10");
        // The corners sit two grid steps apart so that the mid nodes fall on whole positions, such
        // as (1, 0, 0) between (0, 0, 0) and (2, 0, 0).
        MeshBuilder b;
        std::vector<std::size_t> nodes;
        for (auto const& p : std::vector<std::array<int, 3>>{{0, 0, 0},
                                                             {2, 0, 0},
                                                             {0, 2, 0},
                                                             {0, 0, 2},
                                                             {1, 0, 0},
                                                             {1, 1, 0},
                                                             {0, 1, 0},
                                                             {0, 0, 1},
                                                             {1, 0, 1},
                                                             {0, 1, 1}})
            nodes.push_back(b.gridNode(p[0], p[1], p[2]));
        b.addElement(CellType::TET10, nodes);
        auto const domain = b.build();
        auto const sub = createNodeSetSubMesh(*domain, "t", {0, 2, 1}); // face 0
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(cellTypes(*sub), std::vector{CellType::TRI6});
        // The mid nodes follow the turn 0, 2, 1: node 6 is between 0 and 2, node 5 between 2 and
        // 1, node 4 between 1 and 0.
        EXPECT_EQ(domainNodesOf(*sub, 0), (U64s{0, 2, 1, 6, 5, 4}));
        EXPECT_EQ(bulkElementIds(*sub), U64s{0});
    }
    {
        SCOPED_TRACE("QuadRule8");
        auto const domain = quadPatch(2, 1, true);
        auto const& quad = *domain->getElement(1);
        auto const sub = createNodeSetSubMesh(*domain, "l", {1, 2}); // bottom edge of quad 1
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(cellTypes(*sub), std::vector{CellType::LINE3});
        // Local node 4 is the middle of the edge from 0 to 1 and comes after both ends.
        EXPECT_EQ(domainNodesOf(*sub, 0), domainNodesOfElement(quad, {0, 1, 4}));
        EXPECT_EQ(bulkElementIds(*sub), U64s{1});
    }
}

// In a plane domain the edges of the quadrilaterals take the part that faces have in a solid one,
// with the same rules for shared edges and interior nodes.
TEST(NodeSetSubMesh, PlaneMeshGivesEdges)
{
    auto const domain = quadPatch(2, 2);
    // bottom row: two edges of quads 0 and 1
    auto const sub = createNodeSetSubMesh(*domain, "bottom", {0, 1, 2});
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(cellTypes(*sub), (std::vector{CellType::LINE2, CellType::LINE2}));
    EXPECT_EQ(domainNodesOf(*sub, 0), (U64s{0, 1}));
    EXPECT_EQ(domainNodesOf(*sub, 1), (U64s{1, 2}));
    EXPECT_EQ(bulkElementIds(*sub), (U64s{0, 1}));
    EXPECT_EQ(bulkNodeIds(*sub), (U64s{0, 1, 2}));

    // The whole patch: 8 outer edges and the centre node as a point.
    auto const all = createNodeSetSubMesh(*domain, "all", allNodes(*domain));
    ASSERT_NE(all, nullptr);
    // Four quadrilaterals have 16 edges. The 4 inner ones are shared by two elements and
    // disappear, which leaves 16 - 8 = 8, so the centre node 4 is touched by no kept edge and
    // follows as element 8.
    std::vector<CellType> expected(8, CellType::LINE2);
    expected.push_back(CellType::POINT1);
    EXPECT_EQ(cellTypes(*all), expected);
    EXPECT_EQ(domainNodesOf(*all, 8), U64s{4});
}

// The counterpart of the dropped shared face: here neither hexahedron has all its nodes in the
// set, so the face is not interior to a region. Both elements offer it, one copy is kept, and the
// element with the lower index provides owner and node order.
TEST(NodeSetSubMesh, FaceBetweenTwoOutsideElementsIsKeptOnceWithTheFirst)
{
    auto const domain = hexBlock(2, 1, 1);
    U64s const shared = {1, 4, 7, 10}; // the plane x = 1
    auto const sub = createNodeSetSubMesh(*domain, "mid", shared);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(cellTypes(*sub), std::vector{CellType::QUAD4});
    EXPECT_EQ(bulkElementIds(*sub), U64s{0});
    auto const& first = *domain->getElement(0);
    auto const face = first.getFaceNodeIndices(2);
    EXPECT_EQ(domainNodesOf(*sub, 0),
              domainNodesOfElement(first, std::vector<unsigned>(face.begin(), face.end())));
}

// Owner and node order may come from different elements. The shared face is met first from
// hexahedron 0, but only hexahedron 1 lies completely in the set and so becomes its owner.
TEST(NodeSetSubMesh, FaceOnRegionBorderBelongsToTheRegionElement)
{
    auto const domain = hexBlock(2, 1, 1);
    // All nodes of the second hexahedron only.
    auto const sub = createNodeSetSubMesh(*domain, "right", blockNodes(2, 1, 1, 2, 0, 1, 0, 1));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(cellTypes(*sub), std::vector<CellType>(6, CellType::QUAD4));
    // Parentheses are needed: this is six times the value 1, while braces would make a list of the
    // two values 6 and 1.
    EXPECT_EQ(bulkElementIds(*sub), U64s(6, 1));
    // The shared face keeps the node order of the first hexahedron.
    auto const& first = *domain->getElement(0);
    auto const face = first.getFaceNodeIndices(2);
    U64s const first_order =
        domainNodesOfElement(first, std::vector<unsigned>(face.begin(), face.end()));
    bool found = false;
    for (std::size_t e = 0; e < sub->getElementCount(); ++e)
        found = found || domainNodesOf(*sub, e) == first_order;
    EXPECT_TRUE(found);
}

// Compares the result with nodeSetBoundaryRule for many random sets, once through the plain call
// and once with the faces collected by several threads. Each of the seven domains gets 1 + 6 * 4 =
// 25 sets.
TEST(NodeSetSubMesh, MatchesTheDocumentedRuleOnIrregularSets)
{
    std::vector<std::pair<std::string, std::unique_ptr<MeshLib::Mesh>>> domains;
    domains.emplace_back("hex 4x3x2", hexBlock(4, 3, 2));
    domains.emplace_back("mixed 4x3x2", mixedBlock(4, 3, 2));
    domains.emplace_back("mixed 6x5x4", mixedBlock(6, 5, 4));
    domains.emplace_back("quadratic hex 3x2x2", hexBlock(3, 2, 2, true));
    domains.emplace_back("quad8 patch 4x3", quadPatch(4, 3, true));
    // Degenerate hexahedra: one with a collapsed edge (a node held twice),
    // one collapsed to a prism shape (two faces with the same corners).
    auto collapsed = hexBlock(3, 3, 2);
    // Only this element is changed; its neighbours still refer to the former node 5. Faces that
    // used to match between them may no longer do so, which is the irregularity wanted here.
    collapsed->getElement(4)->setNode(5, collapsed->getElement(4)->getNode(4));
    auto* prism = collapsed->getElement(10);
    // Replacing 2 by 1 and 6 by 5 collapses two parallel edges, so the side with local corners 1,
    // 2, 6, 5 is left with just two distinct nodes.
    prism->setNode(2, prism->getNode(1));
    prism->setNode(6, prism->getNode(5));
    domains.emplace_back("degenerate hex 3x3x2", std::move(collapsed));
    {
        // Elements of lower dimension among the hexahedra: two shell
        // quadrilaterals on the bottom and a beam along one edge.
        MeshBuilder b;
        addGridCorners(b, 3, 2, 2);
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i)
                    addHex(b, i, j, k, false);
        // Cell corners are on even grid positions, so these two lie under the first and the second
        // cell of the bottom row. They share all four corners with a hexahedron face.
        b.addElement(CellType::QUAD4, {b.gridNode(0, 0, 0), b.gridNode(2, 0, 0),
                                       b.gridNode(2, 2, 0), b.gridNode(0, 2, 0)});
        b.addElement(CellType::QUAD4, {b.gridNode(2, 0, 0), b.gridNode(4, 0, 0),
                                       b.gridNode(4, 2, 0), b.gridNode(2, 2, 0)});
        b.addElement(CellType::LINE2, {b.gridNode(0, 0, 0), b.gridNode(0, 0, 2)});
        domains.emplace_back("hex 3x2x2 with shells and a beam", b.build());
    }

    // The fixed seed makes a failure repeatable. One generator serves all domains in turn, so
    // inserting a domain or changing the number of draws alters the sets of every later one.
    std::mt19937_64 random(20240611);
    for (auto const& [label, domain] : domains)
    {
        domain->buildConnectedElements(); // before threads read them
        std::uint64_t const n = domain->getNodeCount();
        std::vector<U64s> sets = {allNodes(*domain)};
        // Low shares mostly give loose points and few faces, while high shares give solid regions
        // with holes, where dropped faces and interior points occur.
        for (unsigned percent : {5u, 20u, 50u, 70u, 85u, 95u})
        {
            for (int repeat = 0; repeat < 4; ++repeat)
            {
                U64s set;
                for (std::uint64_t i = 0; i < n; ++i)
                    if (random() % 100 < percent)
                        set.push_back(i);
                // The order of the list is mixed because callers need not pass sorted nodes. The
                // two additions below come after it, so the repeated and the unknown index stand
                // at the end.
                std::shuffle(set.begin(), set.end(), random);
                if (!set.empty())
                    set.push_back(set.front()); // one repetition
                set.push_back(n + 3);           // one index beyond the domain
                sets.push_back(set);
            }
        }
        for (std::size_t s = 0; s < sets.size(); ++s)
        {
            SCOPED_TRACE(label + ", set " + std::to_string(s));
            LogCapture log; // keep the output quiet
            auto const expected = nodeSetBoundaryRule(*domain, sets[s]);
            auto const sub = createNodeSetSubMesh(*domain, "s", sets[s]);
            // No mesh is right exactly when the rule yields no value. Stopping here on a mismatch
            // also protects the dereference of expected below.
            ASSERT_EQ(sub != nullptr, expected.has_value());
            if (sub)
            {
                EXPECT_EQ(describe(*sub), *expected);
                expectNodesAtDomainPositions(*sub, *domain);
            }

            // The same collected in parts of five nodes by four threads.
            NodeSetFaces faces(*domain, sets[s], 5);
            std::vector<std::thread> helpers;
            helpers.reserve(3);
            for (int t = 0; t < 3; ++t)
                helpers.emplace_back([&faces] { faces.collect(); });
            // The calling thread is the fourth collector. All of them work on the same object, and
            // the outcome must not depend on which thread took which part.
            faces.collect();
            // finish may run only after every collect call has returned. The threads also hold a
            // reference to faces, so they have to end before it goes out of scope.
            for (auto& helper : helpers)
                helper.join();
            faces.finish();
            auto const in_parts = createNodeSetSubMesh(*domain, "s", sets[s], faces);
            ASSERT_EQ(in_parts != nullptr, expected.has_value());
            if (in_parts)
            {
                EXPECT_EQ(describe(*in_parts), *expected);
            }
        }
    }
}

// Face keys order as their node lists do, a prefix first, whatever the
// node numbers (0 included, and repeated as in degenerate elements).
TEST(FaceKey, OrdersLexicographicallyWithPrefixesFirst)
{
    using SubMesh::FaceKey;
    // Sets the size and the first entries only. The size must therefore take part in comparisons:
    // {0, 0} and {0, 0, 0} could not be told apart by entries if unused ones happen to be zero. A
    // list must fit into the nodes array.
    auto const key = [](std::vector<std::uint64_t> const& nodes)
    {
        FaceKey k;
        k.size = static_cast<std::uint8_t>(nodes.size());
        std::copy(nodes.begin(), nodes.end(), k.nodes.begin());
        return k;
    };
    std::vector<std::vector<std::uint64_t>> const lists = {
        {0, 0},       {0, 0, 0},    {0, 0, 0, 0}, {0, 0, 3},    {0, 3},    {0, 3, 3},
        {0, 3, 4},    {0, 3, 4, 9}, {1, 2},       {1, 2, 2},    {1, 2, 5}, {1, 5},
        {2, 3, 4, 5}, {2, 3, 5},    {7, 8},       {7, 8, 9, 9}, {9, 9, 9}};
    // Runs over all 17 * 17 = 289 ordered pairs, so each pair is compared in both directions and
    // each key with itself. The comparison of std::vector is the reference: it is lexicographic
    // and puts a prefix first, as in {0, 3} before {0, 3, 3} before {0, 3, 4}.
    for (auto const& a : lists)
    {
        for (auto const& b : lists)
        {
            SCOPED_TRACE(testing::PrintToString(a) + " vs " + testing::PrintToString(b));
            EXPECT_EQ(key(a) < key(b), a < b);
            EXPECT_EQ(key(a) == key(b), a == b);
        }
    }
}
