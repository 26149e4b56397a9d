/*
 * Checks how text fields of a deck line are trimmed, split and turned into labels, integers and
 * reals, and which errors bad fields raise. The first tests state their results by hand. The later
 * ones reduce both the conversion under test and the matching C library call to an Outcome, which
 * holds either 64 bits or an error text, and compare the two over a list of awkward fields and a
 * generated grid of them. Comparing bits rather than doubles lets equal NaNs match and keeps -0.0
 * apart from 0.0.
 */
#include "converter/model/InpFields.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{
std::vector<std::string> strings(std::vector<std::string_view> const& views)
{
    // The braces fall back to the iterator-pair constructor, which builds each string explicitly;
    // a string_view does not convert to a string implicitly.
    return {views.begin(), views.end()};
}
} // namespace

// The sample has three commas and so four fields: "1", blank, "2.5", blank. The compact split
// drops both blanks, the positional one keeps them so that a field's index still tells its place
// on the line.
TEST(InpFields, TrimAndSplitKeepOrDropBlankFields)
{
    EXPECT_EQ(InpFields::trim(" \t\r\n a b \r\n"), "a b");
    EXPECT_EQ(InpFields::trim(" \t "), "");
    EXPECT_THAT(strings(InpFields::compactFields(" 1 ,, 2.5\t,\r")), ElementsAre("1", "2.5"));
    EXPECT_THAT(strings(InpFields::positionalFields(" 1 ,, 2.5\t,\r")),
                ElementsAre("1", "", "2.5", ""));
    // Empty text shows the same difference: no field at all for the compact split, one empty field
    // for the positional split.
    EXPECT_THAT(strings(InpFields::compactFields("")), ElementsAre());
    EXPECT_THAT(strings(InpFields::positionalFields("")), ElementsAre(""));
}

// Conversion stops at the first character that cannot continue a base 10 integer, so "3.9" gives
// 3. A minus sign wraps modulo 2^64, so "-1" gives 2^64 - 1, and leading zeros do not mean octal:
// "0010" is 10, not 8.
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
    // The largest 32-bit int still converts; the next test expects one more, 2147483648, to be out
    // of range.
    EXPECT_EQ(InpFields::toInt("2147483647"), 2147483647);
    EXPECT_DOUBLE_EQ(InpFields::toReal("2.1e11"), 2.1e11);
    EXPECT_DOUBLE_EQ(InpFields::toReal("1."), 1.0);
    // No digit is needed before the point, and the text after the exponent is ignored: -0.5 times
    // 0.1 is -0.05.
    EXPECT_DOUBLE_EQ(InpFields::toReal("-.5e-1xyz"), -0.05);
    // A long field goes through the same conversion.
    EXPECT_DOUBLE_EQ(InpFields::toReal("1." + std::string(200, '0')), 1.0);
}

// Callers can see both the exception type and its text, so both are compared exactly. The limits
// are crossed by one where possible: 18446744073709551616 is 2^64, one more than a label can hold.
TEST(InpFields, ConversionErrorsCarryTheStandardTexts)
{
    struct Case
    {
        // Wrapping each call in a void function lets conversions with different result types share
        // one table; the results are dropped, since the throw is what counts.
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
            // Reached when the call returns normally. Without it, a conversion that stopped
            // throwing would pass unnoticed, because the checks sit in the catch blocks.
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

// The test is not the same as "converts to a label". "." counts as numeric although it holds no
// digit to convert, while "5a" does not, although a conversion would read the 5. Leading blanks
// and one sign are accepted, a trailing blank is not.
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
    // The last byte lies outside ASCII and must come back unchanged, as must digits, blanks, the
    // hyphen and the underscore.
    EXPECT_EQ(InpFields::toUpper("c3d8r Steady-state_\xe9"), "C3D8R STEADY-STATE_\xe9");
}

namespace
{
/// The value of a conversion as its bits, or the error it raised.
struct Outcome
{
    // Stays 0 when an error was raised, so two failures are equal exactly when their texts are.
    std::uint64_t bits = 0;
    std::string error;
    bool operator==(Outcome const&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The base is set back to decimal
// because std::hex would otherwise stick to the stream.
std::ostream& operator<<(std::ostream& os, Outcome const& o)
{
    return os << std::hex << o.bits << std::dec << " '" << o.error << "'";
}

// Runs the callable and turns a result or either of the two expected exceptions into a comparable
// value. An exception of another type passes through and fails the test.
template <typename Convert>
Outcome outcomeOf(Convert convert)
{
    try
    {
        auto const value = convert();
        std::uint64_t bits = 0;
        // Holds for double and 64-bit labels. A 32-bit int would not compile here, which is why
        // toInt is checked by hand only.
        static_assert(sizeof(value) == sizeof(bits));
        // Copying the bytes reads the bit pattern without breaking the aliasing rules and without
        // a numeric conversion.
        std::memcpy(&bits, &value, sizeof(bits));
        return {bits, {}};
    }
    catch (std::invalid_argument const& e)
    {
        return {0, std::string("invalid: ") + e.what()};
    }
    catch (std::out_of_range const& e)
    {
        return {0, std::string("range: ") + e.what()};
    }
}

/// What the C library makes of a field: strtod and strtoull in base 10, with
/// the std::sto* treatment of "no conversion" and ERANGE.
template <typename Strto>
Outcome cLibraryOutcome(std::string const& field, Strto strto, char const* name)
{
    // The throws below happen inside outcomeOf, so the reference gets its "invalid: " and "range:
    // " texts by the same route as the code under test.
    return outcomeOf(
        [&]
        {
            // The C functions set errno on an error but do not clear it on success, so a range
            // error left by an earlier field would be taken for one of this field.
            errno = 0;
            char* end = nullptr;
            auto const value = strto(field.c_str(), &end);
            // An end pointer that has not moved means that nothing was converted, as for "e5" or
            // an empty field.
            if (end == field.c_str())
            {
                throw std::invalid_argument(std::string("invalid ") + name + " argument");
            }
            // ERANGE covers results too small as well as too large, so "1e-400" ends here just
            // like "1e400".
            if (errno == ERANGE)
            {
                throw std::out_of_range(std::string(name) + " argument out of range");
            }
            return value;
        });
}

Outcome strtodOutcome(std::string const& field)
{
    return cLibraryOutcome(
        field, [](char const* s, char** end) { return std::strtod(s, end); }, "stod");
}

Outcome strtoullOutcome(std::string const& field)
{
    // Base 10 is fixed, so "0x10" reads as 0 and stops at the x.
    return cLibraryOutcome(
        field, [](char const* s, char** end) { return std::strtoull(s, end, 10); }, "stoull");
}

Outcome realBits(double value)
{
    return outcomeOf([value] { return value; });
}

/// Fields where a shortcut past strtod or strtoull could go wrong.
std::vector<std::string> const tricky_fields = {"0",
                                                "-0",
                                                "+0",
                                                "0.",
                                                ".0",
                                                "-.0",
                                                "0e5",
                                                "0e-999",
                                                "-0.000e+12",
                                                "00",
                                                "000.000",
                                                "1",
                                                "-1",
                                                "+1",
                                                "+-1",
                                                "-+1",
                                                "--1",
                                                " 7",
                                                "\t7",
                                                "7 ",
                                                "\v7",
                                                "007",
                                                "1.5",
                                                "-1.5",
                                                ".5",
                                                "5.",
                                                "-.5e1",
                                                "+.5E+1",
                                                "1e3",
                                                "1E3",
                                                "1e+3",
                                                "1e-3",
                                                "1.5e",
                                                "1.5e+",
                                                "1.5e-x",
                                                "1d3",
                                                "1D3",
                                                "1d-3",
                                                "1.5D+02",
                                                "2.5d0",
                                                "e5",
                                                ".",
                                                "-",
                                                "+",
                                                "-.",
                                                ".e1",
                                                "",
                                                " ",
                                                "1e308",
                                                "1.7976931348623157e308",
                                                "1.7976931348623159e308",
                                                "1e400",
                                                "-1e400",
                                                "2.2250738585072014e-308",
                                                "2.2250738585072011e-308",
                                                "4.9e-324",
                                                "1e-320",
                                                "1e-400",
                                                "-1e-400",
                                                "0x1p3",
                                                "0X1P-3",
                                                "0x",
                                                "0x.8",
                                                "-0x10",
                                                "inf",
                                                "-inf",
                                                "INF",
                                                "Infinity",
                                                "nan",
                                                "NAN",
                                                "-nan",
                                                "nan(123)",
                                                "1.5abc",
                                                "12abc",
                                                "1,5",
                                                "1 2",
                                                "1.2.3",
                                                "1e5x",
                                                "9007199254740993",
                                                "123456789012345678901234567890.5",
                                                "0.1000000000000000055511151231257827",
                                                "3.14159265358979323846264338327950288",
                                                "0000000000000000000000000000001.5e-5",
                                                "18446744073709551615",
                                                "18446744073709551616",
                                                "-18446744073709551615",
                                                "-18446744073709551616",
                                                "99999999999999999999999",
                                                "4294967296",
                                                "\xef\xbc\x91"};
} // namespace

TEST(InpFields, ReferenceOutcomesOfTheCLibrary)
{
    // The reference below is the C library itself; pin a few of its answers.
    EXPECT_EQ(strtodOutcome("1d3"), realBits(1.0));
    // As doubles the two zeros are equal; here a lost sign bit would show.
    EXPECT_EQ(strtodOutcome("-0"), realBits(-0.0));
    // Hexadecimal with a binary exponent: 1 times 2^3 is 8.
    EXPECT_EQ(strtodOutcome("0x1p3"), realBits(8.0));
    EXPECT_EQ(strtodOutcome("1e-400").error, "range: stod argument out of range");
    // The smallest subnormal can be stored, yet it counts as a range error because the result
    // underflows.
    EXPECT_EQ(strtodOutcome("4.9e-324").error, "range: stod argument out of range");
    EXPECT_EQ(strtodOutcome("+.").error, "invalid: invalid stod argument");
    EXPECT_EQ(strtoullOutcome("-1").bits, std::numeric_limits<std::uint64_t>::max());
    // The size is checked before the sign is applied, so 2^64 stays out of range with a minus in
    // front.
    EXPECT_EQ(strtoullOutcome("-18446744073709551616").error,
              "range: stoull argument out of range");
}

TEST(InpFields, ConversionsMatchTheCLibraryBitForBit)
{
    std::vector<std::string> fields = tricky_fields;
    // Every combination of sign, digits, exponent and trailing text.
    for (char const* sign : {"", "-", "+"})
    {
        // The digits sit near limits: 9007199254740993 is 2^53 + 1, which no double holds and
        // which must round to an even neighbour, and 1.7976931348623159 overflows once "e308"
        // follows.
        for (char const* digits :
             {"0", "1", "12.5", ".5", "5.", "0.000", "999999999999999", "1234567890123456",
              "123456789012345678901", "9007199254740993", "2.2250738585072014",
              "4.9406564584124654", "1.7976931348623157", "1.7976931348623159",
              "18446744073709551615", "18446744073709551616"})
        {
            // "D3" and "d-2" are no exponents to strtod and end the number like trailing text; "e"
            // and "e+" lack digits, so the number ends before them.
            for (char const* exponent : {"", "e0", "E+3", "e-3", "e-308", "e308", "e-320", "e-400",
                                         "e400", "D3", "d-2", "e", "e+"})
            {
                // A tail may also become part of the number: "1" with ".5" reads as 1.5, whereas
                // "5." with ".5" still reads as 5.
                for (char const* tail : {"", "x", " ", ".5"})
                {
                    fields.push_back(std::string(sign) + digits + exponent + tail);
                }
            }
        }
    }
    // Each field goes through both conversions, so reals are also tried as labels: "12.5" must
    // give the label 12.
    for (auto const& field : fields)
    {
        EXPECT_EQ(outcomeOf([&] { return InpFields::toReal(field); }), strtodOutcome(field))
            << "real '" << field << "'";
        EXPECT_EQ(outcomeOf([&] { return InpFields::toLabel(field); }), strtoullOutcome(field))
            << "label '" << field << "'";
    }
}
