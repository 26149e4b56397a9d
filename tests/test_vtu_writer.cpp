/*
 * Writes small meshes as VTU files, reads them back through VTK's reader or as raw bytes, and
 * compares the result with the source mesh, with fixed text or with the output of VTK's own
 * classes. Much of the input comes from makeAllKindsMesh; readBack loads a file into a grid and
 * expectGridMatchesMesh checks that grid, so values changed in the mesh builder must also change
 * in the tests that expect them. Tests that judge messages create their capture objects before the
 * call under test. Further tests cover failing writes, the buffered Base64 stream and the
 * shortening of VTK messages for the log.
 */
#include "LogCapture.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtkBufferedBase64Stream.h"
#include "MeshLib/Vtk/VtkMappedMeshSource.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "MeshTestHelpers.h"
#include "TestHelpers.h"
#include "VtkTestHelpers.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <vtkBase64OutputStream.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkLogger.h>
#include <vtkNew.h>
#include <vtkOutputWindow.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridReader.h>
#include <vtkXMLUnstructuredGridWriter.h>

using MeshLib::CellType;
using MeshLib::MeshItemType;
using MeshLib::Node;
using ::testing::HasSubstr;
using testing_helpers::LogCapture;
using testing_helpers::readFile;
using testing_helpers::TempDir;
using testing_helpers::VtkOutputCapture;

namespace
{
// The two lists run in parallel: index 3 holds TRI3 here and 5 in vtk_types. A new kind needs an
// entry at the same index in both, and the literal cell count of 15 in the round trip test has to
// follow.
std::vector<CellType> const all_kinds = {
    CellType::POINT1, CellType::LINE2,  CellType::LINE3,   CellType::TRI3,     CellType::TRI6,
    CellType::QUAD4,  CellType::QUAD8,  CellType::TET4,    CellType::TET10,    CellType::HEX8,
    CellType::HEX20,  CellType::PRISM6, CellType::PRISM15, CellType::PYRAMID5, CellType::PYRAMID13};
std::vector<int> const vtk_types = {1, 3, 21, 5, 22, 9, 23, 10, 24, 12, 25, 13, 26, 14, 27};

/// One reference element of every kind, each over its own nodes shifted
/// along x, with the four properties a converted mesh carries.
std::unique_ptr<MeshLib::Mesh> makeAllKindsMesh()
{
    std::vector<Node*> nodes;
    std::vector<MeshLib::Element*> elements;
    for (std::size_t k = 0; k < all_kinds.size(); ++k)
    {
        std::vector<Node*> own;
        for (auto x : testing_helpers::referenceCoordinates(all_kinds[k]))
        {
            // Kind k moves by 2k, so TRI3 at index 3 moves by 6. Nodes at the same reference
            // position in different kinds thus get different coordinates, and a mix-up between
            // cells shows.
            x[0] += 2.0 * static_cast<double>(k);
            own.push_back(new Node(x));
        }
        // Listed in reverse so that node order and connectivity differ.
        std::vector<Node*> element_nodes(own.begin(), own.end());
        // POINT1 fills position 0, then LINE2 puts its second node at position 1 and its first at
        // position 2, so its connectivity reads 2, 1 instead of a plain count upwards.
        nodes.insert(nodes.end(), own.rbegin(), own.rend());
        elements.push_back(MeshLib::createElement(all_kinds[k], element_nodes.data()));
    }
    auto mesh = MeshLib::createMesh("all", std::move(nodes), std::move(elements));
    auto& p = mesh->getProperties();
    // In both groups the properties are added in another order than the file is expected to list
    // them, so the round trip test can tell a fixed name order from the order of insertion.
    auto* temperature = p.addPropertyVector<double>("temperature_ic", MeshItemType::Node);
    auto* bulk_nodes = p.addPropertyVector<std::size_t>("bulk_node_ids", MeshItemType::Node);
    for (std::size_t i = 0; i < mesh->getNodeCount(); ++i)
    {
        // Multiples of 0.5 are exact in binary floating point, which lets the tests compare with
        // EXPECT_EQ and no tolerance.
        temperature->push_back(0.5 * static_cast<double>(i));
        bulk_nodes->push_back(1000 + i);
    }
    auto* bulk_elements = p.addPropertyVector<std::size_t>("bulk_element_ids", MeshItemType::Cell);
    auto* materials = p.addPropertyVector<int>("MaterialIDs", MeshItemType::Cell);
    for (std::size_t i = 0; i < mesh->getElementCount(); ++i)
    {
        // The shift binds tighter than the bitwise or, so element 4 gets 2^40 + 4 = 1099511627780.
        // Such values don't fit in 32 bits, so an id narrowed on its way through the file would be
        // noticed.
        bulk_elements->push_back(std::size_t{1} << 40 | i);
        // Materials repeat 0, 1, 2 along the elements; element 4 gets 1, a value the data mode
        // test relies on.
        materials->push_back(static_cast<int>(i % 3));
    }
    return mesh;
}

vtkSmartPointer<vtkUnstructuredGrid> readBack(std::filesystem::path const& path)
{
    vtkNew<vtkXMLUnstructuredGridReader> reader;
    reader->SetFileName(path.string().c_str());
    reader->Update();
    // The returned smart pointer takes its own reference before the reader is destroyed, so the
    // grid outlives the reader.
    return reader->GetOutput();
}

/// Compares a read-back grid with the mesh it was written from.
void expectGridMatchesMesh(vtkUnstructuredGrid& grid, MeshLib::Mesh const& mesh)
{
    // A failed ASSERT leaves only this helper, not the test that called it. It still keeps the
    // loop below from asking the grid for points it doesn't have.
    ASSERT_EQ(grid.GetNumberOfPoints(), static_cast<vtkIdType>(mesh.getNodeCount()));
    for (std::size_t i = 0; i < mesh.getNodeCount(); ++i)
    {
        double p[3];
        grid.GetPoint(static_cast<vtkIdType>(i), p);
        // The comparison is exact in every data mode, ASCII included, so coordinates stored with
        // less precision than the mesh holds would fail.
        EXPECT_EQ(p[0], (*mesh.getNode(i))[0]);
        EXPECT_EQ(p[1], (*mesh.getNode(i))[1]);
        EXPECT_EQ(p[2], (*mesh.getNode(i))[2]);
    }
    ASSERT_EQ(grid.GetNumberOfCells(), static_cast<vtkIdType>(mesh.getElementCount()));
    vtkNew<vtkIdList> ids;
    for (std::size_t c = 0; c < mesh.getElementCount(); ++c)
    {
        auto const& e = *mesh.getElement(c);
        // Only PRISM6 is reordered; PRISM15 is compared in mesh order like the other kinds. With
        // (k + 3) % 6 the file entries 0 to 5 come from element nodes 3, 4, 5, 0, 1, 2.
        bool const linear_prism = e.getCellType() == CellType::PRISM6;
        grid.GetCellPoints(static_cast<vtkIdType>(c), ids);
        ASSERT_EQ(ids->GetNumberOfIds(), static_cast<vtkIdType>(e.getNodeCount()));
        for (unsigned k = 0; k < e.getNodeCount(); ++k)
        {
            // 6-node prisms are written top triangle first.
            unsigned const source = linear_prism ? (k + 3) % 6 : k;
            // Node IDs are compared directly with point indices, which relies on point i being
            // mesh node i, as the coordinate loop above has checked.
            EXPECT_EQ(ids->GetId(k), static_cast<vtkIdType>(e.getNode(source)->getID()))
                << "cell " << c << " entry " << k;
        }
    }
}
} // namespace

TEST(WriteVtuFile, RoundTripOfEveryElementKindAndTheProperties)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    auto const path = dir / "all.vtu";
    // Both captures have to exist before the write. Their texts are compared before readBack runs,
    // so whatever the reader reports can't enter the comparison.
    LogCapture log;
    VtkOutputCapture vtk;
    ASSERT_TRUE(MeshLib::writeVtuFile(*mesh, path.string()));
    EXPECT_EQ(log.text(), "info: Writing VTU file: " + path.string() + "\n");
    // The coordinates were streamed, never exported to a temporary copy.
    EXPECT_EQ(vtk.text(), "");

    auto const grid = readBack(path);
    expectGridMatchesMesh(*grid, *mesh);
    // Cell c is of kind all_kinds[c] because the mesh builder adds one element per kind in list
    // order.
    for (std::size_t c = 0; c < all_kinds.size(); ++c)
    {
        EXPECT_EQ(grid->GetCellType(static_cast<vtkIdType>(c)), vtk_types[c]) << "cell " << c;
    }

    auto* materials = grid->GetCellData()->GetArray("MaterialIDs");
    auto* bulk_elements = grid->GetCellData()->GetArray("bulk_element_ids");
    auto* bulk_nodes = grid->GetPointData()->GetArray("bulk_node_ids");
    auto* temperature = grid->GetPointData()->GetArray("temperature_ic");
    // GetArray returns null for an unknown name, so the test has to stop here before the pointers
    // are used.
    ASSERT_TRUE(materials && bulk_elements && bulk_nodes && temperature);
    EXPECT_EQ(materials->GetDataTypeSize(), 4);
    EXPECT_EQ(bulk_elements->GetDataTypeSize(), 8);
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c)
    {
        EXPECT_EQ(materials->GetVariantValue(c).ToInt(), c % 3);
        // Reading through a variant keeps the value an integer, whereas GetComponent would pass it
        // through a double.
        EXPECT_EQ(bulk_elements->GetVariantValue(c).ToTypeUInt64(),
                  (vtkTypeUInt64{1} << 40) | static_cast<vtkTypeUInt64>(c));
    }
    for (vtkIdType i = 0; i < grid->GetNumberOfPoints(); ++i)
    {
        EXPECT_EQ(bulk_nodes->GetVariantValue(i).ToTypeUInt64(),
                  1000u + static_cast<vtkTypeUInt64>(i));
        EXPECT_EQ(temperature->GetComponent(i, 0), 0.5 * static_cast<double>(i));
    }

    // Array types, names and name order, and the fixed writer settings.
    std::string const text = readFile(path);
    EXPECT_THAT(text, HasSubstr("header_type=\"UInt64\""));
    EXPECT_THAT(text, HasSubstr("<AppendedData encoding=\"base64\">"));
    EXPECT_THAT(text, Not(HasSubstr("compressor=")));
    EXPECT_THAT(text, Not(HasSubstr("format=\"ascii\"")));
    auto const find = [&](std::string const& s)
    {
        // npos is the largest value of its type, so a missing second string would satisfy the
        // EXPECT_LT comparisons below. The lambda therefore reports a string that isn't found by
        // itself.
        auto const pos = text.find(s);
        EXPECT_NE(pos, std::string::npos) << s;
        return pos;
    };
    // bulk_node_ids has to come first although the mesh received temperature_ic first; likewise
    // MaterialIDs precedes bulk_element_ids below.
    EXPECT_LT(find("type=\"UInt64\" Name=\"bulk_node_ids\""),
              find("type=\"Float64\" Name=\"temperature_ic\""));
    EXPECT_LT(find("type=\"Int32\" Name=\"MaterialIDs\""),
              find("type=\"UInt64\" Name=\"bulk_element_ids\""));
    EXPECT_LT(find("<PointData>"), find("<CellData>"));
    EXPECT_THAT(text, HasSubstr("NumberOfPoints=\"" + std::to_string(mesh->getNodeCount()) + "\""));
    EXPECT_THAT(text, HasSubstr("NumberOfCells=\"15\""));
}

TEST(WriteVtuFile, SecondWriteGivesTheSameFile)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    ASSERT_TRUE(MeshLib::writeVtuFile(*mesh, (dir / "a.vtu").string()));
    // The content must be read before the second write, which goes to the same path. Equal bytes
    // then show both that the old file is replaced and that writing leaves nothing in the mesh
    // that alters a later file.
    std::string const first = readFile(dir / "a.vtu");
    ASSERT_TRUE(MeshLib::writeVtuFile(*mesh, (dir / "a.vtu").string()));
    EXPECT_EQ(readFile(dir / "a.vtu"), first);
}

// The cell arrays kept from one write serve a later write of the same
// elements (a view of the mesh) and give the same file as building them
// again; a mesh with another number of elements builds its own.
TEST(WriteVtuFile, KeptCellsGiveTheSameFile)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    // Starts out null and is filled by the write through its address. The shared pointer then
    // keeps the arrays alive for the later writes, which receive only a raw pointer.
    std::shared_ptr<MeshLib::VtuCells const> cells;
    ASSERT_TRUE(MeshLib::writeVtuFile(*mesh, (dir / "mesh.vtu").string(), &cells));
    ASSERT_NE(cells, nullptr);

    auto const view = MeshLib::Mesh::viewOf("view", *mesh);
    ASSERT_TRUE(MeshLib::writeVtuData(*view, (dir / "built.vtu").string()));
    ASSERT_TRUE(MeshLib::writeVtuData(*view, (dir / "kept.vtu").string(), cells.get()));
    EXPECT_EQ(readFile(dir / "kept.vtu"), readFile(dir / "built.vtu"));

    auto const other = testing_helpers::makeHexRow(2);
    ASSERT_TRUE(MeshLib::writeVtuData(*other, (dir / "other_built.vtu").string()));
    // The kept arrays describe 15 elements and don't fit this mesh, yet passing them must give the
    // same file as passing none.
    ASSERT_TRUE(MeshLib::writeVtuData(*other, (dir / "other_kept.vtu").string(), cells.get()));
    EXPECT_EQ(readFile(dir / "other_kept.vtu"), readFile(dir / "other_built.vtu"));
}

TEST(WriteVtuFile, EmptyMeshGivesAnEmptyGrid)
{
    TempDir dir;
    MeshLib::Mesh const empty("empty", {}, {});
    // A mesh without nodes and elements is valid input: the write succeeds and produces a file
    // that the reader accepts.
    ASSERT_TRUE(MeshLib::writeVtuFile(empty, (dir / "empty.vtu").string()));
    auto const grid = readBack(dir / "empty.vtu");
    EXPECT_EQ(grid->GetNumberOfPoints(), 0);
    EXPECT_EQ(grid->GetNumberOfCells(), 0);
}

TEST(WriteVtuFile, UnwritablePathFailsAfterTheInfoLine)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    // The parent directory doesn't exist, and the write must not create it, which the last check
    // of this test confirms.
    auto const path = dir / "missing" / "x.vtu";
    LogCapture log;
    VtkOutputCapture vtk;
    EXPECT_FALSE(MeshLib::writeVtuFile(*mesh, path.string()));
    // An unwritable path is an ordinary failure that returns false, unlike the exception a fatal
    // source error raises. The info line comes first because it is logged before opening the file
    // is tried.
    EXPECT_EQ(log.text(), "info: Writing VTU file: " + path.string() +
                              "\n"
                              "error: Cannot write file " +
                              path.string() + ": No such file or directory\n");
    // The file could not be begun, so VTK had nothing to say.
    EXPECT_EQ(vtk.text(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(VtuInterface, WithoutMeshReportsAnError)
{
    LogCapture log;
    // Constructing with a null mesh is allowed; the error appears only when write is called.
    MeshLib::VtuInterface vtu(nullptr);
    EXPECT_FALSE(vtu.write(std::string("never.vtu")));
    EXPECT_EQ(log.text(), "error: VtuInterface::write(): No mesh specified.\n");
    EXPECT_FALSE(std::filesystem::exists("never.vtu"));
}

TEST(VtuInterface, AsciiAndCompressedOutputsHoldTheSameData)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    // Pairs the writer settings with a text that occurs in the file only if they took effect,
    // since the data read back is the same for each mode.
    struct Mode
    {
        int data_mode;
        bool compress;
        std::string marker;
    };
    for (auto const& m :
         {Mode{0, false, "format=\"ascii\""}, Mode{2, true, "compressor=\"vtkZLibDataCompressor\""},
          Mode{1, false, "format=\"binary\""}})
    {
        auto const path = dir / ("mode" + std::to_string(m.data_mode) + ".vtu");
        MeshLib::VtuInterface vtu(mesh.get(), m.data_mode, m.compress);
        ASSERT_TRUE(vtu.write(path)) << m.marker;
        EXPECT_THAT(readFile(path), HasSubstr(m.marker));
        auto const grid = readBack(path);
        expectGridMatchesMesh(*grid, *mesh);
        auto* temperature = grid->GetPointData()->GetArray("temperature_ic");
        ASSERT_NE(temperature, nullptr);
        // Node 3 carries 0.5 * 3 = 1.5, and cell 4 below carries 4 % 3 = 1.
        EXPECT_EQ(temperature->GetComponent(3, 0), 1.5);
        auto* materials = grid->GetCellData()->GetArray("MaterialIDs");
        ASSERT_NE(materials, nullptr);
        EXPECT_EQ(materials->GetComponent(4, 0), 1.0);
    }
}

TEST(WriteVtuFile, FatalErrorOfTheSourceLeavesTheWriteWithoutAFile)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    // This empty array of type short is the only difference from the mesh that other tests write
    // successfully, so it is what makes the write throw.
    mesh->getProperties().addPropertyVector<short>("shorts", MeshItemType::Cell);
    auto const path = dir / "bad.vtu";
    LogCapture log;
    EXPECT_THROW(MeshLib::writeVtuFile(*mesh, path.string()), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THAT(log.text(), HasSubstr("critical: "));
}

// The buffered Base64 stream must give VTK's bytes for any split of the data
// into Write calls, including pieces that cross its internal buffer.
TEST(BufferedBase64Stream, GivesTheBytesOfVtksStreamForAnySplit)
{
    std::vector<unsigned char> data(200000);
    std::uint32_t state = 12345;
    for (auto& byte : data)
    {
        // Unsigned arithmetic wraps at 2^32, so the sequence is the same on each run. The top byte
        // is used because the low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    // Sends the same calls to either stream through the common base class. Each piece becomes one
    // StartWriting and EndWriting block with writes of 1, 2, piece and 5 bytes, so piece 4 gives a
    // block of 12 bytes.
    auto encode = [&](vtkOutputStream& stream, std::vector<std::size_t> const& pieces)
    {
        std::ostringstream out;
        // The stream keeps a pointer to this local object, so a stream passed in must not write
        // again after the lambda returns.
        stream.SetStream(&out);
        std::size_t at = 0;
        for (auto const piece : pieces)
        {
            EXPECT_EQ(1, stream.StartWriting());
            for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, piece, std::size_t{5}})
            {
                // Keeps at from passing the end of the data, so the subtraction can't wrap. The
                // longest split uses 128366 of the 200000 bytes, so the limit matters only if
                // longer splits are added.
                chunk = std::min(chunk, data.size() - at);
                EXPECT_EQ(1, stream.Write(data.data() + at, chunk));
                at += chunk;
            }
            EXPECT_EQ(1, stream.EndWriting());
        }
        return out.str();
    };
    // Base64 turns 3 bytes into 4 characters and pads the rest. Pieces 0, 1 and 2 give blocks of
    // 8, 9 and 10 bytes, which covers the three possible remainders. 65536 * 3 / 4 = 49152 bytes
    // encode to exactly 65536 characters, so 49151, 49152 and 49153 lie around that size. Piece 0
    // also makes a write of no bytes.
    std::vector<std::vector<std::size_t>> const splits = {
        {0}, {1}, {2}, {3}, {4}, {65536 * 3 / 4 + 1}, {100000}, {7, 0, 8, 49151, 49152, 30000}};
    for (auto const& split : splits)
    {
        vtkNew<vtkBase64OutputStream> reference;
        vtkNew<MeshLib::VtkBufferedBase64Stream> buffered;
        EXPECT_EQ(encode(*reference, split), encode(*buffered, split));
    }
}

// Every data mode and the compressor give the files VTK's own writer gives.
TEST(BufferedBase64Stream, WriterGivesTheFilesOfVtksWriter)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    for (int const mode : {0, 1, 2})
    {
        for (bool const compress : {false, true})
        {
            // Each writer gets its own grid: a write caches array ranges
            // in the arrays' information, which a later write would show.
            auto const write = [&](vtkXMLUnstructuredGridWriter& writer, std::string const& name)
            {
                vtkNew<MeshLib::VtkMappedMeshSource> source;
                source->setMesh(mesh.get());
                source->Update();
                vtkNew<vtkUnstructuredGrid> grid;
                // The deep copy gives the grid arrays of its own, independent of the source and of
                // the grid made for the other writer.
                grid->DeepCopy(source->GetOutput());
                writer.SetInputData(grid);
                writer.SetDataMode(mode);
                // Has an effect only for appended data, mode 2; setting it in each mode keeps the
                // two writers configured alike.
                writer.SetEncodeAppendedData(true);
                writer.SetHeaderTypeToUInt64();
                if (compress)
                    writer.SetCompressorTypeToZLib();
                else
                    writer.SetCompressorTypeToNone();
                auto const path = dir.path() / name;
                writer.SetFileName(path.string().c_str());
                EXPECT_EQ(1, writer.Write());
                return readFile(path);
            };
            vtkNew<vtkXMLUnstructuredGridWriter> reference;
            vtkNew<MeshLib::VtkBufferedXMLUnstructuredGridWriter> buffered;
            // The two file names may differ because a VTU file doesn't contain its own name. The
            // next pass overwrites both files, which is fine since the lambda has already returned
            // their content.
            EXPECT_EQ(write(*reference, "reference.vtu"), write(*buffered, "buffered.vtu"))
                << "data mode " << mode << ", compressed " << compress;
        }
    }
}

// A write that does not finish leaves the file at the path as it was and no
// temporary file beside it.
TEST(WriteVtuFile, FailedWriteLeavesTheOlderFileAsItWas)
{
    TempDir dir;
    auto const mesh = makeAllKindsMesh();
    mesh->getProperties().addPropertyVector<short>("shorts", MeshItemType::Cell);
    auto const path = dir / "old.vtu";
    // Gives the path content that no VTU write could produce, so any replacement or truncation
    // shows.
    testing_helpers::writeFile(path, "older file");
    LogCapture log;
    EXPECT_THROW(MeshLib::writeVtuFile(*mesh, path.string()), std::runtime_error);
    EXPECT_EQ(readFile(path), "older file");
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, but with a single expected entry that doesn't
    // matter. A leftover temporary file would appear as a second name.
    EXPECT_THAT(names, ::testing::ElementsAre("old.vtu"));
}

// The expected line is what remains after dropping the header with source file and line number,
// then the leading class name and address, then everything after the first line of the message.
TEST(ConciseVtkMessage, KeepsOnlyTheMessage)
{
    struct Case
    {
        char const* report;
        char const* line;
    };
    for (auto const& c : {
             // Together the cases fix the edges: an address or colon inside the message stays,
             // trailing blanks and a carriage return go, a report without an object prefix keeps
             // its text, and input without a header, even empty, comes back unchanged.
             Case{"ERROR: In /build/IO/XML/vtkXMLWriter.cxx, line 637\n"
                  "vtkXMLUnstructuredGridWriter (0x55d0c2a3b2c0): Error opening output file "
                  "\"out/x.vtu\"\n\n",
                  "Error opening output file \"out/x.vtu\""},
             Case{"ERROR: In vtkExecutive.cxx, line 753\nvtkCompositeDataPipeline (0x5): "
                  "Algorithm vtkReader returned failure for request: vtkInformation (0x6)\n"
                  "  Debug: Off\n  Modified Time: 110\n\n",
                  "Algorithm vtkReader returned failure for request: vtkInformation (0x6)"},
             Case{"Warning: In vtkReader.cxx, line 12\nvtkReader (0x1): first  \r\nsecond\n",
                  "first"},
             Case{"Generic Warning: In /src/vtkObject.cxx, line 3\nplain words\n\n", "plain words"},
             Case{"a single line", "a single line"},
             Case{"", ""},
         })
    {
        EXPECT_EQ(MeshLib::conciseVtkMessage(c.report), c.line) << c.report;
    }
}

// VTK's own reports (here a reader's) become single log lines at their
// level, and nothing reaches standard error.
TEST(SendVtkMessagesToLog, ErrorsBecomeOneErrorLine)
{
    // The output window and the verbosity belong to the whole process, so both are saved before
    // sendVtkMessagesToLog changes them. The smart pointer keeps the old window alive while
    // another one is installed.
    vtkSmartPointer<vtkOutputWindow> const previous = vtkOutputWindow::GetInstance();
    auto const verbosity = vtkLogger::GetCurrentVerbosityCutoff();
    MeshLib::sendVtkMessagesToLog();
    LogCapture log;
    ::testing::internal::CaptureStderr();
    {
        // The inner scope destroys the reader before standard error is collected, so messages from
        // its destruction would be caught too.
        vtkNew<vtkXMLUnstructuredGridReader> reader;
        reader->SetFileName("/nonexistent/in.vtu");
        reader->Update();
    }
    std::string const err = ::testing::internal::GetCapturedStderr();
    // Restored ahead of the checks, because a failing ASSERT returns at once and would leave later
    // tests with the redirected output.
    vtkOutputWindow::SetInstance(previous);
    vtkLogger::SetStderrVerbosity(verbosity);

    EXPECT_EQ(err, "");
    auto const lines = testing_helpers::splitLines(log.text());
    // Without this check, an empty log would pass the loop below without testing anything.
    ASSERT_FALSE(lines.empty());
    for (auto const& line : lines)
    {
        // A report spread over several lines would leave a continuation line without this prefix,
        // so checking each line also proves that reports were reduced to one line.
        EXPECT_THAT(line, ::testing::StartsWith("error: VTK: "));
        EXPECT_THAT(line, ::testing::Not(HasSubstr("vtkXMLUnstructuredGridReader (0x")));
    }
    EXPECT_THAT(log.text(), HasSubstr("/nonexistent/in.vtu"));
}
