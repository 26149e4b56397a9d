/*
 * Exercises createVolumeSubMesh, which turns a list of element indices of a domain into a mesh, or
 * returns null when no listed element is valid or the selection has no interior node. The domains
 * are small blocks of hexahedra and patches of quads, so the expected counts can be worked out by
 * hand. Results are traced back to the domain through bulk node and element ids and, where
 * present, materials derived from the element index. Log texts are compared whole, so an extra
 * message fails a test too. The last two tests select the whole domain, where nodes and elements
 * are borrowed instead of cloned.
 */
#include "LogCapture.h"
#include "MeshLib/Utils/addPropertyToMesh.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "SubMeshFixtures.h"
#include "TestHelpers.h"
#include "converter/export/VolumeSubMesh.h"

#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace submesh_fixtures;
using testing_helpers::LogCapture;
using U64s = std::vector<std::uint64_t>;

namespace
{
U64s range(std::uint64_t n)
{
    U64s v(n);
    for (std::uint64_t i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

// The count is that of the selected elements, not of the domain: 9 for the bottom layer of a block
// of 27.
std::string skipMessage(std::string const& name, std::size_t elements)
{
    return "info: Set '" + name + "' is a single-layer/surface region (" +
           std::to_string(elements) +
           " elements, no interior nodes); skipping volume export (it is a face set, "
           "already represented by its boundary sub-mesh).\n";
}

/// Gives every element of the domain the material 10 + its index.
void addMaterialIDs(MeshLib::Mesh& domain)
{
    // Values are appended in element order, so value e belongs to element e: element 0 gets 10,
    // element 7 gets 17. The offset makes a material differ from its element's index, so mixing up
    // the two shows.
    auto* ids = domain.getProperties().addPropertyVector<int>("MaterialIDs",
                                                              MeshLib::MeshItemType::Cell, 1);
    for (std::size_t e = 0; e < domain.getElementCount(); ++e)
        ids->push_back(static_cast<int>(10 + e));
}
} // namespace

TEST(VolumeSubMesh, RegionsWithoutInteriorNodeAreSkipped)
{
    struct Case
    {
        std::string name;
        std::unique_ptr<MeshLib::Mesh> domain;
        U64s elements;
        std::size_t selected;
    };
    std::vector<Case> cases;
    cases.push_back({"one_hex", hexBlock(1, 1, 1), {0}, 1});
    // Size does not help: the slab's 11 x 11 x 2 nodes all lie on its top or bottom face.
    cases.push_back({"slab", hexBlock(10, 10, 1), range(100), 100});
    // Interior is judged against the selection, not the domain. Four nodes above this layer lie
    // inside the 3 x 3 x 3 block, but they are on the surface of the selected layer, so it is
    // skipped.
    cases.push_back({"layer_of_block", hexBlock(3, 3, 3), range(9), 9}); // bottom layer
    cases.push_back({"row", quadPatch(5, 1), range(5), 5});
    cases.push_back({"quadratic_hex", hexBlock(1, 1, 1, true), {0}, 1});
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(createVolumeSubMesh(*c.domain, c.name, c.elements), nullptr);
        EXPECT_EQ(log.text(), skipMessage(c.name, c.selected));
    }
}

TEST(VolumeSubMesh, BlockWithInteriorNodeIsCopiedWithMaterials)
{
    // Of the 3 x 3 x 3 = 27 nodes only the centre is interior, and that one node is enough for an
    // export.
    auto const domain = hexBlock(2, 2, 2);
    addMaterialIDs(*domain);
    LogCapture log;
    // Any order, with repetitions and an index beyond the domain.
    auto const sub =
        createVolumeSubMesh(*domain, "blk_volume", {7, 3, 0, 1, 2, 3, 4, 5, 6, 8, 100});
    ASSERT_NE(sub, nullptr);
    // The list has 11 entries, of which one repeats 3 and two (8 and 100) lie past the last index
    // 7. They are dropped without a message of their own.
    EXPECT_EQ(log.text(), "info: Volume sub-mesh 'blk_volume': 27 nodes, 8 elements\n");
    EXPECT_EQ(sub->getName(), "blk_volume");
    EXPECT_EQ(cellTypes(*sub), std::vector<CellType>(8, CellType::HEX8));
    EXPECT_EQ(bulkElementIds(*sub), range(8));
    EXPECT_EQ(bulkNodeIds(*sub), range(27));
    expectNodesAtDomainPositions(*sub, *domain);
    for (std::size_t e = 0; e < 8; ++e)
    {
        U64s domain_nodes;
        for (unsigned k = 0; k < 8; ++k)
            domain_nodes.push_back(domain->getElement(e)->getNode(k)->getID());
        // Compared in local node order: the same eight nodes in another order would describe a
        // different, possibly inverted, hexahedron.
        EXPECT_EQ(domainNodesOf(*sub, e), domain_nodes);
    }

    auto const& p = sub->getProperties();
    ASSERT_TRUE(p.hasPropertyVector<int>("MaterialIDs", MeshLib::MeshItemType::Cell, 1));
    auto const& materials =
        *p.getPropertyVector<int>("MaterialIDs", MeshLib::MeshItemType::Cell, 1);
    EXPECT_EQ(std::vector<int>(materials.begin(), materials.end()),
              (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
    // The domain is only read.
    EXPECT_EQ(domain->getNodeCount(), 27u);
    // The address matters here: the domain's elements must still refer to the domain's nodes, not
    // to those of the sub-mesh.
    EXPECT_EQ(domain->getElement(0)->getNode(0), domain->getNode(0));
}

TEST(VolumeSubMesh, MaterialsFollowTheSelectedElements)
{
    auto const domain = hexBlock(3, 3, 3);
    addMaterialIDs(*domain);
    // The upper 3 x 3 x 2 part: elements 9..26, listed backwards.
    U64s list;
    // The counter is unsigned, so this form works only with a lower bound above 0; with 0 the
    // condition would hold forever.
    for (std::uint64_t e = 26; e >= 9; --e)
        list.push_back(e);
    auto const sub = createVolumeSubMesh(*domain, "upper", list);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getElementCount(), 18u);
    // Two layers of 3 x 3 elements have 4 x 4 nodes on three levels; the inner 2 x 2 of the middle
    // level are interior.
    EXPECT_EQ(sub->getNodeCount(), 48u);
    auto const bulk = bulkElementIds(*sub);
    auto const& materials =
        *sub->getProperties().getPropertyVector<int>("MaterialIDs", MeshLib::MeshItemType::Cell, 1);
    for (std::size_t e = 0; e < 18; ++e)
    {
        // The backward list comes out ascending: sub-mesh element 0 is domain element 9 and
        // carries material 19, not the 10 its own index would give.
        EXPECT_EQ(bulk[e], 9 + e);
        EXPECT_EQ(materials[e], static_cast<int>(10 + bulk[e]));
    }
}

TEST(VolumeSubMesh, PlanePatchWithInteriorNodeIsExported)
{
    auto const domain = quadPatch(3, 3);
    LogCapture log;
    // For plane elements the boundary consists of edges: the inner 2 x 2 of the 4 x 4 nodes are
    // enclosed, unlike in the one-row patch that is skipped.
    auto const sub = createVolumeSubMesh(*domain, "patch", range(9));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getNodeCount(), 16u);
    EXPECT_EQ(cellTypes(*sub), std::vector<CellType>(9, CellType::QUAD4));
    EXPECT_FALSE(sub->getProperties().hasPropertyVector("MaterialIDs"));
    EXPECT_EQ(log.text(), "info: Volume sub-mesh 'patch': 16 nodes, 9 elements\n");
}

TEST(VolumeSubMesh, QuadraticBlockUsesCornersForTheTestAndCopiesMidNodes)
{
    auto const domain = hexBlock(2, 2, 2, true);
    auto const sub = createVolumeSubMesh(*domain, "q", range(8));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(cellTypes(*sub), std::vector<CellType>(8, CellType::HEX20));
    EXPECT_EQ(sub->getNodeCount(), domain->getNodeCount());
    expectNodesAtDomainPositions(*sub, *domain);
}

TEST(VolumeSubMesh, NoValidElementGivesWarning)
{
    auto const domain = hexBlock(2, 2, 2);
    // With eight elements, 8 is the first invalid index. An empty list and a list with nothing
    // valid in it end in the same warning, not in the skip message.
    for (auto const& list : {U64s{}, U64s{8, 9, 1000}})
    {
        LogCapture log;
        EXPECT_EQ(createVolumeSubMesh(*domain, "void", list), nullptr);
        EXPECT_EQ(log.text(), "warning: Volume sub-mesh 'void' has no valid elements\n");
    }
}

// A selection of the whole domain is written from the domain's own nodes and
// elements; the file must be the one a copy of them gives, and the domain
// must outlive the volume mesh untouched.
TEST(VolumeSubMesh, WholeDomainGivesTheFileOfACopy)
{
    testing_helpers::TempDir dir;
    auto const domain = hexBlock(3, 2, 2, true);
    addMaterialIDs(*domain);
    auto const all = range(domain->getElementCount());

    auto volume = createVolumeSubMesh(*domain, "whole_volume", all);
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(writeVtuFile(*volume, (dir.path() / "view.vtu").string()));
    // Released before the domain is read again: had the volume deleted the nodes and elements it
    // borrows, the cloning below would read freed memory.
    volume.reset();

    std::vector<MeshLib::Element*> clones;
    for (auto const* e : domain->getElements())
        clones.push_back(e->clone());
    // The copy gets the same name and, below, materials by the same rule, so the two files can
    // differ only through the way the mesh was made.
    auto const copy = MeshLib::createMeshFromElementSelection("whole_volume", clones, false);
    auto* ids =
        copy->getProperties().addPropertyVector<int>("MaterialIDs", MeshLib::MeshItemType::Cell, 1);
    for (std::size_t e = 0; e < copy->getElementCount(); ++e)
        ids->push_back(static_cast<int>(10 + e));
    ASSERT_TRUE(writeVtuFile(*copy, (dir.path() / "copy.vtu").string()));

    EXPECT_EQ(testing_helpers::readFile(dir.path() / "view.vtu"),
              testing_helpers::readFile(dir.path() / "copy.vtu"));
    EXPECT_EQ(domain->getElement(0)->getNode(0), domain->getNode(0));
}

// A domain node that no element uses is not part of a whole-domain volume.
TEST(VolumeSubMesh, WholeDomainWithAnUnusedNodeLeavesItOut)
{
    MeshBuilder b;
    addGridCorners(b, 2, 2, 2);
    b.addNode(9.0, 9.0, 9.0);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                addHex(b, i, j, k, false);
    auto const domain = b.build();
    ASSERT_EQ(domain->getNodeCount(), 28u);

    // All 8 elements are selected, yet only 27 of the 28 nodes are used, so the domain's node list
    // cannot be taken over as it is. The unused node was added last, which leaves ids 0 to 26
    // without a gap.
    auto const volume = createVolumeSubMesh(*domain, "v", range(8));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getNodeCount(), 27u);
    EXPECT_EQ(bulkNodeIds(*volume), range(27));
    EXPECT_EQ(bulkElementIds(*volume), range(8));
    expectNodesAtDomainPositions(*volume, *domain);
}
