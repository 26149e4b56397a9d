/*
 * Turns names from the model into mesh, surface and file names by plain concatenation. Surface
 * names join a prefix, a set name and a normalised load label, and keep the set name's characters
 * unchanged. Mesh names pass through safeFileName as the last step, so the stem is cleaned along
 * with the rest. The functions share no state.
 */
#include "converter/export/MeshNames.h"

#include <cctype>

namespace MeshNames
{
std::string safeFileName(std::string_view name)
{
    std::string safe(name);
    for (char& c : safe)
    {
        // Without the cast, a signed char holding a UTF-8 byte such as 0xC3 would be negative,
        // compare below 0x20 and be replaced.
        auto const u = static_cast<unsigned char>(c);
        // Separators, what Windows forbids in names, and control characters.
        if (std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos || u < 0x20 ||
            u == 0x7f)
        {
            c = '_';
        }
    }
    return safe;
}

std::string foldCase(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

std::string upperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
    {
        // toupper is undefined for negative values other than EOF, hence the unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

std::string trimBlanks(std::string_view text)
{
    auto const first = text.find_first_not_of(" \t");
    // Empty or all-blank text ends here; substr would throw on npos.
    if (first == std::string_view::npos)
    {
        return {};
    }
    auto const last = text.find_last_not_of(" \t");
    // For " BF\t", first is 1 and last is 2, so two characters remain: "BF".
    return std::string(text.substr(first, last - first + 1));
}

std::string dloadLabel(std::string_view load_type)
{
    return upperAscii(load_type);
}
std::string filmFaceLabel(std::string_view face)
{
    return upperAscii(face);
}
std::string dfluxLabel(std::string_view load_type)
{
    return trimBlanks(upperAscii(load_type));
}
bool isBodyFluxLabel(std::string_view dflux_label)
{
    // The match is exact, so pass a label from dfluxLabel: a raw "bf " would not match.
    return dflux_label == "BF" || dflux_label == "BFNU";
}

std::string dloadSurfaceName(std::string_view elset, std::string_view load_type)
{
    return "dload_" + std::string(elset) + "_" + dloadLabel(load_type);
}

std::string filmSurfaceName(std::string_view target, std::string_view face)
{
    return "film_" + std::string(target) + "_" + filmFaceLabel(face);
}

std::string dfluxSurfaceName(std::string_view elset, std::string_view load_type)
{
    return "dflux_" + std::string(elset) + "_" + dfluxLabel(load_type);
}

std::string domainMeshName(std::string_view stem)
{
    return safeFileName(std::string(stem) + "_domain");
}

std::string nodeSetMeshName(std::string_view stem, std::string_view nset)
{
    return safeFileName(std::string(stem) + "_" + std::string(nset));
}

std::string volumeMeshName(std::string_view stem, std::string_view elset)
{
    return safeFileName(std::string(stem) + "_" + std::string(elset) + "_volume");
}

std::string surfaceMeshName(std::string_view stem, std::string_view surface_name)
{
    // With stem "m" and surface "dload_A/B_P1" this gives "m_dload_A_B_P1".
    return safeFileName(std::string(stem) + "_" + std::string(surface_name));
}

std::string allNodesMeshName(std::string_view stem)
{
    return safeFileName(std::string(stem) + "_allnodes");
}

std::string bodyFluxMeshName(std::string_view stem, std::string_view elset)
{
    return safeFileName(std::string(stem) + "_dflux_bf_" + std::string(elset));
}

std::string vtuFileName(std::string_view mesh_name)
{
    // Replaces no characters, so the mesh name must already be a safe one.
    return std::string(mesh_name) + ".vtu";
}
} // namespace MeshNames
