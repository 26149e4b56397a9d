// Mesh files of the stem that a run did not write: found by name, and the
// one warning that lists them.

#include "LogCapture.h"
#include "TestHelpers.h"
#include "converter/export/EarlierOutputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_helpers;
using ::testing::HasSubstr;

TEST(EarlierOutputs, AreTheStemsMeshFilesNotWrittenThisRun)
{
    struct Case
    {
        std::vector<std::string> files;
        std::vector<std::string> written;
        std::vector<std::string> earlier;
    };
    Case const cases[] = {
        {{}, {}, {}},
        {{"b_domain.vtu", "b_FIX.vtu"}, {"b_domain.vtu", "b_FIX.vtu"}, {}},
        {{"b_domain.vtu", "b_OLD.vtu", "b_A.vtu"}, {"b_domain.vtu"}, {"b_A.vtu", "b_OLD.vtu"}},
        // Other stems, other extensions and the project file are not meshes of
        // this stem.
        {{"b.prj", "bb_x.vtu", "a_b_x.vtu", "b_x.vtu.bak", "b_x.vtk", "b.vtu", "b_.vtu"},
         {},
         {"b_.vtu"}},
        // A name written but missing on disk is not an earlier file.
        {{"b_A.vtu"}, {"b_A.vtu", "b_gone.vtu"}, {}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.files));
        TempDir dir;
        for (auto const& name : c.files)
        {
            writeFile(dir / name, "x");
        }
        EXPECT_EQ(earlierOutputs(dir.str(), "b", c.written), c.earlier);
    }
}

TEST(EarlierOutputs, ADirectoryNamedLikeAMeshIsNoFileAndAMissingDirectoryHasNone)
{
    TempDir dir;
    fs::create_directories(dir / "b_dir.vtu");
    EXPECT_TRUE(earlierOutputs(dir.str(), "b", {}).empty());
    EXPECT_TRUE(earlierOutputs((dir / "missing").string(), "b", {}).empty());
}

TEST(EarlierOutputs, OneWarningCountsThemAndNamesTheFirstFive)
{
    TempDir dir;
    for (char const* name : {"s_a.vtu", "s_b.vtu", "s_c.vtu", "s_d.vtu", "s_e.vtu", "s_f.vtu",
                             "s_g.vtu", "s_domain.vtu"})
    {
        writeFile(dir / name, "x");
    }
    {
        LogCapture log;
        warnAboutEarlierOutputs(dir.str(), "s", {"s_domain.vtu"});
        EXPECT_EQ(log.text(), "warning: 7 file(s) s_*.vtu in " + dir.str() +
                                  " were not written by this run (left from an earlier run?): "
                                  "s_a.vtu, s_b.vtu, s_c.vtu, s_d.vtu, s_e.vtu and 2 more\n");
    }
    {
        LogCapture log;
        warnAboutEarlierOutputs(dir.str(), "s",
                                {"s_domain.vtu", "s_a.vtu", "s_b.vtu", "s_c.vtu", "s_d.vtu"});
        EXPECT_THAT(log.text(), HasSubstr("3 file(s) s_*.vtu in " + dir.str() +
                                          " were not written by this run (left from an earlier "
                                          "run?): s_e.vtu, s_f.vtu, s_g.vtu\n"));
    }
    {
        LogCapture log;
        warnAboutEarlierOutputs(dir.str(), "s",
                                {"s_domain.vtu", "s_a.vtu", "s_b.vtu", "s_c.vtu", "s_d.vtu",
                                 "s_e.vtu", "s_f.vtu", "s_g.vtu"});
        EXPECT_EQ(log.text(), "");
    }
}

// The program warns about a mesh file an earlier run of another deck of the
// same stem left, and not about the files it rewrites itself, listed in the
// project file or not.
TEST(EarlierOutputs, TheProgramWarnsOnlyAboutFilesItDidNotWrite)
{
    TempDir dir;
    writeFile(dir / "block.inp", readFile(sourcePath("examples/block.inp")));
    fs::create_directories(dir / "out");
    writeFile(dir / "out/block_STALE.vtu", "from an earlier run");

    auto const first = runInp2veldProgram({"block.inp", "out"}, dir.path());
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_THAT(first.out, HasSubstr("warning: 1 file(s) block_*.vtu in out were not written by "
                                     "this run (left from an earlier run?): block_STALE.vtu\n"));

    fs::remove(dir / "out/block_STALE.vtu");
    auto const second = runInp2veldProgram({"block.inp", "out"}, dir.path());
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_THAT(second.out, ::testing::Not(HasSubstr("warning:")));
}
