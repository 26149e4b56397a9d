/*
 * Checks createSurfaceSubMesh, which turns a deck surface, given as (element set, face label)
 * pairs, into a mesh one dimension below its domain: faces of solids, edges of plane elements. The
 * helpers build a small domain and a one-surface model, run the extraction and return its result,
 * which is null when no face was collected. The tests then follow the node and element IDs stored
 * in the sub-mesh back to the domain and compare them with the faces the domain element itself
 * reports. Log text is compared as well, so rewording a message in the converter breaks these
 * tests.
 */
#include "LogCapture.h"
#include "SubMeshFixtures.h"
#include "converter/export/SurfaceSubMesh.h"
#include "converter/model/InpModel.h"

#include <climits>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace submesh_fixtures;
using testing::HasSubstr;
using testing::Not;
using testing_helpers::LogCapture;
using U64s = std::vector<std::uint64_t>;

namespace
{
/// A deck model with one element set "E" (model-level labels) and one
/// surface "surf" of the given (element set, face label) pairs.
InpModel surfaceModel(U64s const& labels, std::vector<InpSurfaceFace> const& faces)
{
    InpModel model;
    model.elsets["E"] = labels;
    model.surfaces["surf"].faces = faces;
    return model;
}

// Keeps the two maps behind a SetResolutionContext in a named object that lives through the call
// it is passed to. With both maps empty, element labels count as 1-based positions in the domain,
// so label 1 means element 0.
struct Resolution
{
    std::map<std::string, std::uint64_t> offsets;
    NumberMap numbers;
    SetResolutionContext context() const { return {offsets, numbers}; }
};

// The names "surf" and "sub" are fixed here because the expected log messages quote them. Tests
// that need another name or filled maps call createSurfaceSubMesh directly.
std::unique_ptr<MeshLib::Mesh> surfaceMesh(MeshLib::Mesh const& domain, InpModel const& model)
{
    Resolution const r;
    return createSurfaceSubMesh(domain, model, "surf", "sub", r.context());
}

// The order of the points becomes the local node order of the element, so it must follow the
// MeshLib convention for the type. Corners sit at 0 and 2 so that a mid-side node can take the
// integer position 1 between them.
std::unique_ptr<MeshLib::Mesh> singleElement(CellType type,
                                             std::vector<std::array<int, 3>> const& points)
{
    MeshBuilder b;
    std::vector<std::size_t> nodes;
    nodes.reserve(points.size());
    for (auto const& p : points)
        nodes.push_back(b.gridNode(p[0], p[1], p[2]));
    b.addElement(type, nodes);
    return b.build();
}

// Returns domain node IDs in the face's local order, not sorted, so a comparison with the result
// also checks the orientation of the face.
U64s faceNodes(MeshLib::Element const& e, unsigned face)
{
    U64s nodes;
    for (auto k : e.getFaceNodeIndices(face))
        nodes.push_back(e.getNode(k)->getID());
    return nodes;
}
} // namespace

// For these two solids the label is not simply the face index plus one: S1 is face 0, S2 is the
// last face (5 of a hexahedron, 4 of a prism), and S3 onwards is the label number minus two, so S3
// is face 1.
TEST(SurfaceSubMesh, HexahedronAndPrismLabelsSelectTheirAbaqusFaces)
{
    auto const hex = hexBlock(1, 1, 1);
    auto const prism = singleElement(
        CellType::PRISM6, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}});
    struct Case
    {
        // Borrowed from hex and prism above, which must outlive the table.
        MeshLib::Mesh const* domain;
        std::string label;
        unsigned face;
        CellType type;
    };
    std::vector<Case> const cases = {
        {hex.get(), "S1", 0, CellType::QUAD4},   {hex.get(), "S2", 5, CellType::QUAD4},
        {hex.get(), "S3", 1, CellType::QUAD4},   {hex.get(), "S4", 2, CellType::QUAD4},
        {hex.get(), "S5", 3, CellType::QUAD4},   {hex.get(), "S6", 4, CellType::QUAD4},
        {prism.get(), "S1", 0, CellType::TRI3},  {prism.get(), "S2", 4, CellType::TRI3},
        {prism.get(), "S3", 1, CellType::QUAD4}, {prism.get(), "S4", 2, CellType::QUAD4},
        {prism.get(), "S5", 3, CellType::QUAD4},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.label + " on cell type " + std::to_string(static_cast<unsigned>(c.type)));
        // A new capture for each case keeps earlier messages out of the exact comparison below.
        LogCapture log;
        auto const sub = surfaceMesh(*c.domain, surfaceModel({1}, {{"E", c.label}}));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(cellTypes(*sub), std::vector{c.type});
        auto const expected = faceNodes(*c.domain->getElement(0), c.face);
        EXPECT_EQ(domainNodesOf(*sub, 0), expected);
        EXPECT_EQ(bulkNodeIds(*sub), expected); // numbered as first met
        EXPECT_EQ(bulkElementIds(*sub), U64s{0});
        expectNodesAtDomainPositions(*sub, *c.domain);
        // Comparing the whole log, not a part of it, also proves that no warning was given for a
        // valid label.
        EXPECT_EQ(log.text(), "info: Surface sub-mesh 'sub': " + std::to_string(expected.size()) +
                                  " nodes, 1 elements\n");
    }
}

// Each label here is well formed but one or more past the last face: a hexahedron has 6 faces, a
// prism 5 and a tetrahedron 4. Such a label is not called invalid; the only message is that
// nothing was collected.
TEST(SurfaceSubMesh, FacesBeyondTheElementSelectNothingSilently)
{
    auto const hex = hexBlock(1, 1, 1);
    auto const prism = singleElement(
        CellType::PRISM6, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}});
    auto const tet = singleElement(CellType::TET4, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
    for (auto const& [domain, label] : std::vector<std::pair<MeshLib::Mesh const*, std::string>>{
             {hex.get(), "S7"}, {prism.get(), "S6"}, {tet.get(), "S5"}, {tet.get(), "S99"}})
    {
        SCOPED_TRACE(label);
        LogCapture log;
        EXPECT_EQ(surfaceMesh(*domain, surfaceModel({1}, {{"E", label}})), nullptr);
        EXPECT_EQ(log.text(), "warning: No faces collected for surface sub-mesh 'sub'\n");
    }

    // S4 of a tetrahedron is its face 3.
    auto const sub = surfaceMesh(*tet, surfaceModel({1}, {{"E", "S4"}}));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(domainNodesOf(*sub, 0), faceNodes(*tet->getElement(0), 3));
    EXPECT_EQ(cellTypes(*sub), std::vector{CellType::TRI3});
}

// A label is rejected for a wrong first letter, a missing number or the number 0. Lower case, the
// prefix P and trailing characters after the number are accepted. One bad label does not stop the
// remaining ones from being used.
TEST(SurfaceSubMesh, InvalidLabelsAreReportedAndSkipped)
{
    auto const domain = hexBlock(1, 1, 1);
    auto const model = surfaceModel({1}, {{"E", "X3"},
                                          {"E", "S"},
                                          {"E", "S0"},
                                          {"E", "Sx"},
                                          {"E", "s3"},
                                          {"E", "P3"},
                                          {"E", "S3abc"}});
    LogCapture log;
    auto const sub = surfaceMesh(*domain, model);
    for (std::string label : {"X3", "S", "S0", "Sx"})
        EXPECT_THAT(log.text(), HasSubstr("warning: Invalid face identifier '" + label +
                                          "' in surface 'surf'\n"));
    EXPECT_THAT(log.text(), Not(HasSubstr("'s3'")));
    ASSERT_NE(sub, nullptr);
    // s3, P3 and S3abc all select face 1; the same face three times.
    ASSERT_EQ(sub->getElementCount(), 3u);
    for (std::size_t e = 0; e < 3; ++e)
        EXPECT_EQ(domainNodesOf(*sub, e), faceNodes(*domain->getElement(0), 1));
    // The three copies of the face share their nodes, so there are 4 and not 12.
    EXPECT_EQ(sub->getNodeCount(), 4u);
    EXPECT_EQ(bulkElementIds(*sub), (U64s{0, 0, 0}));
}

// In a plane domain the label number minus one is the edge index, so S2 is edge 1, unlike S2 of a
// hexahedron.
TEST(SurfaceSubMesh, PlaneDomainUsesEdgesWithoutRemapping)
{
    auto const domain = quadPatch(2, 1);
    auto const sub = surfaceMesh(*domain, surfaceModel({1, 2}, {{"E", "S2"}}));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(cellTypes(*sub), (std::vector{CellType::LINE2, CellType::LINE2}));
    for (std::size_t e = 0; e < 2; ++e)
    {
        auto const& quad = *domain->getElement(e);
        auto const edge = quad.getEdgeNodeIndices(1);
        EXPECT_EQ(domainNodesOf(*sub, e),
                  (U64s{quad.getNode(edge[0])->getID(), quad.getNode(edge[1])->getID()}));
    }
    EXPECT_EQ(bulkElementIds(*sub), (U64s{0, 1}));
    // Nodes are listed as first met: 1 and 4 from the edge of the first quad, then 2 and 5 from
    // the second.
    EXPECT_EQ(bulkNodeIds(*sub), (U64s{1, 4, 2, 5}));

    LogCapture log;
    // A quad has four edges, so S5 selects nothing.
    EXPECT_EQ(surfaceMesh(*domain, surfaceModel({1}, {{"E", "S5"}})), nullptr);
    EXPECT_THAT(log.text(), HasSubstr("No faces collected"));
}

TEST(SurfaceSubMesh, QuadraticElementsGiveQuadraticFaces)
{
    {
        auto const domain = hexBlock(1, 1, 1, true);
        auto const sub = surfaceMesh(*domain, surfaceModel({1}, {{"E", "S2"}}));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(cellTypes(*sub), std::vector{CellType::QUAD8});
        EXPECT_EQ(domainNodesOf(*sub, 0), faceNodes(*domain->getElement(0), 5));
        // Four corners and four mid-side nodes.
        EXPECT_EQ(sub->getNodeCount(), 8u);
        expectNodesAtDomainPositions(*sub, *domain);
    }
    {
        auto const domain = singleElement(CellType::TET10, {{0, 0, 0},
                                                            {2, 0, 0},
                                                            {0, 2, 0},
                                                            {0, 0, 2},
                                                            {1, 0, 0},
                                                            {1, 1, 0},
                                                            {0, 1, 0},
                                                            {0, 0, 1},
                                                            {1, 0, 1},
                                                            {0, 1, 1}});
        auto const sub = surfaceMesh(*domain, surfaceModel({1}, {{"E", "S3"}}));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(cellTypes(*sub), std::vector{CellType::TRI6});
        // Corners come first, then the mid-side nodes in the order of the sides: 5 lies between 1
        // and 2, 9 between 2 and 3, and 8 between 3 and 1.
        EXPECT_EQ(domainNodesOf(*sub, 0), (U64s{1, 2, 3, 5, 9, 8}));
    }
    {
        auto const domain = quadPatch(1, 1, true);
        auto const sub = surfaceMesh(*domain, surfaceModel({1}, {{"E", "S1"}}));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(cellTypes(*sub), std::vector{CellType::LINE3});
        auto const& quad = *domain->getElement(0);
        // A LINE3 takes its two end nodes first and the middle node last; node 4 is the mid-side
        // node of the edge from 0 to 1.
        EXPECT_EQ(domainNodesOf(*sub, 0), (U64s{quad.getNode(0)->getID(), quad.getNode(1)->getID(),
                                                quad.getNode(4)->getID()}));
    }
}

// The set names element 2 twice and the surface names the set twice, which gives 2 x 2 = 4 copies
// of one face. Only the nodes are shared.
TEST(SurfaceSubMesh, RepeatedSelectionsAreNotMerged)
{
    auto const domain = hexBlock(2, 1, 1);
    auto model = surfaceModel({2, 2}, {{"E", "S1"}, {"E", "S1"}});
    auto const sub = surfaceMesh(*domain, model);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->getElementCount(), 4u);
    auto const face = faceNodes(*domain->getElement(1), 0);
    for (std::size_t e = 0; e < 4; ++e)
        EXPECT_EQ(domainNodesOf(*sub, e), face);
    // The parentheses matter: this is four entries of value 1, whereas braces would give the two
    // entries 4 and 1.
    EXPECT_EQ(bulkElementIds(*sub), U64s(4, 1));
    EXPECT_EQ(sub->getNodeCount(), 4u);
}

TEST(SurfaceSubMesh, ElementNumbersGoThroughTheResolutionContext)
{
    auto const domain = hexBlock(3, 1, 1);
    // Element numbers 101..103 stand for domain elements 2, 0, 1.
    Resolution r;
    r.numbers = {{101, 2}, {102, 0}, {103, 1}};
    auto const model = surfaceModel({103, 101, 7}, {{"E", "S1"}});
    LogCapture log;
    auto const sub = createSurfaceSubMesh(*domain, model, "surf", "mapped", r.context());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(bulkElementIds(*sub), (U64s{1, 2})); // label 7 is not in the map
    // The two selected hexahedra are neighbours, so their S1 faces share an edge: 4 + 4 - 2 = 6
    // nodes.
    EXPECT_THAT(log.text(), HasSubstr("info: Surface sub-mesh 'mapped': 6 nodes, 2 elements\n"));
}

TEST(SurfaceSubMesh, MissingSurfaceAndOutOfRangeElements)
{
    auto const domain = hexBlock(2, 1, 1);
    {
        LogCapture log;
        Resolution const r;
        EXPECT_EQ(createSurfaceSubMesh(*domain, surfaceModel({1}, {{"E", "S1"}}), "other", "sub",
                                       r.context()),
                  nullptr);
        // A missing surface ends the call with this one warning; the message about no collected
        // faces does not follow.
        EXPECT_EQ(log.text(), "warning: Surface 'other' not found\n");
    }
    {
        LogCapture log;
        auto const sub = surfaceMesh(*domain, surfaceModel({99, 1}, {{"E", "S1"}}));
        // The message gives the 0-based domain index, so label 99 is reported as 98. The element
        // is skipped and label 1 after it still yields its face.
        EXPECT_THAT(log.text(),
                    HasSubstr("warning: Element ID 98 out of range for surface 'surf'\n"));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(bulkElementIds(*sub), U64s{0});
    }
    {
        LogCapture log;
        // Label 5 is index 4 in a domain of two elements. With no other label left, both the range
        // warning and the empty result are reported.
        EXPECT_EQ(surfaceMesh(*domain, surfaceModel({5}, {{"E", "S1"}})), nullptr);
        EXPECT_THAT(log.text(), HasSubstr("Element ID 4 out of range"));
        EXPECT_THAT(log.text(),
                    HasSubstr("warning: No faces collected for surface sub-mesh 'sub'\n"));
    }
}
