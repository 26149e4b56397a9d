// The benchmark decks at a small size, converted and compared byte for byte
// with the outputs stored beside them: speed work must not change a byte.

#include "TestHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

using namespace testing_helpers;

namespace
{
std::set<std::string> fileNames(fs::path const& dir)
{
    std::set<std::string> names;
    for (auto const& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}
} // namespace

class BenchmarkDeckOutput : public ::testing::TestWithParam<char const*>
{
};

TEST_P(BenchmarkDeckOutput, IsByteIdenticalToTheStoredOutput)
{
    std::string const name = GetParam();
    auto const expected = fs::path(testData("bench/" + name + ".expected"));
    TempDir dir;
    auto const run = runInp2veldProgram({testData("bench/" + name + ".inp"), "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;

    auto const out = dir / "out";
    ASSERT_EQ(fileNames(out), fileNames(expected));
    for (auto const& file : fileNames(expected))
    {
        EXPECT_TRUE(readFile(out / file) == readFile(expected / file)) << file << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(SmallDecks, BenchmarkDeckOutput,
                         ::testing::Values("flat_4", "assembly_4"));
