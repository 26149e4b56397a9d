#include "converter/model/AbaqusFaces.h"

#include "MeshLib/Elements/Elements.h"

#include <cstddef>
#include <cstdint>

using MeshLib::CellType;

namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Reads an int the way the C library's text-to-int conversion does
/// (leading blanks, optional sign, digits up to the first non-digit), but
/// reports failure instead of throwing. False when no digit is found or the
/// value leaves the int range.
bool readInt(std::string const& text, std::size_t pos, std::int64_t& value)
{
    while (pos < text.size() && isSpace(text[pos]))
    {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    constexpr std::int64_t limit = std::int64_t{1} << 31; // |INT_MIN|
    std::int64_t magnitude = 0;
    bool any_digit = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    {
        any_digit = true;
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > limit)
        {
            return false;
        }
    }
    if (!any_digit)
    {
        return false;
    }
    if (!negative && magnitude == limit)
    {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}
} // namespace

int parseFaceIdentifier(std::string const& face)
{
    if (face.size() < 2)
    {
        return -1;
    }
    char const kind = face[0];
    if (kind != 'S' && kind != 's' && kind != 'P' && kind != 'p')
    {
        return -1;
    }
    std::int64_t value = 0;
    if (!readInt(face, 1, value))
    {
        return -1;
    }
    // Face numbers start at 1; anything below is invalid. Checking here
    // also keeps value - 1 inside the int range for the smallest int.
    if (value < 1)
    {
        return -1;
    }
    return static_cast<int>(value - 1);
}

unsigned toElementFaceIndex(MeshLib::CellType const cell_type, int const abaqus_face)
{
    switch (cell_type)
    {
    case CellType::HEX8:
    case CellType::HEX20:
    case CellType::HEX27:
    {
        // Abaqus S1..S6: bottom, top, then the four sides.
        static constexpr unsigned hex_faces[] = {0, 5, 1, 2, 3, 4};
        if (abaqus_face < 0 || abaqus_face > 5)
        {
            return no_element_face;
        }
        return hex_faces[abaqus_face];
    }
    case CellType::PRISM6:
    case CellType::PRISM15:
    case CellType::PRISM18:
    {
        static constexpr unsigned prism_faces[] = {0, 4, 1, 2, 3};
        if (abaqus_face < 0 || abaqus_face > 4)
        {
            return no_element_face;
        }
        return prism_faces[abaqus_face];
    }
    default:
        return static_cast<unsigned>(abaqus_face);
    }
}

unsigned toElementFaceIndex(unsigned const cell_type_code, int const abaqus_face)
{
    return toElementFaceIndex(static_cast<MeshLib::CellType>(cell_type_code), abaqus_face);
}

std::span<unsigned const> abaqusFaceNodes(MeshLib::CellType const kind, int const abaqus_face)
{
    if (abaqus_face < 0)
    {
        return {};
    }
    return MeshLib::faceNodeIndices(kind, toElementFaceIndex(kind, abaqus_face));
}
