// What the options do to a whole conversion: every set written with
// --all-sets, status 3 with --strict when something was left out, and
// compressed files that read back as the plain ones.

#include "TestHelpers.h"
#include "VtkTestHelpers.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <vtkCell.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridReader.h>

using namespace testing_helpers;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Returns bare file names in a sorted set, so two output folders can be compared directly,
// whatever order the directory is read in. Subfolders are not searched, and other files such as
// the project are left out.
std::set<std::string> vtuFiles(fs::path const& dir)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir))
    {
        if (entry.path().extension() == ".vtu")
            names.insert(entry.path().filename().string());
    }
    return names;
}

/// Every value of every point, cell and field array, and the points and
/// cells, as text: two grids that read back alike give the same text.
std::string contentOf(vtkUnstructuredGrid& grid)
{
    // Points, cells and arrays are written in grid order, so a mere renumbering also counts as a
    // difference. The default fmt format of a double is the shortest text that reads back to the
    // same value, so unequal coordinates never look alike.
    std::string text;
    for (vtkIdType i = 0; i < grid.GetNumberOfPoints(); ++i)
    {
        double p[3];
        grid.GetPoint(i, p);
        text += fmt::format("p {} {} {}\n", p[0], p[1], p[2]);
    }
    for (vtkIdType c = 0; c < grid.GetNumberOfCells(); ++c)
    {
        text += fmt::format("c {}", grid.GetCellType(c));
        // The grid may reuse the returned cell object on the next GetCell call, so its ids are
        // read completely before moving on.
        auto* ids = grid.GetCell(c)->GetPointIds();
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            text += fmt::format(" {}", ids->GetId(k));
        text += "\n";
    }
    // The casts to the common base class let one loop handle both kinds of data.
    for (auto* data : {static_cast<vtkFieldData*>(grid.GetPointData()),
                       static_cast<vtkFieldData*>(grid.GetCellData())})
    {
        for (int a = 0; a < data->GetNumberOfArrays(); ++a)
        {
            auto* array = data->GetArray(a);
            // The data type is part of the text, so an array that keeps its values but changes its
            // type is still noticed.
            text += fmt::format("a {} {}", array->GetName(), array->GetDataTypeAsString());
            for (vtkIdType t = 0; t < array->GetNumberOfTuples(); ++t)
                for (int k = 0; k < array->GetNumberOfComponents(); ++k)
                    text += fmt::format(" {}", array->GetComponent(t, k));
            text += "\n";
        }
    }
    return text;
}
} // namespace

// Converts one deck with and without --all-sets into separate folders and compares what was
// written. The deck lies outside the source tree, so the test is skipped where it is absent.
TEST(AllSetsOption, PartLevelSetsAreWrittenThroughTheirInstance)
{
    auto const deck = sourcePath("../shared/corpus/ferrite_compact_tension.inp");
    if (!fs::exists(deck))
        GTEST_SKIP() << "../shared/corpus not found beside the source tree: " << deck;
    TempDir dir;
    auto const plain = runInp2veldProgram({deck, "plain"}, dir.path());
    auto const all = runInp2veldProgram({deck, "all", "--all-sets"}, dir.path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(all.status, 0) << all.out;
    // A mesh-only deck: without the option the domain alone.
    EXPECT_EQ(vtuFiles(dir / "plain"), std::set<std::string>{"ferrite_compact_tension_domain.vtu"});
    std::string const stem = "ferrite_compact_tension_Part-2-1.";
    auto const files = vtuFiles(dir / "all");
    // Each of these sets must give two files, one under its own name and one ending in _volume.
    // Only their presence is checked, so further sets in the deck do not matter.
    for (std::string const set : {"Symmetry", "Hole", "CrackZone"})
    {
        EXPECT_TRUE(files.contains(stem + set + ".vtu")) << set;
        EXPECT_TRUE(files.contains(stem + set + "_volume.vtu")) << set;
    }
    // The project is the same either way.
    EXPECT_EQ(readFile(dir / "plain/ferrite_compact_tension.prj"),
              readFile(dir / "all/ferrite_compact_tension.prj"));

    // Each sub-mesh points back at domain nodes with the same coordinates.
    auto const domain = readVtu(dir / "all/ferrite_compact_tension_domain.vtu");
    for (auto const& name : files)
    {
        if (name == "ferrite_compact_tension_domain.vtu")
            continue;
        SCOPED_TRACE(name);
        auto const sub = readVtu(dir / "all" / name);
        ASSERT_GT(sub->GetNumberOfPoints(), 0);
        auto* bulk = sub->GetPointData()->GetArray("bulk_node_ids");
        ASSERT_NE(bulk, nullptr);
        for (vtkIdType i = 0; i < sub->GetNumberOfPoints(); ++i)
        {
            // The array is read as double and cast back to an index. The range check has to come
            // before GetPoint uses it.
            auto const b = static_cast<vtkIdType>(bulk->GetTuple1(i));
            ASSERT_LT(b, domain->GetNumberOfPoints());
            double p[3];
            double q[3];
            sub->GetPoint(i, p);
            domain->GetPoint(b, q);
            // Compared without tolerance: the domain and the sub-mesh are expected to write the
            // very same coordinate values.
            ASSERT_EQ(p[0], q[0]);
            ASSERT_EQ(p[1], q[1]);
            ASSERT_EQ(p[2], q[2]);
        }
    }
}

// The first two cases share a deck and differ in the option, which shows that --strict alone turns
// the omission into status 3. The third shows that --strict stays at 0 when a deck converts
// completely.
TEST(StrictOption, ThreeWhenSomethingWasLeftOutZeroOtherwise)
{
    TempDir dir;
    // The S4R element lies on the bottom face of the hexahedron and is the part that the
    // conversion leaves out. The deck is passed by bare name below, which works because the
    // program is run in this folder.
    writeFile(dir / "shell.inp", "*HEADING\nA hexahedron and a shell element\n*NODE\n"
                                 "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
                                 "5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
                                 "*ELEMENT, TYPE=C3D8\n1, 1, 2, 3, 4, 5, 6, 7, 8\n"
                                 "*ELEMENT, TYPE=S4R\n2, 1, 2, 3, 4\n");
    struct Case
    {
        std::vector<std::string> args;
        int status;
    };
    for (auto const& c : std::vector<Case>{
             {{"shell.inp", "a", "--strict"}, 3},
             {{"shell.inp", "b"}, 0},
             {{"--strict", sourcePath("examples/block.inp"), "c"}, 0},
         })
    {
        auto const run = runInp2veldProgram(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << c.args[0] << "\n" << run.out;
        // Everything is written all the same.
        EXPECT_THAT(run.out, HasSubstr("info: === Conversion complete ===\n"));
    }
}

// Converts the same deck twice and compares the files by what a reader gets from them, since their
// bytes differ by design.
TEST(CompressOption, CompressedFilesReadBackAsThePlainOnes)
{
    TempDir dir;
    auto const deck = testData("pipeline/plan.inp");
    ASSERT_EQ(runInp2veldProgram({deck, "plain"}, dir.path()).status, 0);
    ASSERT_EQ(runInp2veldProgram({"--compress", deck, "zipped"}, dir.path()).status, 0);
    auto const files = vtuFiles(dir / "plain");
    ASSERT_EQ(vtuFiles(dir / "zipped"), files);
    // Guards against a loop over few or no files, which would pass without proving much.
    ASSERT_GT(files.size(), 5u);
    for (auto const& name : files)
    {
        SCOPED_TRACE(name);
        // Looking for the compressor attribute in one file and its absence in the other shows that
        // the option took effect. Without this, two plain files would pass the content comparison
        // as well.
        std::string const zipped = readFile(dir / "zipped" / name);
        EXPECT_THAT(zipped, HasSubstr("compressor=\"vtkZLibDataCompressor\""));
        EXPECT_THAT(readFile(dir / "plain" / name), Not(HasSubstr("compressor=")));
        EXPECT_EQ(contentOf(*readVtu(dir / "zipped" / name)),
                  contentOf(*readVtu(dir / "plain" / name)));
    }
    // The project file is compared byte for byte, as compression concerns the mesh files only.
    EXPECT_EQ(readFile(dir / "plain/plan.prj"), readFile(dir / "zipped/plan.prj"));
}
