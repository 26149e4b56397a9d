// The whole program on the decks of tests/data/project: the project file it
// writes must equal the expected document of the same name, which the
// project writer's own golden tests also use.
//
// Disabled until every stage of the conversion is wired into the driver.

#include "TestHelpers.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
void convertAndCompare(std::string const& stem)
{
    TempDir dir;
    auto const run = runInp2veldProgram({testData("project/" + stem + ".inp"), "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    auto const written = dir / "out" / (stem + ".prj");
    auto const actual = splitLines(readFile(written));
    auto const expected = splitLines(readFile(testData("project/" + stem + ".prj")));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(readFile(written), readFile(testData("project/" + stem + ".prj")));

    std::string const command = "xmllint --noout " + shellQuote(written.string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}
} // namespace

TEST(ProjectEndToEnd, WorkedExampleBlock)
{
    convertAndCompare("block");
}
TEST(ProjectEndToEnd, SteadyHeatTransfer)
{
    convertAndCompare("heat");
}
TEST(ProjectEndToEnd, SoilConsolidation)
{
    convertAndCompare("soils");
}
TEST(ProjectEndToEnd, PlaneStressPlate)
{
    convertAndCompare("plate");
}
TEST(ProjectEndToEnd, NodalTemperatures)
{
    convertAndCompare("nodaltemp");
}
