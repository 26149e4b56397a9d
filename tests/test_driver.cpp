/*
 * Checks the file stem rule on its own and then the converter program as a whole. Each program
 * test runs inp2veld from a fresh temporary directory and compares its exit status and its two
 * output streams. Relative paths such as "out" are therefore looked up inside that directory.
 */
#include "TestHelpers.h"
#include "converter/Driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_helpers;
using ::testing::HasSubstr;

TEST(FileStem, FollowsThePathStemRule)
{
    struct Case
    {
        char const* path;
        char const* stem;
    };
    for (auto const& c :
         {Case{"beam.inp", "beam"}, Case{"dir/x.y.inp", "x.y"}, Case{"noext", "noext"},
          Case{".hidden", ".hidden"}, Case{"/abs/path/model.INP", "model"},
          Case{"beam.inp.gz", "beam"}, Case{"dir/x.y.inp.gz", "x.y"}, Case{"beam.gz", "beam"},
          Case{"BEAM.INP.GZ", "BEAM"}})
    {
        // One trailing .gz is dropped before the last extension, in either letter case:
        // "dir/x.y.inp.gz" becomes "x.y.inp" and then "x.y". A leading dot starts no extension, so
        // ".hidden" stays whole.
        EXPECT_EQ(fileStem(c.path), c.stem) << c.path;
    }
}

TEST(Driver, NoArgumentPrintsUsageOnStandardErrorOnly)
{
    TempDir dir;
    auto const run = runInp2veldProgram({}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Usage: inp2veld <input.inp> [output_directory]\n");
    EXPECT_EQ(run.out, "");
}

TEST(Driver, MissingDeckFailsWithoutCreatingTheOutputDirectory)
{
    TempDir dir;
    auto const missing = (dir / "missing.inp").string();
    auto const run = runInp2veldProgram({missing, "out/a/b"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // The failure is logged twice, the second time with an added "Error: " prefix, and both lines
    // go to standard output.
    EXPECT_THAT(run.out, HasSubstr("error: Cannot open INP file: " + missing +
                                   ": No such file or directory\n"));
    EXPECT_THAT(run.out, HasSubstr("error: Error: Cannot open INP file: " + missing +
                                   ": No such file or directory\n"));
    // Even the first level "out" of "out/a/b" must be absent.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(Driver, BannerNamesInputAndDefaultOutputDirectory)
{
    TempDir dir;
    auto const run = runInp2veldProgram({"missing.inp"}, dir.path());
    auto const lines = splitLines(run.out);
    // The deck does not exist, but the banner is printed before it is opened. The assertion stops
    // the test before a short output is indexed out of range.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "info: === INP to VELD Converter ===");
    EXPECT_EQ(lines[1], "info: Input:  missing.inp");
    EXPECT_EQ(lines[2], "info: Output: .");
}

TEST(Driver, ExampleDeckBannerAndParseSummary)
{
    TempDir dir;
    auto const deck = sourcePath("examples/block.inp");
    auto const run = runInp2veldProgram({deck, "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    auto const lines = splitLines(run.out);
    ASSERT_GE(lines.size(), 16u);
    // Lines after the sixteenth are left unchecked.
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 16),
        (std::vector<std::string>{
            "info: === INP to VELD Converter ===", "info: Input:  " + deck, "info: Output: out",
            "info: Parsing INP file: " + deck, "info: INP parsing complete:", "info:   Parts: 0",
            "info:   Instances: 0", "info:   Materials: 1", "info:   Steps: 1", "info:   Ties: 0",
            "info:   Surfaces: 0", "info:   Initial conditions: 0", "info:   Global BCs: 0",
            "info:   NSETs: 2", "info:   Step[0] BCs: 1, DLOADs: 1",
            "info:   Global: 27 nodes, 8 elements"}));
    EXPECT_EQ(run.err, "");
}
