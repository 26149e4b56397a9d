/*
 * Exercises the layer through which VTK reads a mesh in place. A coordinate array forwards reads
 * to the nodes bound to it and refuses writes, and a source algorithm presents a mesh as an
 * unstructured grid whose points use that array and whose data arrays point into the property
 * storage. As memory is shared, nodes and mesh must stay alive while VTK reads them, and several
 * checks compare addresses instead of values. The array tests mostly share a fixture of two nodes;
 * the source tests share a mesh of three cells.
 */
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtkMappedMeshSource.h"
#include "MeshLib/Vtk/VtkMeshNodalCoordinatesTemplate.h"
#include "MeshLib/VtkZEBEnum.h"
#include "MeshTestHelpers.h"
#include "VtkTestHelpers.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <vector>
#include <vtkAOSDataArrayTemplate.h>
#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>
#include <vtkVariant.h>

using MeshLib::MeshItemType;
using MeshLib::Node;
using Coordinates = MeshLib::VtkMeshNodalCoordinatesTemplate<double>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_helpers::VtkOutputCapture;

TEST(ZEBToVtkCellType, MapsEveryCodeAndRejectsLargerOnes)
{
    // The position in the list is the code: code 4 gives 5 and code 14 gives 13. Code 0 gives the
    // largest unsigned value and, like the others, must do so without logging anything.
    std::vector<unsigned> const expected = {4294967295u, 1,  3,  21, 5,  22, 9,  23, 28, 10,
                                            24,          12, 25, 29, 13, 26, 32, 14, 27};
    for (unsigned code = 0; code < expected.size(); ++code)
    {
        testing_helpers::LogCapture log;
        EXPECT_EQ(MeshLib::ZEBToVtkCellType(code), expected[code]) << "code " << code;
        EXPECT_EQ(log.text(), "");
    }
    // 19 is the first code past the table. The largest unsigned value is a result for code 0 but
    // is not accepted as a code itself.
    for (unsigned const code : {19u, 255u, 4294967295u})
    {
        testing_helpers::expectFatal(
            [&] { MeshLib::ZEBToVtkCellType(code); },
            "Unknown cell type in conversion from ZEB to VTK. Given cell type value is " +
                std::to_string(code) + ".");
    }
}

// Binds the array to two nodes that the fixture owns. TearDown frees the nodes while the array
// still exists, so the array must neither delete them nor touch them when it is destroyed.
class MappedCoordinates : public ::testing::Test
{
protected:
    void SetUp() override { array->setNodes(nodes); }
    void TearDown() override
    {
        for (auto* n : nodes)
        {
            delete n;
        }
    }

    // The coordinates count up from 1, so the value at index i is i + 1; later checks rely on
    // this.
    std::vector<Node*> nodes{new Node(1, 2, 3), new Node(4, 5, 6)};
    vtkNew<Coordinates> array;
};

TEST_F(MappedCoordinates, ReadsGoToTheNodes)
{
    EXPECT_EQ(array->GetNumberOfComponents(), 3);
    EXPECT_EQ(array->GetNumberOfTuples(), 2);
    EXPECT_EQ(array->GetNumberOfValues(), 6);
    // The largest value index, not the number of tuples: 2 nodes x 3 components - 1 = 5.
    EXPECT_EQ(array->GetMaxId(), 5);
    // A value index is 3 x node + component, so 4 is the y coordinate of the second node.
    EXPECT_EQ(array->GetValue(4), 5.0);
    EXPECT_EQ(array->GetVariantValue(2).ToDouble(), 3.0);
    EXPECT_EQ(array->GetComponent(1, 2), 6.0);
    // VTK lends the tuple's memory only until a later call may reuse it, so the values are copied
    // out at once.
    double const* t = array->GetTuple(1);
    EXPECT_THAT(std::vector<double>(t, t + 3), ElementsAre(4, 5, 6));
    double buffer[3];
    array->GetTypedTuple(0, buffer);
    EXPECT_THAT(buffer, ElementsAre(1, 2, 3));
    // Reads follow the nodes: nothing was copied.
    (*nodes[0])[1] = 20;
    EXPECT_EQ(array->GetValue(1), 20.0);
    // The reference is the node's own storage: value 3 is the first coordinate of the second node.
    EXPECT_EQ(&array->GetValueReference(3), nodes[1]->data());
}

TEST_F(MappedCoordinates, LookupsScanInOrder)
{
    // The result is a value index, not a node index: 5.0 is component 1 of node 1, so 3 x 1 + 1 =
    // 4.
    EXPECT_EQ(array->LookupValue(vtkVariant(5.0)), 4);
    EXPECT_EQ(array->LookupTypedValue(5.0), 4);
    EXPECT_EQ(array->LookupTypedValue(7.0), -1);
    // NaN equals nothing, itself included, so a search for it reports no match.
    EXPECT_EQ(array->LookupTypedValue(std::numeric_limits<double>::quiet_NaN()), -1);
    (*nodes[1])[2] = 1; // 1 now at value indices 0 and 5
    vtkNew<vtkIdList> ids;
    // A stale entry shows that a lookup empties the list before it adds its matches; otherwise
    // three ids would come back. The last lookup shows the same when nothing matches.
    ids->InsertNextId(99);
    array->LookupValue(vtkVariant(1.0), ids);
    ASSERT_EQ(ids->GetNumberOfIds(), 2);
    EXPECT_EQ(ids->GetId(0), 0);
    EXPECT_EQ(ids->GetId(1), 5);
    array->LookupTypedValue(8.0, ids);
    EXPECT_EQ(ids->GetNumberOfIds(), 0);
}

TEST_F(MappedCoordinates, TupleCopiesIntoAnotherArrayReadTheNodes)
{
    VtkOutputCapture vtk;
    vtkNew<vtkDoubleArray> picked;
    picked->SetNumberOfComponents(3);
    // The target is given its size beforehand, as VTK leaves that to the caller of GetTuples.
    picked->SetNumberOfTuples(2);
    vtkNew<vtkIdList> ids;
    // Listing the nodes in reverse order tells a real lookup by id from a plain copy of the first
    // two tuples.
    ids->InsertNextId(1);
    ids->InsertNextId(0);
    array->GetTuples(ids, picked);
    EXPECT_THAT(std::vector<double>(picked->GetPointer(0), picked->GetPointer(0) + 6),
                ElementsAre(4, 5, 6, 1, 2, 3));

    vtkNew<vtkDoubleArray> range;
    range->SetNumberOfComponents(3);
    range->SetNumberOfTuples(1);
    // Both ends of the range are included, so 1 to 1 is one tuple, that of the second node.
    array->GetTuples(1, 1, range);
    EXPECT_THAT(std::vector<double>(range->GetPointer(0), range->GetPointer(0) + 3),
                ElementsAre(4, 5, 6));
    EXPECT_EQ(vtk.text(), "");
}

// The writer asks for the coordinates' ranges; ours are read straight from
// the nodes and must be bit for bit what VTK computes for an ordinary array.
TEST(MappedCoordinateRanges, AreVtksOwn)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // Covers no nodes at all, a single node, NaN in one component and in a whole tuple, both
    // infinities, signed zeros and values whose squares leave the range of a double: 1e300 squared
    // overflows and 5e-324 squared becomes 0.
    std::vector<std::vector<std::array<double, 3>>> const cases = {
        {},
        {{1, 2, 3}},
        {{1, 2, 3}, {4, 5, 6}, {-7, 0.5, 1e-3}},
        {{0.1, 0.2, 0.3}, {1e300, -1e300, 0}, {-0.0, 0.0, 5e-324}},
        {{1, nan, 3}, {4, 5, 6}},
        {{nan, nan, nan}},
        {{inf, 0, 0}, {-inf, 1, 2}},
    };
    // Copies the doubles into integers, because == would call two equal NaNs different and would
    // not tell -0 from +0.
    auto const bits = [](double const* values, int n)
    {
        std::vector<std::uint64_t> b(static_cast<std::size_t>(n));
        std::memcpy(b.data(), values, b.size() * sizeof(double));
        return b;
    };
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        std::vector<Node*> nodes;
        // The ordinary array holds the same coordinates and supplies the expected values, so no
        // range is written out here and the test follows whatever the linked VTK computes.
        vtkNew<vtkDoubleArray> plain;
        plain->SetNumberOfComponents(3);
        for (auto const& x : cases[k])
        {
            nodes.push_back(new Node(x));
            plain->InsertNextTuple(x.data());
        }
        vtkNew<Coordinates> mapped;
        mapped->setNodes(nodes);
        // Component -1 asks VTK for the range of the tuple's magnitude; for the single node (1, 2,
        // 3) both ends are the root of 14. The others are x, y and z.
        for (int const component : {-1, 0, 1, 2})
        {
            double expected[2] = {0, 0};
            double actual[2] = {0, 0};
            plain->GetRange(expected, component);
            mapped->GetRange(actual, component);
            EXPECT_EQ(bits(actual, 2), bits(expected, 2))
                << "case " << k << ", component " << component;
        }
        for (auto* n : nodes)
        {
            delete n;
        }
    }
}

TEST_F(MappedCoordinates, ModifyingOperationsAreRefused)
{
    VtkOutputCapture vtk;
    double const tuple[3] = {7, 8, 9};
    float const ftuple[3] = {7, 8, 9};
    // The source array and the id list are valid and fit the mapped array, so a refusal cannot be
    // put down to bad arguments.
    vtkNew<vtkDoubleArray> other;
    other->SetNumberOfComponents(3);
    other->InsertNextTuple(tuple);
    vtkNew<vtkIdList> ids;
    ids->InsertNextId(0);

    struct Refused
    {
        char const* name;
        // Wraps calls of different return types in one signature. Lambdas for void functions
        // return 0 themselves, so for them the result says nothing and the message and the
        // unchanged sizes are the real check.
        std::function<long long()> call;
        long long result; // expected return value (0 for void)
    };
    std::vector<Refused> const refused = {
        {"SetValue",
         [&]
         {
             array->SetValue(0, 7);
             return 0LL;
         },
         0},
        {"InsertValue",
         [&]
         {
             // Index 7 lies past the last value, 5; an ordinary array would grow to hold it.
             array->InsertValue(7, 7);
             return 0LL;
         },
         0},
        {"InsertNextValue", [&] { return static_cast<long long>(array->InsertNextValue(7)); }, -1},
        {"SetTuple",
         [&]
         {
             array->SetTuple(0, tuple);
             return 0LL;
         },
         0},
        {"SetTuple float",
         [&]
         {
             // Same call with float input, which goes through a separate overload.
             array->SetTuple(0, ftuple);
             return 0LL;
         },
         0},
        {"SetTuple source",
         [&]
         {
             array->SetTuple(0, 0, other);
             return 0LL;
         },
         0},
        {"InsertTuple",
         [&]
         {
             array->InsertTuple(0, tuple);
             return 0LL;
         },
         0},
        {"InsertTuples",
         [&]
         {
             array->InsertTuples(ids, ids, other);
             return 0LL;
         },
         0},
        {"InsertNextTuple", [&] { return static_cast<long long>(array->InsertNextTuple(tuple)); },
         -1},
        {"InsertNextTuple source",
         [&] { return static_cast<long long>(array->InsertNextTuple(0, other)); }, -1},
        {"InsertNextTypedTuple",
         [&] { return static_cast<long long>(array->InsertNextTypedTuple(tuple)); }, -1},
        {"SetTypedTuple",
         [&]
         {
             array->SetTypedTuple(0, tuple);
             return 0LL;
         },
         0},
        {"SetComponent",
         [&]
         {
             array->SetComponent(0, 0, 7);
             return 0LL;
         },
         0},
        {"SetTypedComponent",
         [&]
         {
             array->SetTypedComponent(0, 0, 7);
             return 0LL;
         },
         0},
        {"SetVariantValue",
         [&]
         {
             array->SetVariantValue(0, vtkVariant(7.0));
             return 0LL;
         },
         0},
        {"InsertVariantValue",
         [&]
         {
             array->InsertVariantValue(0, vtkVariant(7.0));
             return 0LL;
         },
         0},
        {"RemoveTuple",
         [&]
         {
             array->RemoveTuple(0);
             return 0LL;
         },
         0},
        {"RemoveLastTuple",
         [&]
         {
             array->RemoveLastTuple();
             return 0LL;
         },
         0},
        {"Fill",
         [&]
         {
             array->Fill(7);
             return 0LL;
         },
         0},
        {"FillComponent",
         [&]
         {
             array->FillComponent(0, 7);
             return 0LL;
         },
         0},
        {"DeepCopy",
         [&]
         {
             // The cast picks the overload that takes a vtkDataArray.
             array->DeepCopy(static_cast<vtkDataArray*>(other));
             return 0LL;
         },
         0},
        {"InterpolateTuple",
         [&]
         {
             array->InterpolateTuple(0, 0, other, 0, other, 0.5);
             return 0LL;
         },
         0},
        {"Allocate", [&] { return static_cast<long long>(array->Allocate(100, 10)); }, 0},
        {"Resize", [&] { return static_cast<long long>(array->Resize(10)); }, 0},
        {"SetNumberOfTuples",
         [&]
         {
             array->SetNumberOfTuples(10);
             return 0LL;
         },
         0},
        {"Squeeze",
         [&]
         {
             array->Squeeze();
             return 0LL;
         },
         0},
    };
    for (auto const& r : refused)
    {
        // Cleared before each call; otherwise the message of an earlier entry would satisfy the
        // check for a later one that stays silent.
        vtk.clear();
        EXPECT_EQ(r.call(), r.result) << r.name;
        EXPECT_THAT(vtk.text(), HasSubstr("Read only container.")) << r.name;
        EXPECT_EQ(array->GetNumberOfTuples(), 2) << r.name;
        EXPECT_EQ(array->GetNumberOfComponents(), 3) << r.name;
    }
    // Most of the calls tried to write 7, so values that still run from 1 to 6 show that nothing
    // reached the nodes.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(array->GetValue(i), i + 1.0);
    }
    // Read from the node itself, not through the array.
    EXPECT_EQ((*nodes[0])[0], 1.0);
}

TEST_F(MappedCoordinates, IteratorIsNotImplemented)
{
    VtkOutputCapture vtk;
    // Callers get null along with the message and have to check for it before they use the
    // iterator.
    EXPECT_EQ(array->NewIterator(), nullptr);
    EXPECT_THAT(vtk.text(), HasSubstr("Not implemented."));
}

TEST_F(MappedCoordinates, ResetAndEmptyBinding)
{
    // Initialize unbinds the array and returns it to VTK's default of one component. It must leave
    // the nodes alone, as TearDown still deletes them.
    array->Initialize();
    EXPECT_EQ(array->GetNumberOfComponents(), 1);
    EXPECT_EQ(array->GetNumberOfValues(), 0);
    EXPECT_EQ(array->GetMaxId(), -1);

    std::vector<Node*> const none;
    array->setNodes(none);
    // Binding sets three components even without nodes, so an empty mesh still has a well-formed
    // coordinate array; the largest index is then 0 x 3 - 1 = -1.
    EXPECT_EQ(array->GetNumberOfComponents(), 3);
    EXPECT_EQ(array->GetNumberOfTuples(), 0);
    EXPECT_EQ(array->GetMaxId(), -1);
}

namespace
{
/// Two triangles and a 6-node prism, with one property of every kind the
/// source treats differently.
std::unique_ptr<MeshLib::Mesh> makeMixedMesh()
{
    // The six corners of the prism serve all the elements: cell 0 is a triangle, cell 1 the prism
    // and cell 2 a quad.
    std::vector<Node*> nodes;
    for (auto const& x : testing_helpers::referenceCoordinates(MeshLib::CellType::PRISM6))
    {
        nodes.push_back(new Node(x));
    }
    std::vector<MeshLib::Element*> elements{
        new MeshLib::Tri({nodes[0], nodes[1], nodes[2]}),
        new MeshLib::Prism({nodes[0], nodes[1], nodes[2], nodes[3], nodes[4], nodes[5]}),
        new MeshLib::Quad({nodes[0], nodes[1], nodes[4], nodes[3]})};
    auto mesh = MeshLib::createMesh("mixed", std::move(nodes), std::move(elements));
    auto& p = mesh->getProperties();
    p.addPropertyVector<int>("MaterialIDs", MeshItemType::Cell)->assign({4, 5, 6});
    p.addPropertyVector<double>("temperature_ic", MeshItemType::Node)->assign(6, 20.0);
    // Four values in two components make two tuples, which matches neither the 6 nodes nor the 3
    // cells.
    p.addPropertyVector<float>("ip", MeshItemType::IntegrationPoint, 2)->assign({1, 2, 3, 4});
    p.addPropertyVector<int>("on_edges", MeshItemType::Edge)->assign({1});
    p.addPropertyVector<int>("on_faces", MeshItemType::Face)->assign({1});
    auto* hidden = p.addPropertyVector<int>("hidden", MeshItemType::Cell);
    hidden->assign({1, 2, 3});
    // The three values fit the three cells, so this flag alone is what keeps the property out of
    // the grid.
    hidden->is_for_output = false;
    return mesh;
}
} // namespace

TEST(VtkMappedMeshSource, PresentsTheMeshWithoutCopying)
{
    // Declared before the source and therefore destroyed after it: the grid points into the mesh,
    // which has to live longer.
    auto const mesh = makeMixedMesh();
    vtkNew<MeshLib::VtkMappedMeshSource> source;
    source->setMesh(mesh.get());
    source->Update();
    vtkUnstructuredGrid* grid = source->GetOutput();

    ASSERT_EQ(grid->GetNumberOfPoints(), 6);
    // The cast gives null for any other array class, so this shows that the points are the mapped
    // array and not a copy.
    EXPECT_NE(Coordinates::SafeDownCast(grid->GetPoints()->GetData()), nullptr);
    ASSERT_EQ(grid->GetNumberOfCells(), 3);
    EXPECT_EQ(grid->GetCellType(0), 5);
    EXPECT_EQ(grid->GetCellType(1), 13);
    EXPECT_EQ(grid->GetCellType(2), 9);
    vtkNew<vtkIdList> ids;
    grid->GetCellPoints(1, ids);
    std::vector<vtkIdType> prism(ids->GetPointer(0), ids->GetPointer(0) + ids->GetNumberOfIds());
    // The mesh lists the prism as nodes 0 to 5; for VTK the two triangles change places, while the
    // order within each is kept.
    EXPECT_THAT(prism, ElementsAre(3, 4, 5, 0, 1, 2));

    // Cell and point arrays borrow the property storage.
    auto& props = mesh->getProperties();
    auto* materials = grid->GetCellData()->GetArray("MaterialIDs");
    ASSERT_NE(materials, nullptr);
    // Equal addresses show that the grid uses the property's own memory; equal values would also
    // pass for a copy.
    EXPECT_EQ(materials->GetVoidPointer(0), props.getPropertyVector<int>("MaterialIDs")->data());
    auto* temperature = grid->GetPointData()->GetArray("temperature_ic");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->GetVoidPointer(0),
              props.getPropertyVector<double>("temperature_ic")->data());
    // Integration point data goes to the field data, where VTK does not require one tuple per
    // point or cell.
    auto* ip = grid->GetFieldData()->GetArray("ip");
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->GetNumberOfComponents(), 2);
    EXPECT_EQ(ip->GetNumberOfTuples(), 2);
    // Edge, face and hidden properties are left out.
    EXPECT_EQ(grid->GetCellData()->GetNumberOfArrays(), 1);
    EXPECT_EQ(grid->GetPointData()->GetNumberOfArrays(), 1);
    EXPECT_EQ(grid->GetFieldData()->GetNumberOfArrays(), 1);
}

TEST(VtkMappedMeshSource, PiecesAboveZeroAreEmpty)
{
    auto const mesh = makeMixedMesh();
    vtkNew<MeshLib::VtkMappedMeshSource> source;
    source->setMesh(mesh.get());
    // Asks for piece 1 of 2 without ghost levels. Piece 0 holds the whole mesh, so if other pieces
    // held it too, a reader that works in pieces would get each cell several times.
    source->UpdatePiece(1, 2, 0);
    EXPECT_EQ(source->GetOutput()->GetNumberOfPoints(), 0);
    EXPECT_EQ(source->GetOutput()->GetNumberOfCells(), 0);
    source->UpdatePiece(0, 2, 0);
    EXPECT_EQ(source->GetOutput()->GetNumberOfCells(), 3);
}

TEST(VtkMappedMeshSource, UnhandledPropertyTypeIsFatal)
{
    auto const mesh = makeMixedMesh();
    // The property has no values, so its type alone must trigger the error. A property of an
    // unsupported type stops the program instead of silently vanishing from the output.
    mesh->getProperties().addPropertyVector<short>("shorts", MeshItemType::Node);
    vtkNew<MeshLib::VtkMappedMeshSource> source;
    // Kept outside the checked call: binding the mesh must not fail, since the properties are
    // converted only on update.
    source->setMesh(mesh.get());
    testing_helpers::expectFatal(
        [&] { source->Update(); },
        "Mesh property 'shorts' of unhandled data type 'MeshLib::PropertyVector<short>'. "
        "Please check the data type of the mesh properties. The available data types "
        "are:\n\t double,\n\t float,\n\t int,\n\t unsigned,\n\t long,\n\t long long,\n\t "
        "unsigned long long,\n\t char,\n\t unsigned char,\n\t uint8_t.");
}

TEST(VtkMappedMeshSource, PrintsTheMeshName)
{
    vtkNew<MeshLib::VtkMappedMeshSource> source;
    EXPECT_STREQ(source->GetClassName(), "VtkMappedMeshSource");
    EXPECT_TRUE(source->IsA("vtkUnstructuredGridAlgorithm"));
    // Without input ports it can only stand at the start of a pipeline.
    EXPECT_EQ(source->GetNumberOfInputPorts(), 0);
    std::ostringstream none;
    // Printing has to work before a mesh is bound, so the null case is tried first.
    source->Print(none);
    EXPECT_THAT(none.str(), HasSubstr("Mesh: (none)\n"));
    // Declared after the source, so it is destroyed first; the source must not reach into the mesh
    // during its own destruction.
    auto const mesh = makeMixedMesh();
    source->setMesh(mesh.get());
    std::ostringstream named;
    source->Print(named);
    EXPECT_THAT(named.str(), HasSubstr("Mesh: mixed\n"));
}
