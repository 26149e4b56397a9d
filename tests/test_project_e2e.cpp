// The whole program on the decks of tests/data/project: the project file it
// writes must equal the expected document of the same name, which the
// project writer's own golden tests also use.

#include "TestHelpers.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_helpers;
using ::testing::HasSubstr;

namespace
{
/// Returns what the program printed.
std::string convertAndCompare(std::string const& stem)
{
    TempDir dir;
    auto const run = runInp2veldProgram({testData("project/" + stem + ".inp"), "out"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;

    auto const written = dir / "out" / (stem + ".prj");
    auto const actual = splitLines(readFile(written));
    auto const expected = splitLines(readFile(testData("project/" + stem + ".prj")));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(readFile(written), readFile(testData("project/" + stem + ".prj")));

    std::string const command = "xmllint --noout " + shellQuote(written.string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return run.out;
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
    // The element types are still known to the project writer after the
    // driver has released the deck's mesh lists.
    EXPECT_THAT(convertAndCompare("plate"),
                HasSubstr("warning: Element type 'CPS4' is plane stress. VELD only supports plane "
                          "strain for 2D mechanics."));
}
TEST(ProjectEndToEnd, NodalTemperatures)
{
    convertAndCompare("nodaltemp");
}
