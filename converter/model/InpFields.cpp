#include "converter/model/InpFields.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace InpFields
{
namespace
{
bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Calls `convert` with a null-terminated copy of `field`; short fields (all
/// numbers in practice) are copied onto the stack.
template <typename Convert>
auto withCString(std::string_view field, Convert convert)
{
    constexpr std::size_t buffer_size = 128;
    if (field.size() < buffer_size)
    {
        char buffer[buffer_size];
        std::memcpy(buffer, field.data(), field.size());
        buffer[field.size()] = '\0';
        return convert(static_cast<char const*>(buffer));
    }
    std::string const copy(field);
    return convert(copy.c_str());
}

/// Runs a strto* function the way the std::sto* family does: errno saved and
/// restored, "no conversion" and ERANGE turned into the standard exceptions.
template <typename Result, typename Strto>
Result strtoChecked(std::string_view field, Strto strto, char const* invalid_text,
                    char const* range_text)
{
    return withCString(field,
                       [&](char const* text)
                       {
                           int const saved_errno = errno;
                           errno = 0;
                           char* end = nullptr;
                           auto const value = strto(text, &end);
                           bool const out_of_range = errno == ERANGE;
                           if (errno == 0)
                           {
                               errno = saved_errno;
                           }
                           if (end == text)
                           {
                               throw std::invalid_argument(invalid_text);
                           }
                           if (out_of_range)
                           {
                               throw std::out_of_range(range_text);
                           }
                           return static_cast<Result>(value);
                       });
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// A field written as a plain decimal number ([-]digits[.digits][e[sign]digits],
/// nothing before or after it) whose value is a normal double or an exact
/// zero. For such a field std::from_chars and strtod agree to the bit and
/// strtod reports no range error, so strtod is not needed. Anything else
/// (blanks, a plus sign, hexadecimal, inf and nan, trailing text, overflow,
/// underflow and subnormal results) gives nullopt.
std::optional<double> plainReal(std::string_view field)
{
    std::size_t const start = !field.empty() && field.front() == '-' ? 1 : 0;
    if (start >= field.size() || !(isDigit(field[start]) || field[start] == '.'))
    {
        return std::nullopt;
    }
    // Whole numbers of up to 15 digits are exact doubles.
    if (field.size() - start <= 15)
    {
        std::uint64_t whole = 0;
        std::size_t i = start;
        for (; i < field.size() && isDigit(field[i]); ++i)
        {
            whole = whole * 10 + static_cast<std::uint64_t>(field[i] - '0');
        }
        if (i == field.size())
        {
            auto const magnitude = static_cast<double>(whole);
            return start == 0 ? magnitude : -magnitude;
        }
    }
    double value = 0.0;
    char const* const end = field.data() + field.size();
    auto const result = std::from_chars(field.data(), end, value);
    if (result.ec != std::errc{} || result.ptr != end)
    {
        return std::nullopt;
    }
    if (std::isnormal(value))
    {
        return value;
    }
    if (value != 0.0)
    {
        return std::nullopt;
    }
    // Zero is exact only when every digit before the exponent is zero;
    // otherwise the value underflowed, which strtod reports.
    for (char const c : field.substr(start))
    {
        if (c == 'e' || c == 'E')
        {
            break;
        }
        if (c >= '1' && c <= '9')
        {
            return std::nullopt;
        }
    }
    return value;
}

template <bool keep_empty>
void split(std::string_view line, std::vector<std::string_view>& fields)
{
    // Fields are short, so a plain scan for the comma beats a library search.
    fields.clear();
    char const* begin = line.data();
    char const* const end = begin + line.size();
    while (true)
    {
        char const* comma = begin;
        while (comma != end && *comma != ',')
        {
            ++comma;
        }
        char const* first = begin;
        char const* last = comma;
        while (first != last && isTrimmed(*first))
        {
            ++first;
        }
        while (last != first && isTrimmed(*(last - 1)))
        {
            --last;
        }
        if (keep_empty || first != last)
        {
            fields.emplace_back(first, static_cast<std::size_t>(last - first));
        }
        if (comma == end)
        {
            return;
        }
        begin = comma + 1;
    }
}
} // namespace

std::string_view trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin]))
    {
        ++begin;
    }
    while (end > begin && isTrimmed(text[end - 1]))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

void splitCompact(std::string_view line, std::vector<std::string_view>& fields)
{
    split<false>(line, fields);
}

std::vector<std::string_view> compactFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    splitCompact(line, fields);
    return fields;
}

void splitPositional(std::string_view line, std::vector<std::string_view>& fields)
{
    split<true>(line, fields);
}

std::vector<std::string_view> positionalFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    splitPositional(line, fields);
    return fields;
}

std::uint64_t detail::toLabelOtherwise(std::string_view field)
{
    // A field that starts with a digit is read here directly: strtoull would
    // take the same run of digits and ignore what follows. Signs, blanks and
    // everything else go through strtoull itself.
    if (!field.empty() && isDigit(field.front()))
    {
        std::uint64_t value = 0;
        auto const result = std::from_chars(field.data(), field.data() + field.size(), value);
        if (result.ec == std::errc::result_out_of_range)
        {
            errno = ERANGE;
            throw std::out_of_range("stoull argument out of range");
        }
        return value;
    }
    return strtoChecked<std::uint64_t>(
        field, [](char const* s, char** end) { return std::strtoull(s, end, 10); },
        "invalid stoull argument", "stoull argument out of range");
}

std::int32_t toInt(std::string_view field)
{
    return withCString(field,
                       [](char const* text)
                       {
                           int const saved_errno = errno;
                           errno = 0;
                           char* end = nullptr;
                           long const value = std::strtol(text, &end, 10);
                           bool const out_of_range =
                               errno == ERANGE ||
                               value < std::numeric_limits<std::int32_t>::min() ||
                               value > std::numeric_limits<std::int32_t>::max();
                           if (errno == 0)
                           {
                               errno = saved_errno;
                           }
                           if (end == text)
                           {
                               throw std::invalid_argument("invalid stoi argument");
                           }
                           if (out_of_range)
                           {
                               throw std::out_of_range("stoi argument out of range");
                           }
                           return static_cast<std::int32_t>(value);
                       });
}

double toReal(std::string_view field)
{
    if (auto const value = plainReal(field))
    {
        return *value;
    }
    return strtoChecked<double>(
        field, [](char const* s, char** end) { return std::strtod(s, end); },
        "invalid stod argument", "stod argument out of range");
}

NonFiniteNumber::NonFiniteNumber(std::string_view field)
    : std::runtime_error("non-finite number '" + std::string(field) + "'")
{
}

double toFiniteReal(std::string_view field)
{
    // A plain decimal number is always finite; only strtod's other
    // spellings (inf, infinity, nan, with sign) can give anything else.
    if (auto const value = plainReal(field))
    {
        return *value;
    }
    auto const value = strtoChecked<double>(
        field, [](char const* s, char** end) { return std::strtod(s, end); },
        "invalid stod argument", "stod argument out of range");
    if (!std::isfinite(value))
    {
        throw NonFiniteNumber(field);
    }
    return value;
}

bool isNumericLabel(std::string_view field)
{
    if (field.empty())
    {
        return false;
    }
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
    {
        ++i;
    }
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
    {
        ++i;
    }
    if (i == field.size())
    {
        return false;
    }
    for (; i < field.size(); ++i)
    {
        char const c = field[i];
        if (!(c == '.' || (c >= '0' && c <= '9')))
        {
            return false;
        }
    }
    return true;
}

std::string toUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}
} // namespace InpFields
