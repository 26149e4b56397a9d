#pragma once

// Field splitting and number conversion shared by every reader of deck
// text: keyword handlers, set resolution and tie merging.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace InpFields
{
/// Removes leading and trailing spaces, tabs, carriage returns and line feeds.
std::string_view trim(std::string_view text);

/// Splits at every comma, trims each piece and drops empty pieces.
/// The pieces refer into `line`.
void splitCompact(std::string_view line, std::vector<std::string_view>& fields);
std::vector<std::string_view> compactFields(std::string_view line);

/// Splits at every comma and trims each piece; empty pieces are kept.
void splitPositional(std::string_view line, std::vector<std::string_view>& fields);
std::vector<std::string_view> positionalFields(std::string_view line);

/// Unsigned 64-bit label with the rules of strtoull in base 10: leading white
/// space skipped, optional sign (a minus sign negates modulo 2^64), digits up
/// to the first other character, trailing text ignored.
/// Throws std::invalid_argument("invalid stoull argument") when there is no
/// digit and std::out_of_range("stoull argument out of range") on overflow.
inline std::uint64_t toLabel(std::string_view field);

namespace detail
{
/// toLabel for every field that is not a short run of digits.
std::uint64_t toLabelOtherwise(std::string_view field);
} // namespace detail

inline std::uint64_t toLabel(std::string_view field)
{
    // Up to 19 digits and nothing else: no sign, no blank, no overflow.
    if (!field.empty() && field.size() <= 19)
    {
        std::uint64_t value = 0;
        for (char const c : field)
        {
            if (c < '0' || c > '9')
            {
                return detail::toLabelOtherwise(field);
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    }
    return detail::toLabelOtherwise(field);
}

/// Signed 32-bit integer with strtol rules; errors "invalid stoi argument"
/// and "stoi argument out of range".
std::int32_t toInt(std::string_view field);

/// Double with strtod rules; errors "invalid stod argument" and
/// "stod argument out of range".
double toReal(std::string_view field);

/// A number field that reads as infinity or not-a-number ("inf", "-Infinity",
/// "nan", "NaN(1)", ...): such a value would reach the outputs as it is.
class NonFiniteNumber : public std::runtime_error
{
public:
    explicit NonFiniteNumber(std::string_view field);
};

/// toReal for values that must be finite (coordinates, material values,
/// loads, ...); throws NonFiniteNumber for infinity and not-a-number.
double toFiniteReal(std::string_view field);

/// True when the field, after leading blanks and tabs and one optional sign,
/// is non-empty and made only of decimal digits and points: a label rather
/// than a set name.
bool isNumericLabel(std::string_view field);

/// ASCII upper case, byte by byte.
std::string toUpper(std::string_view text);
} // namespace InpFields
