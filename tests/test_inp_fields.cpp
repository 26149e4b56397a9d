#include "converter/InpFields.h"

#include <cstdint>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{
std::vector<std::string> strings(std::vector<std::string_view> const& views)
{
    return {views.begin(), views.end()};
}
} // namespace

TEST(InpFields, TrimAndSplitKeepOrDropBlankFields)
{
    EXPECT_EQ(InpFields::trim(" \t\r\n a b \r\n"), "a b");
    EXPECT_EQ(InpFields::trim(" \t "), "");
    EXPECT_THAT(strings(InpFields::compactFields(" 1 ,, 2.5\t,\r")), ElementsAre("1", "2.5"));
    EXPECT_THAT(strings(InpFields::positionalFields(" 1 ,, 2.5\t,\r")),
                ElementsAre("1", "", "2.5", ""));
    EXPECT_THAT(strings(InpFields::compactFields("")), ElementsAre());
    EXPECT_THAT(strings(InpFields::positionalFields("")), ElementsAre(""));
}

TEST(InpFields, LabelConversionFollowsStrtoull)
{
    struct Case
    {
        char const* text;
        std::uint64_t value;
    };
    for (auto const& c : {Case{"12", 12}, Case{" 12", 12}, Case{"+7", 7}, Case{"12abc", 12},
                          Case{"3.9", 3}, Case{"-1", std::numeric_limits<std::uint64_t>::max()},
                          Case{"-2", std::numeric_limits<std::uint64_t>::max() - 1},
                          Case{"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
                          Case{"0010", 10}})
    {
        EXPECT_EQ(InpFields::toLabel(c.text), c.value) << c.text;
    }
}

TEST(InpFields, IntegerAndRealConversions)
{
    EXPECT_EQ(InpFields::toInt(" -42x"), -42);
    EXPECT_EQ(InpFields::toInt("2147483647"), 2147483647);
    EXPECT_DOUBLE_EQ(InpFields::toReal("2.1e11"), 2.1e11);
    EXPECT_DOUBLE_EQ(InpFields::toReal("1."), 1.0);
    EXPECT_DOUBLE_EQ(InpFields::toReal("-.5e-1xyz"), -0.05);
    // A long field goes through the same conversion.
    EXPECT_DOUBLE_EQ(InpFields::toReal("1." + std::string(200, '0')), 1.0);
}

TEST(InpFields, ConversionErrorsCarryTheStandardTexts)
{
    struct Case
    {
        std::function<void()> convert;
        bool invalid; ///< invalid_argument, else out_of_range
        char const* text;
    };
    std::vector<Case> const cases = {
        {[] { InpFields::toLabel("A"); }, true, "invalid stoull argument"},
        {[] { InpFields::toLabel(""); }, true, "invalid stoull argument"},
        {[] { InpFields::toLabel("18446744073709551616"); }, false, "stoull argument out of range"},
        {[] { InpFields::toInt("x1"); }, true, "invalid stoi argument"},
        {[] { InpFields::toInt("2147483648"); }, false, "stoi argument out of range"},
        {[] { InpFields::toInt("-99999999999999999999"); }, false, "stoi argument out of range"},
        {[] { InpFields::toReal("e5"); }, true, "invalid stod argument"},
        {[] { InpFields::toReal("1e999"); }, false, "stod argument out of range"},
    };
    for (auto const& c : cases)
    {
        try
        {
            c.convert();
            ADD_FAILURE() << "no error for " << c.text;
        }
        catch (std::invalid_argument const& e)
        {
            EXPECT_TRUE(c.invalid) << c.text;
            EXPECT_STREQ(e.what(), c.text);
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_FALSE(c.invalid) << c.text;
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(InpFields, NumericLabelTestSeparatesLabelsFromSetNames)
{
    for (char const* yes : {"5", "+5", "-5", " \t12", "1.5", ".", "007"})
    {
        EXPECT_TRUE(InpFields::isNumericLabel(yes)) << yes;
    }
    for (char const* no : {"", "+", " ", "5a", "Set-1", "1e3", "5 ", "--5"})
    {
        EXPECT_FALSE(InpFields::isNumericLabel(no)) << no;
    }
}

TEST(InpFields, UpperCaseTouchesAsciiLettersOnly)
{
    EXPECT_EQ(InpFields::toUpper("c3d8r Steady-state_\xe9"), "C3D8R STEADY-STATE_\xe9");
}
