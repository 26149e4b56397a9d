/*
 * Checks the mesh element kinds against a table of expected counts, codes and volumes, and against
 * their own geometry. The parameterized tests run once for each table row on a reference element,
 * whose owner holds both the element and its nodes. The later tests pin single cases: finding a
 * face from its nodes, point containment, volumes of distorted shapes, validation flags, bad
 * indices and cloning. Elements refer to nodes by pointer, so the nodes have to stay alive as long
 * as the element is used.
 */
#include "LogCapture.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshTestHelpers.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using MeshLib::CellType;
using MeshLib::Element;
using MeshLib::MeshElemType;
using MeshLib::Node;
using ::testing::ElementsAreArray;
using testing_helpers::LogCapture;
using testing_helpers::makeReferenceElement;

namespace
{
// Expected properties of one cell type. base counts the corners, so nodes > base marks a kind with
// mid-side nodes. faces is 0 for a 2D kind although its edges act as faces; boundaries counts
// those edges instead, as in TRI6 with 0 faces and 3 boundaries.
struct KindRow
{
    CellType type;
    unsigned dim, nodes, base, edges, faces, boundaries, neighbors;
    MeshElemType geometry;
    // INVALID for the point, which has no edges, so the value is never compared there.
    CellType edge_kind;
    std::vector<CellType> face_kinds; // per face (3D) or per edge (2D)
    // The content in the kind's own dimension: length for lines, area for 2D kinds and 0 for the
    // point.
    double volume;                    // of the reference element
};

// GoogleTest finds this function through the namespace of KindRow and uses it to name the row of a
// failing test. It has to stay in the same namespace as the struct, or the row would be printed in
// a generic form.
void PrintTo(KindRow const& r, std::ostream* os)
{
    *os << "cell type " << static_cast<unsigned>(r.type);
}

using CT = CellType;
using GT = MeshElemType;
// The order of face_kinds is the face numbering that the tests rely on: a prism has its triangles
// at 0 and 4 with the quadrilaterals between them, and a pyramid has its quadrilateral base last,
// at 4. Linear and quadratic kinds of one shape differ in nodes, edge_kind and face_kinds, and
// share the other counts and the volume.
std::vector<KindRow> const kinds = {
    {CT::POINT1, 0, 1, 1, 0, 0, 0, 2, GT::POINT, CT::INVALID, {}, 0.0},
    {CT::LINE2, 1, 2, 2, 1, 0, 0, 2, GT::LINE, CT::LINE2, {}, 1.0},
    {CT::LINE3, 1, 3, 2, 1, 0, 0, 2, GT::LINE, CT::LINE3, {}, 1.0},
    {CT::TRI3,
     2,
     3,
     3,
     3,
     0,
     3,
     3,
     GT::TRIANGLE,
     CT::LINE2,
     {CT::LINE2, CT::LINE2, CT::LINE2},
     0.5},
    {CT::TRI6,
     2,
     6,
     3,
     3,
     0,
     3,
     3,
     GT::TRIANGLE,
     CT::LINE3,
     {CT::LINE3, CT::LINE3, CT::LINE3},
     0.5},
    {CT::QUAD4,
     2,
     4,
     4,
     4,
     0,
     4,
     4,
     GT::QUAD,
     CT::LINE2,
     {CT::LINE2, CT::LINE2, CT::LINE2, CT::LINE2},
     1.0},
    {CT::QUAD8,
     2,
     8,
     4,
     4,
     0,
     4,
     4,
     GT::QUAD,
     CT::LINE3,
     {CT::LINE3, CT::LINE3, CT::LINE3, CT::LINE3},
     1.0},
    {CT::TET4,
     3,
     4,
     4,
     6,
     4,
     4,
     4,
     GT::TETRAHEDRON,
     CT::LINE2,
     {CT::TRI3, CT::TRI3, CT::TRI3, CT::TRI3},
     1.0 / 6},
    {CT::TET10,
     3,
     10,
     4,
     6,
     4,
     4,
     4,
     GT::TETRAHEDRON,
     CT::LINE3,
     {CT::TRI6, CT::TRI6, CT::TRI6, CT::TRI6},
     1.0 / 6},
    {CT::HEX8, 3, 8, 8, 12, 6, 6, 6, GT::HEXAHEDRON, CT::LINE2, std::vector<CT>(6, CT::QUAD4), 1.0},
    {CT::HEX20, 3, 20, 8, 12, 6, 6, 6, GT::HEXAHEDRON, CT::LINE3, std::vector<CT>(6, CT::QUAD8),
     1.0},
    {CT::PRISM6,
     3,
     6,
     6,
     9,
     5,
     5,
     5,
     GT::PRISM,
     CT::LINE2,
     {CT::TRI3, CT::QUAD4, CT::QUAD4, CT::QUAD4, CT::TRI3},
     0.5},
    {CT::PRISM15,
     3,
     15,
     6,
     9,
     5,
     5,
     5,
     GT::PRISM,
     CT::LINE3,
     {CT::TRI6, CT::QUAD8, CT::QUAD8, CT::QUAD8, CT::TRI6},
     0.5},
    {CT::PYRAMID5,
     3,
     5,
     5,
     8,
     5,
     5,
     5,
     GT::PYRAMID,
     CT::LINE2,
     {CT::TRI3, CT::TRI3, CT::TRI3, CT::TRI3, CT::QUAD4},
     1.0 / 3},
    {CT::PYRAMID13,
     3,
     13,
     5,
     8,
     5,
     5,
     5,
     GT::PYRAMID,
     CT::LINE3,
     {CT::TRI6, CT::TRI6, CT::TRI6, CT::TRI6, CT::QUAD8},
     1.0 / 3},
};

// Compares each coordinate with the mean of the two ends. The tolerance is absolute, which suits
// reference elements of about unit size but not large coordinates.
bool isMidpoint(Node const& m, Node const& a, Node const& b)
{
    for (int k = 0; k < 3; ++k)
    {
        if (std::abs(m[k] - 0.5 * (a[k] + b[k])) > 1e-12)
        {
            return false;
        }
    }
    return true;
}

// Holds no state of its own; each test builds a new reference element from its row, so a test that
// changes an element cannot affect another.
class ElementKind : public ::testing::TestWithParam<KindRow>
{
};

TEST_P(ElementKind, CountsAndCodesFollowTheRule)
{
    auto const& r = GetParam();
    auto const owned = makeReferenceElement(r.type);
    Element const& e = *owned.element;
    EXPECT_EQ(e.getCellType(), r.type);
    EXPECT_EQ(e.getDimension(), r.dim);
    EXPECT_EQ(e.getNodeCount(), r.nodes);
    EXPECT_EQ(e.getBaseNodeCount(), r.base);
    EXPECT_EQ(e.getEdgeCount(), r.edges);
    EXPECT_EQ(e.getFaceCount(), r.faces);
    EXPECT_EQ(e.getBoundaryCount(), r.boundaries);
    EXPECT_EQ(e.getNeighborCount(), r.neighbors);
    EXPECT_EQ(e.getGeometryType(), r.geometry);
    // Fresh element: every neighbour slot is empty.
    EXPECT_EQ(e.isBoundaryElement(), r.neighbors > 0);
    for (unsigned i = 0; i < r.neighbors; ++i)
    {
        EXPECT_EQ(e.getNeighbor(i), nullptr);
    }
}

// Every edge's mid-side node sits at the midpoint of its two ends, so the
// edge table names the right mid-side node; every face's consecutive corners
// form edges, and its mid-side nodes are those of the edges between them.
TEST_P(ElementKind, EdgeAndFaceTablesAgreeWithTheGeometry)
{
    auto const& r = GetParam();
    auto const owned = makeReferenceElement(r.type);
    Element const& e = *owned.element;
    // TET10 has 10 nodes and 4 corners, so it counts as quadratic; POINT1 has 1 of each and does
    // not.
    bool const quadratic = r.nodes > r.base;

    // Edges are stored as (smaller, larger) corner pairs, so 0-3 and 3-0 count as the same edge.
    // An edge listed twice in either direction would leave the set smaller than the expected
    // count.
    std::set<std::pair<unsigned, unsigned>> edges;
    for (unsigned i = 0; i < e.getEdgeCount(); ++i)
    {
        auto const idx = e.getEdgeNodeIndices(i);
        // Has to be an assertion that ends the test, because the next lines read idx[0] and
        // idx[1].
        ASSERT_EQ(idx.size(), quadratic ? 3u : 2u) << "edge " << i;
        EXPECT_LT(idx[0], r.base);
        EXPECT_LT(idx[1], r.base);
        EXPECT_TRUE(e.isEdge(idx[0], idx[1]));
        EXPECT_TRUE(e.isEdge(idx[1], idx[0]));
        edges.insert(std::minmax(idx[0], idx[1]));
        if (quadratic)
        {
            // An edge lists its two ends first and the mid-side node third.
            EXPECT_TRUE(
                isMidpoint(*e.getEdgeNode(i, 2), *e.getEdgeNode(i, 0), *e.getEdgeNode(i, 1)))
                << "edge " << i;
        }
    }
    EXPECT_EQ(edges.size(), r.edges) << "edges are distinct";

    // A 2D element uses its edges as faces, while points and lines have none. face_kinds must have
    // one entry for each of these.
    unsigned const n_faces = r.dim == 3 ? r.faces : (r.dim == 2 ? r.edges : 0);
    ASSERT_EQ(r.face_kinds.size(), n_faces);
    for (unsigned f = 0; f < n_faces; ++f)
    {
        auto const idx = e.getFaceNodeIndices(f);
        unsigned const corners = e.getFaceBaseNodeCount(f);
        ASSERT_EQ(idx.size(), e.getFaceNodeCount(f));
        // A quadratic 3D face has one mid-side node for each corner: 6 for a triangle, 8 for a
        // quadrilateral. The face of a 2D element is a line with 2 corners and a single mid-side
        // node, so one is subtracted: 2 * 2 - 1 = 3.
        ASSERT_EQ(idx.size(), quadratic ? 2 * corners - (r.dim == 2) : corners);
        if (r.dim == 2)
        {
            continue; // the "faces" are the edges checked above
        }
        for (unsigned k = 0; k < corners; ++k)
        {
            unsigned const a = idx[k];
            // The remainder closes the ring. On a quadrilateral k = 3 pairs the last corner with
            // idx[0].
            unsigned const b = idx[(k + 1) % corners];
            EXPECT_TRUE(e.isEdge(a, b)) << "face " << f << " corners " << a << " " << b;
            if (quadratic)
            {
                // Mid-side nodes follow the corners in the same cyclic order, so the one between
                // corners k and k + 1 is at corners + k. For a QUAD8 face the side from the last
                // corner back to the first has its node at idx[7].
                EXPECT_TRUE(isMidpoint(*e.getNode(idx[corners + k]), *e.getNode(a), *e.getNode(b)))
                    << "face " << f << " mid node " << k;
            }
        }
    }
    // Non-edges: a corner with itself.
    EXPECT_FALSE(e.isEdge(0, 0));
}

// The table looked up by cell type alone (no element at hand) is the
// element's own, and ends where the element's faces (2D: edges) end.
TEST_P(ElementKind, FaceTableByCellTypeIsTheElementsOwn)
{
    auto const& r = GetParam();
    auto const owned = makeReferenceElement(r.type);
    Element const& e = *owned.element;
    unsigned const n_faces = r.dim == 3 ? r.faces : (r.dim == 2 ? r.edges : 0);
    for (unsigned f = 0; f < n_faces; ++f)
    {
        auto const by_type = MeshLib::faceNodeIndices(r.type, f);
        auto const own = e.getFaceNodeIndices(f);
        EXPECT_EQ(std::vector<unsigned>(by_type.begin(), by_type.end()),
                  std::vector<unsigned>(own.begin(), own.end()))
            << "face " << f;
    }
    // The first index past the end, the one after it, a distant one and the largest unsigned
    // value. For points and lines n_faces is 0, so even index 0 has to give an empty table.
    for (unsigned const beyond : {n_faces, n_faces + 1, 99u, ~0u})
    {
        EXPECT_TRUE(MeshLib::faceNodeIndices(r.type, beyond).empty()) << beyond;
    }
}

TEST_P(ElementKind, EdgesAndFacesAreNewElementsOfTheRightKind)
{
    auto const& r = GetParam();
    auto const owned = makeReferenceElement(r.type);
    Element const& e = *owned.element;
    for (unsigned i = 0; i < e.getEdgeCount(); ++i)
    {
        auto const edge = e.getEdge(i);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->getCellType(), r.edge_kind);
        auto const idx = e.getEdgeNodeIndices(i);
        for (unsigned k = 0; k < edge->getNodeCount(); ++k)
        {
            // Pointers are compared, not coordinates: an edge refers to the very nodes of its
            // parent, in the order of the edge table.
            EXPECT_EQ(edge->getNode(k), e.getNode(idx[k]));
        }
    }
    // face_kinds is empty for points and lines, so they skip this loop. For a 2D element getFace
    // and getBoundary give its edges.
    for (unsigned f = 0; f < r.face_kinds.size(); ++f)
    {
        auto const face = e.getFace(f);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->getCellType(), r.face_kinds[f]) << "face " << f;
        EXPECT_EQ(e.getFaceCellType(f), r.face_kinds[f]) << "face " << f;
        auto const idx = e.getFaceNodeIndices(f);
        ASSERT_EQ(face->getNodeCount(), idx.size());
        for (unsigned k = 0; k < idx.size(); ++k)
        {
            EXPECT_EQ(face->getNode(k), e.getNode(idx[k]));
        }
        auto const boundary = e.getBoundary(f);
        EXPECT_EQ(boundary->getCellType(), r.face_kinds[f]);
        // identifyFace finds each face from its first corners.
        Node const* corners[3] = {e.getNode(idx[0]), e.getNode(idx[1]),
                                  r.dim == 3 ? e.getNode(idx[2]) : nullptr};
        // The array is passed without a length. In 2D two nodes settle the face, and the third
        // pointer is null because an edge of a linear kind has no idx[2] to read.
        EXPECT_EQ(e.identifyFace(corners), f);
    }
    if (r.dim < 2)
    {
        EXPECT_EQ(e.getFace(0), nullptr);
    }
}

TEST_P(ElementKind, ReferenceElementHasItsVolumeAndMirrorImageFailsTheOrder)
{
    auto const& r = GetParam();
    auto const owned = makeReferenceElement(r.type);
    // The tolerance leaves room for rounding in values such as 1.0 / 6, which have no exact binary
    // form.
    EXPECT_NEAR(owned.element->computeVolume(), r.volume, 1e-14);
    EXPECT_NEAR(owned.element->getContent(), r.volume, 1e-14);
    EXPECT_TRUE(owned.element->checkNodeOrder());
    if (r.type == CT::POINT1)
    {
        EXPECT_EQ(owned.element->validate().to_ulong(), 1u); // zero volume
        return;
    }
    // validate returns a set of flags, here compared as one number, so 0 means that no flag is
    // set. In these tests bit 0 stands for zero content, bit 1 for a non-planar shape, bit 2 for a
    // non-convex one and bit 3 for a wrong node order.
    EXPECT_EQ(owned.element->validate().to_ulong(), 0u);
    if (r.dim < 2)
    {
        return;
    }
    // Mirroring keeps the content positive and equal, so computeVolume cannot reveal the reversed
    // order. The separate order check has to, and the value 8 means that bit 3 is set and no
    // other. Points and lines have returned before this step.
    auto const mirrored = makeReferenceElement(r.type, true);
    EXPECT_NEAR(mirrored.element->computeVolume(), r.volume, 1e-14);
    EXPECT_FALSE(mirrored.element->checkNodeOrder());
    EXPECT_EQ(mirrored.element->validate().to_ulong(), 8u);
}

TEST_P(ElementKind, ContainsItsCentroidButNotAFarPoint)
{
    auto const& r = GetParam();
    auto const owned = makeReferenceElement(r.type);
    Element const& e = *owned.element;
    std::array<double, 3> c{0, 0, 0};
    for (unsigned i = 0; i < r.base; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Averages the corners alone, leaving out mid-side nodes. For a point the result is
            // its own node, and for a line the middle.
            c[k] += (*e.getNode(i))[k] / r.base;
        }
    }
    EXPECT_TRUE(e.containsPoint(MathLib::Point3d(c), 1e-10));
    EXPECT_FALSE(e.containsPoint(MathLib::Point3d({5, 5, 5}), 1e-10));
}

// Runs the six parameterized tests for each of the 15 rows, 90 tests in all. A row added to the
// table is picked up here without further change.
INSTANTIATE_TEST_SUITE_P(AllRules, ElementKind, ::testing::ValuesIn(kinds));

// Translates the nodes of an edge or face back to local indices of its parent, keeping their
// order. A node that is not found in the parent adds nothing, so the list comes out short and the
// comparison fails.
std::vector<unsigned> nodeIndices(Element const& face, Element const& e)
{
    std::vector<unsigned> out;
    for (unsigned k = 0; k < face.getNodeCount(); ++k)
    {
        for (unsigned i = 0; i < e.getNodeCount(); ++i)
        {
            if (face.getNode(k) == e.getNode(i))
            {
                out.push_back(i);
            }
        }
    }
    return out;
}
} // namespace

TEST(Element, CellTypesWithoutAKindHaveNoFaceTable)
{
    for (CellType const type :
         {CT::INVALID, CT::QUAD9, CT::HEX27, CT::PRISM18, static_cast<CellType>(77)})
    {
        // Face 0 is the lowest index there is, so an empty result must come from the cell type and
        // not from the index. The cast value checks that a number with no matching kind is handled
        // too.
        EXPECT_TRUE(MeshLib::faceNodeIndices(type, 0).empty()) << static_cast<unsigned>(type);
    }
}

TEST(Element, QuadraticPrismFacesMixTrianglesAndQuadrilaterals)
{
    auto const owned = makeReferenceElement(CT::PRISM15);
    // Face 4 is the upper triangle: corners 3, 4, 5, followed by the mid-side nodes 9, 10, 11 of
    // its three sides.
    auto const top = owned.element->getFace(4);
    EXPECT_EQ(top->getCellType(), CT::TRI6);
    EXPECT_THAT(nodeIndices(*top, *owned.element), ElementsAreArray({3u, 4u, 5u, 9u, 10u, 11u}));
    // Face 1 goes round the corners 0, 1, 4, 3. Its mid-side nodes follow in step: 6 between 0 and
    // 1, 13 between 1 and 4, 9 between 4 and 3, and 12 between 3 and 0.
    auto const side = owned.element->getFace(1);
    EXPECT_EQ(side->getCellType(), CT::QUAD8);
    EXPECT_THAT(nodeIndices(*side, *owned.element),
                ElementsAreArray({0u, 1u, 4u, 3u, 6u, 13u, 9u, 12u}));
}

TEST(Element, PyramidEdgeThreeRunsFromCornerZeroToThree)
{
    auto const linear = makeReferenceElement(CT::PYRAMID5);
    EXPECT_THAT(nodeIndices(*linear.element->getEdge(3), *linear.element),
                ElementsAreArray({0u, 3u}));
    // The quadratic kind lists the same edge from 3 to 0, with mid-side node 8 last. The general
    // edge test accepts both directions, so the direction is pinned here.
    auto const quadratic = makeReferenceElement(CT::PYRAMID13);
    EXPECT_THAT(nodeIndices(*quadratic.element->getEdge(3), *quadratic.element),
                ElementsAreArray({3u, 0u, 8u}));
}

TEST(Element, QuadFaceIsItsEdge)
{
    auto const owned = makeReferenceElement(CT::QUAD4);
    auto const face = owned.element->getFace(0);
    // For a 2D element getFace(0) returns edge 0 as a line element, not the quadrilateral itself.
    EXPECT_EQ(face->getCellType(), CT::LINE2);
    EXPECT_THAT(nodeIndices(*face, *owned.element), ElementsAreArray({0u, 1u}));
}

TEST(Element, IdentifyFaceNeedsThreeNodesOfOneFace)
{
    auto const owned = makeReferenceElement(CT::HEX8);
    auto const& e = *owned.element;
    Node const* const n015[3] = {e.getNode(0), e.getNode(1), e.getNode(5)};
    Node const* const n012[3] = {e.getNode(0), e.getNode(1), e.getNode(2)};
    // Nodes 0 and 6 are opposite corners of the cube, so no face holds both. This triple and the
    // next one therefore reach at most two matches on a face.
    Node const* const n016[3] = {e.getNode(0), e.getNode(1), e.getNode(6)};
    Node const* const n026[3] = {e.getNode(0), e.getNode(2), e.getNode(6)};
    EXPECT_EQ(e.identifyFace(n015), 1u);
    EXPECT_EQ(e.identifyFace(n012), 0u);
    EXPECT_EQ(e.identifyFace(n016), Element::no_face);
    EXPECT_EQ(e.identifyFace(n026), Element::no_face);

    auto const line = makeReferenceElement(CT::LINE2);
    // An end node alone identifies the boundary of a line, and the result is the local index of
    // that end.
    Node const* const end[1] = {line.element->getNode(1)};
    EXPECT_EQ(line.element->identifyFace(end), 1u);
}

// Every (table entry, given node) pair that names the same node counts,
// mid-edge entries included; the first row with exactly 3 (3D) or 2 (2D)
// matches is the answer.
TEST(Element, IdentifyFaceCountsEveryMatchIncludingMidEdgeNodes)
{
    struct Case
    {
        CellType type;
        std::vector<unsigned> given; // local node indices
        unsigned expected;
    };
    // In {0, 0, 1} on the cube, node 0 counts twice and node 1 once, which makes three matches on
    // face 0. In {5, 5} on TRI6, the mid-side node of edge 2 gives both matches needed in 2D.
    // Where several faces qualify, the lowest wins: node 1 of a triangle is in edges 0 and 1, and
    // {1, 1} gives 0.
    std::vector<Case> const cases = {
        {CT::HEX8, {0, 0, 1}, 0}, // node 0 matches twice
        {CT::HEX20, {0, 1, 8}, 0},
        {CT::HEX20, {1, 5, 17}, 1}, // two corners and a mid-edge node
        {CT::HEX20, {8, 9, 10}, 0}, // mid-edge nodes only
        {CT::TET10, {4, 5, 6}, 0},
        {CT::PRISM15, {3, 9, 10}, 4}, // rows end in 99 fillers
        {CT::PYRAMID13, {4, 9, 10}, 0},
        {CT::PYRAMID5, {0, 3, 2}, 4},
        {CT::PYRAMID5, {0, 2, 4}, Element::no_face},
        {CT::QUAD8, {1, 5}, 1},
        {CT::TRI6, {5, 5}, 2},
        {CT::TRI3, {2, 0}, 2},
        {CT::TRI3, {1, 1}, 0}, // node 1 twice: two matches in edge 0
        {CT::QUAD4, {0, 2}, Element::no_face},
        {CT::LINE3, {0}, 0},
        {CT::LINE3, {2}, Element::no_face},
        {CT::POINT1, {0}, 0},
    };
    for (auto const& c : cases)
    {
        auto const owned = makeReferenceElement(c.type);
        std::vector<Node const*> given;
        for (unsigned const i : c.given)
        {
            given.push_back(owned.element->getNode(i));
        }
        // Only a pointer is passed, so each case has to list as many nodes as the kind needs:
        // three in 3D, two in 2D, one for a line or point. A shorter list would be read past its
        // end.
        EXPECT_EQ(owned.element->identifyFace(given.data()), c.expected)
            << "cell type " << static_cast<unsigned>(c.type) << " first node " << c.given[0];
    }
    auto const point = makeReferenceElement(CT::POINT1);
    // A Node object of its own, not the one the element holds, so it must not be taken for the
    // point's node.
    Node other(0, 0, 0);
    Node const* const elsewhere[1] = {&other};
    EXPECT_EQ(point.element->identifyFace(elsewhere), Element::no_face);
}

TEST(Element, ContainsPointTolerances)
{
    struct Case
    {
        CellType type;
        std::array<double, 3> p;
        double eps;
        bool inside;
    };
    // The meaning of eps depends on the kind. A point 0.1 away has squared distance 0.01, which
    // lies between the limits 0.009 and 0.011. For the triangle 2^-23 is about 1.2e-7, so an
    // overshoot of 1e-8 passes and one of 1e-6 fails whatever eps is; a height of 0.5 gives 0.25,
    // which equals eps and still passes.
    std::vector<Case> const cases = {
        // Point: eps bounds the squared distance.
        {CT::POINT1, {0.1, 0, 0}, 0.011, true},
        {CT::POINT1, {0.1, 0, 0}, 0.009, false},
        // Triangle: barycentric slack 2^-23, eps bounds the squared distance
        // from the plane (inclusive).
        {CT::TRI3, {-1e-8, 0.5, 0}, 1e-10, true},
        {CT::TRI3, {-1e-6, 0.5, 0}, 1e-10, false},
        {CT::TRI3, {0.5, 0.5 + 1e-8, 0}, 1e-10, true},
        {CT::TRI3, {0.5, 0.5 + 1e-6, 0}, 1e-10, false},
        {CT::TRI3, {0.2, 0.2, 0.5}, 0.25, true},
        {CT::TRI3, {0.2, 0.2, 0.5}, 0.2499, false},
        // Tetrahedron: a sub-determinant of the wrong sign fails only when
        // its size reaches eps (here it is -1e-3).
        {CT::TET4, {-1e-3, 0.2, 0.2}, 2e-3, true},
        {CT::TET4, {-1e-3, 0.2, 0.2}, 5e-4, false},
        // Quadrilateral: either triangle (0, 1, 2) or (0, 2, 3).
        {CT::QUAD4, {0.9, 0.1, 0}, 1e-10, true},
        {CT::QUAD4, {0.1, 0.9, 0}, 1e-10, true},
        // Pyramid: tetrahedra (0, 1, 2, 4) and (0, 2, 3, 4).
        {CT::PYRAMID5, {0.2, 0.6, 0.1}, 1e-10, true},
    };
    for (auto const& c : cases)
    {
        auto const owned = makeReferenceElement(c.type);
        EXPECT_EQ(owned.element->containsPoint(MathLib::Point3d(c.p), c.eps), c.inside)
            << "cell type " << static_cast<unsigned>(c.type) << " at " << c.p[0] << " " << c.p[1]
            << " " << c.p[2] << " eps " << c.eps;
    }

    // A flat tetrahedron contains nothing, not even its own corner.
    Node a(0, 0, 0);
    Node b(1, 0, 0);
    Node c(0, 1, 0);
    Node d(1, 1, 0);
    // All four corners have z = 0, so the volume is zero. Every sub-determinant at the corner is
    // zero as well and would pass the size rule with eps 1.0; the flat shape has to be rejected
    // for itself.
    MeshLib::Tet const flat({&a, &b, &c, &d});
    EXPECT_FALSE(flat.containsPoint(a, 1.0));
}

// Distorted elements, where different splittings give different results:
// the content is the sum over the listed tetrahedra (triangles).
TEST(Element, VolumesOfDistortedElementsFollowTheirSplitting)
{
    // Volume from the corner coordinates, as a sixth of the absolute triple product of three edge
    // vectors. It does not use the element classes, so it serves as an independent reference, and
    // the absolute value makes the corner order within a tetrahedron irrelevant.
    auto tet = [](std::vector<std::array<double, 3>> const& x, unsigned i, unsigned j, unsigned k,
                  unsigned l)
    {
        MathLib::Point3d const a(x[i]);
        MathLib::Point3d const b(x[j]);
        MathLib::Point3d const c(x[k]);
        MathLib::Point3d const d(x[l]);
        auto const u = b - a;
        auto const v = c - a;
        auto const w = d - a;
        return std::abs(u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                        u[2] * (v[0] * w[1] - v[1] * w[0])) /
               6;
    };
    struct Case
    {
        CellType type;
        std::vector<std::array<double, 3>> x;
        std::vector<std::array<unsigned, 4>> tets;
    };
    // On warped faces the choice of diagonal changes the sum. The pyramid's base is split along
    // 0-2, giving 0.125 + 0.125 = 0.25; a split along 1-3 would give 1/6 + 1/6 = 1/3. A change of
    // the splitting would therefore show up here, though not on the reference shapes.
    std::vector<Case> const cases = {
        {CT::HEX8,
         {{0, 0, 0},
          {1, 0, 0},
          {1.2, 1, 0.3},
          {0, 1, 0},
          {0, 0, 1},
          {1, 0, 1.4},
          {1, 1, 1},
          {0.2, 1, 1}},
         {{4, 7, 5, 0}, {5, 3, 1, 0}, {5, 7, 3, 0}, {5, 7, 6, 2}, {1, 3, 5, 2}, {3, 7, 5, 2}}},
        {CT::PRISM6,
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5, 0, 1.2}, {0, 1, 0.6}},
         {{0, 1, 2, 3}, {1, 4, 2, 3}, {2, 4, 5, 3}}},
        {CT::PYRAMID5,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}, {0.5, 0.5, 1}},
         {{0, 1, 2, 4}, {2, 3, 0, 4}}},
    };
    for (auto const& c : cases)
    {
        // Owns the nodes while ptrs holds the plain pointers that createElement takes. It is
        // declared before the element, so it is destroyed after it.
        std::vector<std::unique_ptr<Node>> nodes;
        std::vector<Node*> ptrs;
        for (auto const& x : c.x)
        {
            nodes.push_back(std::make_unique<Node>(x));
            ptrs.push_back(nodes.back().get());
        }
        std::unique_ptr<Element> const e(MeshLib::createElement(c.type, ptrs.data()));
        double expected = 0;
        for (auto const& t : c.tets)
        {
            expected += tet(c.x, t[0], t[1], t[2], t[3]);
        }
        EXPECT_DOUBLE_EQ(e->computeVolume(), expected)
            << "cell type " << static_cast<unsigned>(c.type);
    }

    // Non-planar quadrilateral: triangles (0, 1, 2) and (2, 3, 0).
    Node a(0, 0, 0);
    Node b(1, 0, 0);
    Node c(1, 1, 0);
    Node lifted(0, 1, 1);
    // The first triangle has area 0.5. The second has edge vectors (-1, 0, 1) and (-1, -1, 0) from
    // corner 2, whose cross product has length sqrt(3), so its area is sqrt(3) / 2. The other
    // diagonal would give sqrt(2) in total.
    EXPECT_DOUBLE_EQ(MeshLib::Quad({&a, &b, &c, &lifted}).computeVolume(),
                     0.5 + std::sqrt(3.0) / 2);
}

TEST(Element, OutOfRangeEdgesAndFacesAreReportedAndNull)
{
    struct Case
    {
        CellType type;
        bool face;
        unsigned index;
        std::string message;
    };
    // A 3D kind names getFace and the index. A 2D kind reports through getEdge even when getFace
    // was called, as the TRI6 row shows, and without the index. The missing edge of a point and
    // the missing face of a line give null with no message.
    std::vector<Case> const cases = {
        {CT::HEX8, true, 6,
         "error: Error in MeshLib::Element::getFace() - Index 6 does not exist.\n"},
        {CT::PRISM6, true, 5,
         "error: Error in MeshLib::Element::getFace() - Index 5 does not exist.\n"},
        {CT::TET4, true, 4,
         "error: Error in MeshLib::Element::getFace() - Index 4 does not exist.\n"},
        {CT::TRI3, false, 3,
         "error: Error in MeshLib::Element::getEdge() - Index does not exist.\n"},
        {CT::TRI6, true, 3,
         "error: Error in MeshLib::Element::getEdge() - Index does not exist.\n"},
        {CT::POINT1, false, 0, ""},
        {CT::LINE2, true, 0, ""},
    };
    for (auto const& c : cases)
    {
        auto const owned = makeReferenceElement(c.type);
        // Created anew for each case and before the call, so the text compared belongs to that one
        // call.
        LogCapture log;
        auto const result =
            c.face ? owned.element->getFace(c.index) : owned.element->getEdge(c.index);
        EXPECT_EQ(result, nullptr) << c.message;
        EXPECT_EQ(log.text(), c.message);
    }
}

TEST(Element, BoundaryOfLineOrPointIsFatal)
{
    for (auto const type : {CT::LINE2, CT::LINE3, CT::POINT1})
    {
        auto const owned = makeReferenceElement(type);
        // getFace gives null for these kinds, but getBoundary ends in a fatal error, so a caller
        // has to check the dimension first. The cast discards the result, which is never reached.
        testing_helpers::expectFatal([&] { (void)owned.element->getBoundary(0); },
                                     "TemplateElement::getBoundary for boundary 0 failed.");
    }
}

TEST(Element, InvertedCubeFailsNodeOrder)
{
    // Nodes 0-3 exchanged with 4-7: the cube is turned inside out.
    auto const owned = makeReferenceElement(CT::HEX8);
    std::array<Node*, 8> swapped{};
    for (unsigned i = 0; i < 8; ++i)
    {
        swapped[i] = owned.nodes[(i + 4) % 8].get();
    }
    // A second element over the nodes that owned still holds. Its content stays 1.0, so the
    // reversal shows in the order check and in flag 3 alone.
    MeshLib::Hex const hex(swapped);
    EXPECT_DOUBLE_EQ(hex.computeVolume(), 1.0);
    EXPECT_FALSE(hex.checkNodeOrder());
    EXPECT_TRUE(hex.validate()[3]);
}

TEST(Element, DegenerateAndNonPlanarQuadrilateralsAreFlagged)
{
    Node a(0, 0, 0);
    Node b(1, 0, 0);
    Node c(1, 1, 0);
    Node d(0, 1, 0);
    Node lifted(0, 1, 1);
    Node inner(0.2, 0.2, 0);
    Node same(0, 0, 0);
    // Corner 3 is raised to z = 1, out of the plane of the other three. Comparing the whole value
    // with 2 also requires that no other flag is set, whereas the checks below look at a single
    // flag and leave the rest open.
    EXPECT_EQ(MeshLib::Quad({&a, &b, &c, &lifted}).validate().to_ulong(), 2u);
    // Dart: corner 3 lies inside the triangle (0, 1, 2).
    EXPECT_TRUE(MeshLib::Quad({&a, &b, &c, &inner}).validate()[2]);
    // All four corners on one line: zero area.
    Node e(2, 0, 0);
    Node f(3, 0, 0);
    EXPECT_TRUE(MeshLib::Quad({&a, &b, &e, &f}).validate()[0]);
    // Two different nodes at the same position also make the area zero.
    EXPECT_TRUE(MeshLib::Tri({&a, &same, &b}).validate()[0]);
    (void)d;
}

TEST(Element, LineContainsPointsNearItWithinEps)
{
    auto const owned = makeReferenceElement(CT::LINE2);
    auto const& e = *owned.element;
    // For a line eps bounds the distance itself, not its square: a point 0.2 away fails with eps
    // 0.1, although 0.2 squared is 0.04. The same margin applies past the ends, so x = 1.05 is
    // inside and x = 1.2 is not.
    EXPECT_TRUE(e.containsPoint(MathLib::Point3d({0.5, 0.05, 0}), 0.1));
    EXPECT_FALSE(e.containsPoint(MathLib::Point3d({0.5, 0.2, 0}), 0.1));
    EXPECT_TRUE(e.containsPoint(MathLib::Point3d({1.05, 0, 0}), 0.1)); // near end
    EXPECT_FALSE(e.containsPoint(MathLib::Point3d({1.2, 0, 0}), 0.1));
}

TEST(Element, CloneKeepsIdAndNeighboursOrTakesNewNodes)
{
    auto const a = makeReferenceElement(CT::TRI3);
    auto const b = makeReferenceElement(CT::TRI3);
    a.element->setID(17);
    a.element->setNeighbor(b.element.get(), 2);

    // A plain clone copies the ID and the neighbour slots, and it points to the same nodes as the
    // original.
    std::unique_ptr<Element> const copy(a.element->clone());
    EXPECT_EQ(copy->getID(), 17u);
    EXPECT_EQ(copy->getNeighbor(2), b.element.get());
    EXPECT_EQ(copy->getNeighbor(0), nullptr);
    EXPECT_EQ(copy->getNode(1), a.element->getNode(1));

    auto** nodes = new Node* [3] { b.nodes[0].get(), b.nodes[1].get(), b.nodes[2].get() };
    // With new nodes the clone takes the ID given here, 5 instead of 17, and starts with empty
    // neighbour slots, since the old neighbours belong to the old nodes. The cell type is kept.
    std::unique_ptr<Element> const other(a.element->clone(nodes, 5));
    EXPECT_EQ(other->getID(), 5u);
    EXPECT_EQ(other->getCellType(), CT::TRI3);
    EXPECT_EQ(other->getNode(2), b.nodes[2].get());
    EXPECT_EQ(other->getNeighbor(2), nullptr);
}

TEST(Element, DefaultIdIsNoId)
{
    Node n(0, 0, 0);
    MeshLib::Point const p({&n});
    // The largest std::size_t value marks an element without an ID, so it cannot serve as a real
    // one.
    EXPECT_EQ(p.getID(), std::numeric_limits<std::size_t>::max());
}

TEST(Node, CopyTakesCoordinatesAndIdIndependently)
{
    MathLib::Point3d const origin;
    EXPECT_EQ(origin[0], 0.0);
    EXPECT_EQ(origin[1], 0.0);
    EXPECT_EQ(origin[2], 0.0);

    Node const original(1.5, -2, 3, 42);
    Node copy(original);
    // Changes the copy after it was made; the original still has 42, so the two share no ID.
    copy.setID(7);
    EXPECT_EQ(original.getID(), 42u);
    EXPECT_EQ(copy[0], 1.5);
    EXPECT_EQ(copy[1], -2.0);
    EXPECT_EQ(copy[2], 3.0);
}
