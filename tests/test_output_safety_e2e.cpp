// Whole conversions in hostile surroundings: links and directories at the
// names of the outputs, a full file system, names the system refuses, two
// runs into one folder, control characters in names. Every file the run
// leaves is whole, nothing outside the output folder changes, and every
// failure is an error line with its reason and ends the run with status 1.

#include "TestHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkExecutive.h>
#include <vtkNew.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridReader.h>

using namespace testing_helpers;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
std::string const block_deck = sourcePath("examples/block.inp");

/// Number of cells of a .vtu that VTK reads without any error; -1 otherwise.
long long cellsOfWholeVtu(fs::path const& path)
{
    bool failed = false;
    vtkNew<vtkCallbackCommand> on_error;
    on_error->SetClientData(&failed);
    on_error->SetCallback([](vtkObject*, unsigned long, void* failed_flag, void*)
                          { *static_cast<bool*>(failed_flag) = true; });
    vtkNew<vtkXMLUnstructuredGridReader> reader;
    reader->AddObserver(vtkCommand::ErrorEvent, on_error);
    reader->GetExecutive()->AddObserver(vtkCommand::ErrorEvent, on_error);
    reader->SetFileName(path.c_str());
    reader->Update();
    return failed ? -1 : reader->GetOutput()->GetNumberOfCells();
}

bool haveXmllint()
{
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

bool wellFormedXml(fs::path const& path)
{
    return std::system(("xmllint --noout " + shellQuote(path.string()) + " 2>/dev/null").c_str()) ==
           0;
}

/// Names in `dir` starting with a dot: temporary files left behind.
std::set<std::string> hiddenNames(fs::path const& dir)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir))
    {
        if (auto name = entry.path().filename().string(); name.front() == '.')
        {
            names.insert(name);
        }
    }
    return names;
}

/// Every .vtu in `dir` reads whole, and the project file, if any, is
/// well-formed XML.
void expectEveryFileWhole(fs::path const& dir)
{
    for (auto const& entry : fs::directory_iterator(dir))
    {
        auto const& path = entry.path();
        if (path.extension() == ".vtu")
        {
            EXPECT_GE(cellsOfWholeVtu(path), 0) << path;
        }
        else if (path.extension() == ".prj" && haveXmllint())
        {
            EXPECT_TRUE(wellFormedXml(path)) << path;
        }
    }
    EXPECT_EQ(hiddenNames(dir), std::set<std::string>{});
}

/// A cube of n x n x n C3D8 elements of edge `size`, fixed at z = 0.
std::string cubeDeck(int const n, double const size)
{
    std::ostringstream deck;
    deck << "*HEADING\nA cube of " << n << "^3 elements\n*NODE\n";
    auto const id = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                deck << id(i, j, k) << ", " << size * i / n << ", " << size * j / n << ", "
                     << size * k / n << "\n";
    deck << "*ELEMENT, TYPE=C3D8, ELSET=ALL\n";
    int e = 1;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                deck << e++ << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
                     << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1)
                     << ", " << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", "
                     << id(i, j + 1, k + 1) << "\n";
    deck << "*NSET, NSET=FIX, GENERATE\n1, " << (n + 1) * (n + 1) << ", 1\n"
         << "*MATERIAL, NAME=STEEL\n*ELASTIC\n2.1e11, 0.3\n"
         << "*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL\n"
         << "*STEP\n*STATIC\n1., 1.\n*BOUNDARY\nFIX, 1, 3, 0.\n*END STEP\n";
    return deck.str();
}

/// Runs `script` in a private mount namespace in which `out` (relative to
/// `dir`) is a tmpfs of `size`; what the tmpfs holds at the end is copied to
/// "snapshot". False when this system allows no such namespace.
bool runOnTinyFileSystem(fs::path const& dir, std::string const& size, std::string const& script,
                         ProgramRun& run)
{
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "snapshot");
    run = runShellScript("unshare -rm true 2>/dev/null || exit 77\n"
                         "exec unshare -rm sh -c 'mount -t tmpfs -o size=" +
                             size + " tmpfs out 2>/dev/null || exit 77\n" + script +
                             "\ns=$?; cp -a out/. snapshot/; exit $s'",
                         dir);
    return run.status != 77;
}
} // namespace

// Links at the names of the outputs are replaced by the outputs, never
// followed: the files they point at stay as they were, a dangling link
// creates nothing outside the folder, and a link to a full device does not
// swallow the project.
TEST(OutputSafety, LinksAtOutputNamesAreReplacedNotFollowed)
{
    TempDir dir;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "elsewhere");
    writeFile(dir / "elsewhere/keep.txt", "precious");
    fs::create_symlink("../elsewhere/keep.txt", dir / "out/block.prj");
    fs::create_symlink("../elsewhere/absent.vtu", dir / "out/block_domain.vtu");
    fs::create_symlink("/dev/full", dir / "out/block_FIX.vtu");

    auto const run = runInp2veldProgram({block_deck, "out"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(dir / "elsewhere/keep.txt"), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "elsewhere/absent.vtu")));
    for (char const* name : {"block.prj", "block_domain.vtu", "block_FIX.vtu"})
    {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out" / name))) << name;
    }
    EXPECT_EQ(cellsOfWholeVtu(dir / "out/block_domain.vtu"), 8);
    EXPECT_EQ(cellsOfWholeVtu(dir / "out/block_FIX.vtu"), 4);
    EXPECT_THAT(readFile(dir / "out/block.prj"), HasSubstr("</VELDProject>\n"));
    expectEveryFileWhole(dir / "out");
}

// A deck whose name is that of an output (x.prj written into its own
// folder) is refused before the run reads or writes anything.
TEST(OutputSafety, DeckAtAnOutputNameIsRefused)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string output; ///< as the error names it
    };
    for (auto const& c : {Case{{"o/x.prj", "o"}, "o/x.prj"},
                          Case{{"o/../o/x.prj", "o/"}, "o/x.prj"}, Case{{"x.prj"}, "./x.prj"}})
    {
        TempDir dir;
        fs::create_directories(dir / "o");
        std::string const deck_text = readFile(block_deck);
        writeFile(dir / "o/x.prj", deck_text);
        auto const working = c.args.size() == 1 ? dir / "o" : dir.path();
        auto const run = runInp2veldProgram(c.args, working);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_THAT(run.out, HasSubstr("error: Cannot write file " + c.output +
                                       ": it is the input file " + c.args[0] + "\n"));
        EXPECT_THAT(run.out, Not(HasSubstr("Parsing INP file")));
        EXPECT_EQ(readFile(dir / "o/x.prj"), deck_text);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "o"), fs::directory_iterator{}), 1);
    }
}

// The files that fit are whole; the others are error lines with the
// system's reason, leave nothing behind and end the run with status 1. A
// domain file that does not fit ends the run at once.
TEST(OutputSafety, FullFileSystem)
{
    struct Case
    {
        char const* what;
        std::string deck;
        char const* size;
        std::vector<std::string> lines;
    };
    Case const cases[] = {
        {"the domain file does not fit",
         cubeDeck(10, 1.0),
         "64k",
         {"error: Cannot write file out/deck_domain.vtu: No space left on device",
          "error: Failed to write domain VTU."}},
        {"the project and some sub-meshes do not fit",
         readFile(block_deck),
         "8k",
         {"error: Cannot write file out/deck.prj: No space left on device"}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "deck.inp", c.deck);
        ProgramRun run;
        if (!runOnTinyFileSystem(dir.path(), c.size, "\"$INP2VELD\" deck.inp out", run))
        {
            GTEST_SKIP() << "no tmpfs can be mounted here (unshare -rm is not permitted)";
        }
        EXPECT_EQ(run.status, 1) << run.out;
        for (auto const& line : c.lines)
        {
            EXPECT_THAT(run.out, HasSubstr(line + "\n"));
        }
        EXPECT_THAT(run.out, Not(HasSubstr("=== Conversion complete ===")));
        EXPECT_EQ(run.err, "");
        expectEveryFileWhole(dir / "snapshot");
    }
}

// The file size limit refuses the project file (the largest output of this
// deck) part way: an error line with the reason, no project file, the
// meshes whole.
TEST(OutputSafety, ProjectFileRefusedPartWay)
{
    TempDir dir;
    auto const reference = runInp2veldProgram({block_deck, "reference"}, dir.path());
    ASSERT_EQ(reference.status, 0) << reference.out;
    std::uintmax_t largest_mesh = 0;
    for (auto const& entry : fs::directory_iterator(dir / "reference"))
    {
        if (entry.path().extension() == ".vtu")
            largest_mesh = std::max(largest_mesh, fs::file_size(entry.path()));
    }
    auto const blocks = largest_mesh / 512 + 1; // ulimit -f counts 512-byte blocks
    if (blocks * 512 >= fs::file_size(dir / "reference/block.prj"))
    {
        GTEST_SKIP() << "the project file is not larger than the meshes";
    }
    auto const run = runShellScript("trap '' XFSZ; ulimit -f " + std::to_string(blocks) +
                                        " && exec \"$INP2VELD\" " + shellQuote(block_deck) + " out",
                                    dir.path());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("error: Cannot write file out/block.prj: File too large\n"));
    EXPECT_THAT(run.out, HasSubstr("error: Conversion finished with 1 error(s)\n"));
    EXPECT_FALSE(fs::exists(dir / "out/block.prj"));
    EXPECT_EQ(cellsOfWholeVtu(dir / "out/block_domain.vtu"), 8);
    expectEveryFileWhole(dir / "out");
}

// A node set whose name makes a file name the system refuses: an error line
// with the reason, status 1; the other files are written.
TEST(OutputSafety, SubMeshNameTooLong)
{
    TempDir dir;
    std::string deck = readFile(block_deck);
    std::string const long_name(250, 'F');
    for (std::size_t at = 0; (at = deck.find("FIX", at)) != std::string::npos;
         at += long_name.size())
    {
        deck.replace(at, 3, long_name);
    }
    writeFile(dir / "block.inp", deck);
    auto const run = runInp2veldProgram({"block.inp", "out"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("error: Cannot write file out/block_" + long_name +
                                   ".vtu: File name too long\n"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(cellsOfWholeVtu(dir / "out/block_domain.vtu"), 8);
    EXPECT_EQ(cellsOfWholeVtu(dir / "out/block_dload_TOP_P2.vtu"), 4);
    EXPECT_TRUE(fs::exists(dir / "out/block.prj"));
    expectEveryFileWhole(dir / "out");
}

// Two runs of one stem into one folder at the same time: each file the
// folder ends with is the whole file of one of the two runs. The decks
// differ in size, so a file mixed from both matches neither. The runs go
// side by side a few times, and once with the first run held while it
// writes its domain file until the second has written all of its files.
TEST(OutputSafety, TwoRunsIntoOneFolderLeaveWholeFiles)
{
    TempDir dir;
    for (auto const& [name, n] : {std::pair{"a", 30}, std::pair{"b", 29}})
    {
        fs::create_directories(dir / name);
        writeFile(dir / name / "cube.inp", cubeDeck(n, 1.0));
        auto const reference = runInp2veldProgram(
            {std::string(name) + "/cube.inp", std::string("ref_") + name}, dir.path());
        ASSERT_EQ(reference.status, 0) << reference.out;
    }
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir / "ref_a"))
        names.insert(entry.path().filename().string());

    std::string const side_by_side = "\"$INP2VELD\" a/cube.inp out >log_a & a=$!\n"
                                     "\"$INP2VELD\" b/cube.inp out >log_b & b=$!\n"
                                     "wait $a; sa=$?; wait $b; sb=$?\n"
                                     "exit $((sa * 2 + sb))";
    std::string const one_held = "\"$INP2VELD\" a/cube.inp out >log_a & a=$!\n"
                                 "until [ -n \"$(find out -name '*cube_domain*' -size +8k "
                                 "2>/dev/null)\" ]; do\n"
                                 "  kill -0 $a 2>/dev/null || break\n"
                                 "done\n"
                                 "kill -STOP $a\n"
                                 "\"$INP2VELD\" b/cube.inp out >log_b; sb=$?\n"
                                 "kill -CONT $a; wait $a; sa=$?\n"
                                 "exit $((sa * 2 + sb))";
    for (auto const& script : {side_by_side, side_by_side, side_by_side, one_held})
    {
        SCOPED_TRACE(script);
        fs::remove_all(dir / "out");
        auto const run = runShellScript(script, dir.path());
        EXPECT_EQ(run.status, 0) << readFile(dir / "log_a") << readFile(dir / "log_b");
        for (auto const& name : names)
        {
            auto const written = readFile(dir / "out" / name);
            EXPECT_TRUE(written == readFile(dir / "ref_a" / name) ||
                        written == readFile(dir / "ref_b" / name))
                << name << " is not the file of either run";
        }
        expectEveryFileWhole(dir / "out");
    }
}

// Control characters in a material name and in the deck's file name: the
// project stays well-formed XML with '_' in their place and one warning per
// cleaned text, and no control character reaches the console.
TEST(OutputSafety, ControlCharactersInNames)
{
    if (!haveXmllint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    TempDir dir;
    std::string deck = readFile(block_deck);
    std::string const material = "ST\x01"
                                 "EEL\x1b]0;owned\x07";
    for (std::size_t at = 0; (at = deck.find("STEEL", at)) != std::string::npos;
         at += material.size())
    {
        deck.replace(at, 5, material);
    }
    std::string const deck_name = "blo\x1b[2J\x0b"
                                  "ck.inp";
    writeFile(dir / deck_name, deck);
    auto const run = runInp2veldProgram({deck_name, "out"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out;

    for (char const c : run.out)
    {
        auto const u = static_cast<unsigned char>(c);
        ASSERT_FALSE((u < 0x20 && c != '\n' && c != '\t') || u == 0x7f)
            << "control byte " << static_cast<int>(u) << " in the log";
    }
    EXPECT_THAT(run.out, HasSubstr("info: Input:  blo\\x1b[2J\\x0bck.inp\n"));
    std::string const shown = R"(ST\x01EEL\x1b]0;owned\x07)";
    std::string const warning = "warning: Characters not allowed in XML replaced by '_' in the "
                                "project text 'E_" +
                                shown + "'\n";
    auto const first = run.out.find(warning);
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(warning, first + 1), std::string::npos) << "warned twice";
    EXPECT_THAT(run.out, HasSubstr("project text 'blo\\x1b[2J\\x0bck'\n"));

    auto const prj = dir / "out" /
                     "blo\x1b[2J\x0b"
                     "ck.prj";
    ASSERT_TRUE(fs::exists(prj));
    EXPECT_TRUE(wellFormedXml(prj));
    auto const text = readFile(prj);
    EXPECT_THAT(text, HasSubstr("<youngs_modulus>E_ST_EEL_]0;owned_</youngs_modulus>"));
    EXPECT_THAT(text, HasSubstr("<prefix>blo_[2J_ck</prefix>"));
    EXPECT_EQ(cellsOfWholeVtu(dir / "out/blo_[2J_ck_domain.vtu"), 8);
}
