// Whole conversions of small decks: which files are written, what the
// project lists, and that every sub-mesh points back at the domain.

#include "TestHelpers.h"
#include "VtkTestHelpers.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridReader.h>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Reads the project as text, not as XML, so the result depends on the writer's layout: one mesh
// element to a line, indented by eight spaces. Names come back in file order, which lets the
// callers check the order of the list as well as its content.
std::vector<std::string> projectMeshes(fs::path const& prj)
{
    std::vector<std::string> meshes;
    // The eight spaces tell the project's mesh list from the mesh references inside conditions,
    // which the writer indents by twenty. A line "        <mesh>plan_27.vtu</mesh>" yields
    // "plan_27.vtu"; the same element deeper in the document does not match.
    std::regex const mesh_line("^        <mesh>(.*)</mesh>$");
    for (auto const& line : splitLines(readFile(prj)))
    {
        std::smatch m;
        if (std::regex_match(line, m, mesh_line))
            meshes.push_back(m[1]);
    }
    return meshes;
}

// Directory iteration has no specified order, so the names go into a set and callers compare
// content alone. The listing does not descend: a subdirectory would appear under its own name. A
// directory that does not exist makes the iterator throw, which ends the test as a failure.
std::set<std::string> filesIn(fs::path const& dir)
{
    std::set<std::string> names;
    for (auto const& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

/// Every node of a sub-mesh sits where its bulk node sits in the domain, and
/// every bulk element index is a domain cell.
void expectPointsBackIntoDomain(vtkUnstructuredGrid& sub, vtkUnstructuredGrid& domain,
                                std::string const& name)
{
    auto* bulk_nodes = sub.GetPointData()->GetArray("bulk_node_ids");
    // A failed ASSERT returns from this helper, not from the test that called it, so the caller
    // carries on with its next mesh. The name is streamed into each message because the callers
    // run this in a loop over files.
    ASSERT_NE(bulk_nodes, nullptr) << name;
    ASSERT_EQ(bulk_nodes->GetNumberOfTuples(), sub.GetNumberOfPoints()) << name;
    for (vtkIdType i = 0; i < sub.GetNumberOfPoints(); ++i)
    {
        auto const b = static_cast<vtkIdType>(bulk_nodes->GetTuple1(i));
        // Has to come before domain.GetPoint below, which does not check its index: an id past the
        // last domain node would read outside the point array.
        ASSERT_LT(b, domain.GetNumberOfPoints()) << name;
        double p[3];
        double q[3];
        sub.GetPoint(i, p);
        domain.GetPoint(b, q);
        // Compared without a tolerance. The sub-mesh must hold the same doubles as the domain, so
        // a coordinate that was rounded on its way into either file fails here.
        EXPECT_EQ(p[0], q[0]) << name << " node " << i;
        EXPECT_EQ(p[1], q[1]) << name << " node " << i;
        EXPECT_EQ(p[2], q[2]) << name << " node " << i;
    }
    // The cell array is optional: a mesh without it passes on its nodes alone. Where it exists,
    // the indices are checked against the domain's cell count, not against the geometry of the
    // cell they name.
    if (auto* bulk_elements = sub.GetCellData()->GetArray("bulk_element_ids"))
    {
        for (vtkIdType i = 0; i < bulk_elements->GetNumberOfTuples(); ++i)
            EXPECT_LT(bulk_elements->GetTuple1(i), domain.GetNumberOfCells()) << name;
    }
}
} // namespace

TEST(PipelineEndToEnd, ExportPlanWritesAndListsTheMeshesInOrder)
{
    TempDir dir;
    auto const run = runInp2veldProgram({testData("pipeline/plan.inp"), "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    auto const out = dir / "out";

    // Comparing whole sets makes a surplus file fail just like a missing one. The twelve names are
    // the project, the domain and ten sub-meshes, which is the "10 written" of the summary line
    // checked below.
    EXPECT_EQ(filesIn(out),
              (std::set<std::string>{"plan.prj", "plan_domain.vtu", "plan_27.vtu", "plan_FIX.vtu",
                                     "plan_HOTSIDE.vtu", "plan_ALLEL_volume.vtu",
                                     "plan_dload_TOPEL_P2.vtu", "plan_dload__auto_dload_P2_P2.vtu",
                                     "plan_allnodes.vtu", "plan_film_SIDE_F4.vtu",
                                     "plan_dflux_TOPEL_S2.vtu", "plan_dflux_bf_ALLEL.vtu"}));
    // Node sets in name order, surfaces of loads, the all-nodes mesh, films,
    // fluxes; volumes are written but not listed.
    EXPECT_THAT(projectMeshes(out / "plan.prj"),
                ElementsAre("plan_domain.vtu", "plan_27.vtu", "plan_FIX.vtu", "plan_HOTSIDE.vtu",
                            "plan_dload_TOPEL_P2.vtu", "plan_dload__auto_dload_P2_P2.vtu",
                            "plan_allnodes.vtu", "plan_film_SIDE_F4.vtu", "plan_dflux_TOPEL_S2.vtu",
                            "plan_dflux_bf_ALLEL.vtu"));
    // The files are announced in plan order, each after its mesh's own
    // lines, though they are written on background threads.
    std::vector<std::string> announced;
    std::string previous;
    for (auto const& line : splitLines(run.out))
    {
        std::string const prefix = "info: Writing VTU file: out/";
        // Searching backwards from position 0 can match at the very start of the line and nowhere
        // else, so this is a test for a prefix that does not scan the rest of the line.
        if (line.rfind(prefix, 0) == 0)
        {
            announced.push_back(line.substr(prefix.size()));
            if (announced.back() == "plan_ALLEL_volume.vtu")
            {
                // At this point previous still holds the line before the announcement. The check
                // therefore fails if output about another mesh slips in between a mesh's own line
                // and the line about its file.
                EXPECT_EQ(previous,
                          "info: Volume sub-mesh 'plan_ALLEL_volume': 27 nodes, 8 elements");
            }
            if (announced.back() == "plan_allnodes.vtu")
            {
                EXPECT_EQ(previous, "info: Sub-mesh 'plan_allnodes': 27 nodes, 25 elements");
            }
        }
        // Must stay the last statement of the loop. Set any earlier, it would make the checks
        // above compare the announcement with itself.
        previous = line;
    }
    EXPECT_THAT(announced,
                ElementsAre("plan_domain.vtu", "plan_27.vtu", "plan_FIX.vtu", "plan_HOTSIDE.vtu",
                            "plan_ALLEL_volume.vtu", "plan_dload_TOPEL_P2.vtu",
                            "plan_dload__auto_dload_P2_P2.vtu", "plan_allnodes.vtu",
                            "plan_film_SIDE_F4.vtu", "plan_dflux_TOPEL_S2.vtu",
                            "plan_dflux_bf_ALLEL.vtu"));
    // The two counts differ by one because plan_ALLEL_volume.vtu is written but left out of the
    // project's mesh list: 10 - 1 = 9. The domain is in neither number.
    EXPECT_THAT(run.out, HasSubstr("info: Sub-meshes: 10 written, 9 listed in the project\n"));
    EXPECT_THAT(run.out, HasSubstr("info: Wrote 9 nodal temperature values to domain mesh\n"));

    auto const domain = readVtu(out / "plan_domain.vtu");
    ASSERT_EQ(domain->GetNumberOfPoints(), 27);
    ASSERT_EQ(domain->GetNumberOfCells(), 8);
    for (auto const& name : filesIn(out))
    {
        // The project file is skipped because the VTK reader cannot read it, and the domain
        // because it is what the others are measured against. The volume mesh is still checked,
        // although the project does not list it.
        if (name == "plan_domain.vtu" || fs::path(name).extension() != ".vtu")
            continue;
        auto const sub = readVtu(out / name);
        // Without this an empty mesh would pass, since the node loop in expectPointsBackIntoDomain
        // would have nothing to compare.
        ASSERT_GT(sub->GetNumberOfPoints(), 0) << name;
        expectPointsBackIntoDomain(*sub, *domain, name);
    }

    // The all-nodes mesh carries the domain temperatures of its nodes.
    auto const all = readVtu(out / "plan_allnodes.vtu");
    EXPECT_EQ(all->GetNumberOfPoints(), 27);
    auto* domain_t = domain->GetPointData()->GetArray("temperature_ic");
    auto* all_t = all->GetPointData()->GetArray("temperature_ic");
    // Temperatures are looked up through the bulk ids, so the test does not require the all-nodes
    // mesh to number its nodes as the domain does.
    auto* bulk = all->GetPointData()->GetArray("bulk_node_ids");
    ASSERT_NE(domain_t, nullptr);
    ASSERT_NE(all_t, nullptr);
    for (vtkIdType i = 0; i < all->GetNumberOfPoints(); ++i)
        EXPECT_EQ(all_t->GetTuple1(i),
                  domain_t->GetTuple1(static_cast<vtkIdType>(bulk->GetTuple1(i))));
}

TEST(PipelineEndToEnd, InstancesArePlacedNumberedAndGivenTheirMaterials)
{
    TempDir dir;
    auto const run = runInp2veldProgram({testData("pipeline/instances.inp"), "."}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    auto const domain = readVtu(dir / "instances_domain.vtu");

    // I1, I2, J in name order: 8 + 8 + 12 nodes, 1 + 1 + 2 cells.
    ASSERT_EQ(domain->GetNumberOfPoints(), 28);
    ASSERT_EQ(domain->GetNumberOfCells(), 4);
    auto point = [&](vtkIdType i)
    {
        std::array<double, 3> p{};
        domain->GetPoint(i, p.data());
        return p;
    };
    // The rotation is computed in floating point, where the cosine of 90 degrees does not come out
    // as exactly zero, so x and y get a tolerance. A turn about the z axis leaves z alone, which
    // is why z is compared exactly.
    auto near = [](std::array<double, 3> const& a, std::array<double, 3> const& b)
    { return std::abs(a[0] - b[0]) < 1e-12 && std::abs(a[1] - b[1]) < 1e-12 && a[2] == b[2]; };
    EXPECT_EQ(point(6), (std::array<double, 3>{1, 1, 1}));
    // I2: translated by (5, 0, 0), then turned 90 degrees about the z axis
    // through (5, 0, 0): (6, 0, 0) goes to (5, 1, 0), (6, 1, 1) to (4, 1, 1).
    EXPECT_TRUE(near(point(8), {5, 0, 0}));
    // The nodes of I2 start at index 8. Point 9 is its second node: (1, 0, 0) moves to (6, 0, 0),
    // which lies (1, 0) from the axis and turns to (0, 1), giving (5, 1, 0). Translating after the
    // turn would give another place.
    EXPECT_TRUE(near(point(9), {5, 1, 0}));
    EXPECT_TRUE(near(point(14), {4, 1, 1}));
    // J: translated by (0, 0, 3).
    EXPECT_EQ(point(16), (std::array<double, 3>{0, 0, 3}));
    // J starts at index 8 + 8 = 16 and has 12 nodes, so 27 is its last one: (2, 1, 1) before the
    // shift by 3 in z.
    EXPECT_EQ(point(27), (std::array<double, 3>{2, 1, 4}));

    // 12 is VTK's number for a linear hexahedron, VTK_HEXAHEDRON.
    for (vtkIdType c = 0; c < 4; ++c)
        EXPECT_EQ(domain->GetCellType(c), 12) << c;
    auto* ids = domain->GetCell(1)->GetPointIds();
    std::vector<vtkIdType> cell1;
    for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
        cell1.push_back(ids->GetId(k));
    // Cell 1 belongs to I2, so its node indices are those of the first cube shifted by the 8 nodes
    // of I1, in the same order.
    EXPECT_THAT(cell1, ElementsAreArray({8, 9, 10, 11, 12, 13, 14, 15}));

    // Materials in name order: A = 0, B = 1; the cube is B, the bar A.
    auto* materials = domain->GetCellData()->GetArray("MaterialIDs");
    ASSERT_NE(materials, nullptr);
    // GetTuple1 returns a double whatever the array holds, so the stored type needs a check of its
    // own.
    EXPECT_EQ(std::string(materials->GetClassName()), "vtkIntArray");
    std::vector<double> m;
    for (vtkIdType c = 0; c < 4; ++c)
        m.push_back(materials->GetTuple1(c));
    EXPECT_THAT(m, ElementsAre(1, 1, 0, 0));
}

TEST(PipelineEndToEnd, DeckWithoutUsableElementsCreatesNoOutputDirectory)
{
    TempDir dir;
    // The nodes and the connectivity are complete, so the element type is the one thing that keeps
    // this deck from giving a mesh.
    writeFile(dir / "shell.inp", "*HEADING\nOnly a shell element\n*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n"
                                 "3, 1, 1, 0\n4, 0, 1, 0\n*ELEMENT, TYPE=S4R\n1, 1, 2, 3, 4\n");
    auto const run = runInp2veldProgram({(dir / "shell.inp").string(), "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("warning: Unsupported ABAQUS element type: S4R\n"));
    EXPECT_THAT(run.out, HasSubstr("error: No valid elements created\n"));
    EXPECT_THAT(run.out, HasSubstr("error: Failed to create domain mesh.\n"));
    // The run must fail before it touches the file system: the output directory may be made only
    // once there is a domain mesh to put into it.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(PipelineEndToEnd, NestedOutputDirectoryIsCreatedAndReused)
{
    TempDir dir;
    auto const deck = sourcePath("examples/block.inp");
    // The first run has to create three levels of directories. The second finds them there with
    // the files of the first in them and must succeed in the same way.
    for (int run_index = 0; run_index < 2; ++run_index)
    {
        auto const run = runInp2veldProgram({deck, "out/a/b"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.out;
        auto const lines = splitLines(run.out);
        // Guards the iterator arithmetic below: with fewer than five lines, lines.end() - 5 would
        // point before the beginning.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_THAT(std::vector<std::string>(lines.end() - 5, lines.end()),
                    ElementsAre("info: === Conversion complete ===",
                                "info: Domain:    out/a/b/block_domain.vtu",
                                "info: Sub-meshes: 3 written, 2 listed in the project",
                                "info: PRJ:       out/a/b/block.prj",
                                ::testing::MatchesRegex("info: Converted in [0-9]+\\.[0-9][0-9] "
                                                        "s, peak memory [0-9]+ MiB")));
    }
    EXPECT_TRUE(fs::exists(dir / "out/a/b/block.prj"));
}

TEST(PipelineEndToEnd, UnwritableDomainFileEndsTheRun)
{
    // A directory in place of the file stops the write even for a user whom permission bits would
    // not hold back, so the test gives the same result under any account.
    TempDir dir;
    // The output directory exists but the domain file is a directory.
    fs::create_directories(dir / "out/block_domain.vtu");
    auto const run = runInp2veldProgram({sourcePath("examples/block.inp"), "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("info: Writing VTU file: out/block_domain.vtu\n"));
    EXPECT_THAT(run.out, HasSubstr("error: Failed to write domain VTU.\n"));
    EXPECT_FALSE(fs::exists(dir / "out/block.prj"));
}

TEST(PipelineEndToEnd, UnwritableSubMeshFileIsAnErrorLeftOutOfTheProject)
{
    TempDir dir;
    // The node-set file's name is taken by a directory.
    fs::create_directories(dir / "out/block_FIX.vtu");
    auto const run = runInp2veldProgram({sourcePath("examples/block.inp"), "out"}, dir.path());
    // The run goes on to its end, yet the status is 1, so a calling script can still see that a
    // mesh is missing.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("info: Writing VTU file: out/block_FIX.vtu\n"));
    // One error line with the reason, in the log; the run goes on.
    EXPECT_THAT(run.out, HasSubstr("error: Cannot write file out/block_FIX.vtu: Is a directory\n"));
    EXPECT_THAT(run.out, HasSubstr("error: Conversion finished with 1 error(s)\n"));
    // The reason for the failure belongs in the log on the standard output. Text on the error
    // stream would mean that a library had printed it a second time.
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_directory(dir / "out/block_FIX.vtu"));
    // The project names neither the file nor the conditions on it.
    EXPECT_THAT(projectMeshes(dir / "out/block.prj"),
                ElementsAre("block_domain.vtu", "block_dload_TOP_P2.vtu"));
    EXPECT_THAT(readFile(dir / "out/block.prj"), Not(HasSubstr("block_FIX")));
    EXPECT_THAT(run.out, HasSubstr("warning: *BOUNDARY on 'FIX', DOF 1 to 3, step 1 is left out "
                                   "of the project: its mesh 'block_FIX' was not written (the "
                                   "file could not be written)\n"));
    // The meshes after it are written whole.
    EXPECT_EQ(readVtu(dir / "out/block_BLOCK_volume.vtu")->GetNumberOfCells(), 8);
    EXPECT_EQ(readVtu(dir / "out/block_dload_TOP_P2.vtu")->GetNumberOfCells(), 4);
}

// Two meshes of one file name: the node set BLOCK_volume and the volume of
// the element set BLOCK. The generated name keeps its file; the node set
// gets its own, and the project refers to it.
TEST(PipelineEndToEnd, NodeSetNamedLikeAVolumeGetsAFileOfItsOwn)
{
    TempDir dir;
    std::string deck = readFile(sourcePath("examples/block.inp"));
    // The search restarts at the front after each replacement and ends because the new name does
    // not contain "FIX". A replacement that did contain it would loop forever. Definition and uses
    // are renamed together, so the deck stays consistent.
    for (std::size_t at = 0; (at = deck.find("FIX")) != std::string::npos;)
        deck.replace(at, 3, "BLOCK_volume");
    {
        // The stream is a temporary, destroyed at the end of the statement, so the deck is flushed
        // and closed before the program reads it.
        std::ofstream(dir / "block.inp") << deck;
    }
    // Meshes are written on background threads, so two of them sharing one file might still come
    // out right by luck. Five runs in a row, four of them over existing files, must give the same
    // result.
    for (int run_index = 0; run_index < 5; ++run_index)
    {
        auto const run = runInp2veldProgram({"block.inp", "out"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_THAT(run.out, HasSubstr("warning: The mesh of node set 'BLOCK_volume' would be "
                                       "written as 'block_BLOCK_volume.vtu', which is also the "
                                       "file of the volume of element set 'BLOCK'; it is written "
                                       "as 'block_BLOCK_volume_2.vtu'\n"));
        auto const volume = readVtu(dir / "out/block_BLOCK_volume.vtu");
        // The sizes show which mesh ended up in which file: the volume has 27 nodes and 8 cells,
        // the node set 9 and 4.
        EXPECT_EQ(volume->GetNumberOfPoints(), 27);
        EXPECT_EQ(volume->GetNumberOfCells(), 8);
        auto const node_set = readVtu(dir / "out/block_BLOCK_volume_2.vtu");
        EXPECT_EQ(node_set->GetNumberOfPoints(), 9);
        EXPECT_EQ(node_set->GetNumberOfCells(), 4);
        std::string const project = readFile(dir / "out/block.prj");
        EXPECT_THAT(project, HasSubstr("<mesh>block_BLOCK_volume_2.vtu</mesh>"));
        // With the extension the name is an entry of the mesh list, without it a reference from a
        // condition. Both have to follow the renaming, and no condition may refer to the volume.
        EXPECT_THAT(project, HasSubstr("<mesh>block_BLOCK_volume_2</mesh>"));
        EXPECT_THAT(project, Not(HasSubstr("<mesh>block_BLOCK_volume</mesh>")));
    }
}

// The parameter is the file name of a deck in the corpus. The pointers refer to string literals,
// so they stay valid for the whole run.
class CorpusConversion : public ::testing::TestWithParam<char const*>
{
};

// Real decks convert, and every file they write is read back: the meshes by
// VTK's reader, the project file by an XML parser.
TEST_P(CorpusConversion, WritesReadableOutputs)
{
    // corpusMissing returns the reason why a deck cannot be used, or an empty string when it is
    // there. A machine without the corpus thus reports these tests as skipped, not failed.
    if (auto const missing = corpusMissing(GetParam()); !missing.empty())
    {
        GTEST_SKIP() << missing;
    }
    auto const deck = corpusPath(GetParam());
    TempDir dir;
    auto const run = runInp2veldProgram({deck, "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("info: === Conversion complete ===\n"));

    auto const out = dir / "out";
    // The program names its outputs after the deck without its last extension:
    // "ferrite_twoinstances.inp" leads to "ferrite_twoinstances_domain.vtu".
    auto const stem = fs::path(GetParam()).stem().string();
    auto const domain = readVtu(out / (stem + "_domain.vtu"));
    ASSERT_GT(domain->GetNumberOfCells(), 0);
    EXPECT_NE(domain->GetCellData()->GetArray("MaterialIDs"), nullptr);
    for (auto const& name : filesIn(out))
    {
        if (fs::path(name).extension() == ".vtu" && name != stem + "_domain.vtu")
        {
            auto const sub = readVtu(out / name);
            EXPECT_GT(sub->GetNumberOfPoints(), 0) << name;
            expectPointsBackIntoDomain(*sub, *domain, name);
        }
    }
    auto const prj = out / (stem + ".prj");
    // The command goes through a shell, hence the quoting of the path. A machine without xmllint
    // fails here too, because the shell then returns a non-zero status.
    EXPECT_EQ(std::system(("xmllint --noout " + shellQuote(prj.string())).c_str()), 0);
}

// The seven tests are numbered 0 to 6 by position, so a deck inserted in the middle changes the
// names of those after it.
INSTANTIATE_TEST_SUITE_P(RealDecks, CorpusConversion,
                         ::testing::Values("abaqusreader_cantilever_beam.inp",
                                           "ferrite_3D_IndependentMesh.inp",
                                           "ferrite_compact_tension.inp",
                                           "ferrite_twoinstances.inp",
                                           "freecad_thermomech_spine.inp",
                                           "hml_knee_soils_tie_Job-1.inp", "sanisand_drained.inp"));
