#pragma once

// The names of the meshes a conversion writes. The sub-mesh export writes a
// file <mesh name>.vtu for each of them and the project file refers to the
// same names, so both sides build them here and nowhere else.
//
// Names come from the deck, so every mesh name is made safe to use as a file
// name inside the output directory: '/', '\\', the characters < > : " | ? *
// and control characters become '_'. Names without such characters are plain
// concatenations.

#include <string>
#include <string_view>

namespace MeshNames
{
/// '/', '\\', '<', '>', ':', '"', '|', '?', '*' and control characters
/// replaced by '_'.
std::string safeFileName(std::string_view name);

/// ASCII lower case of every byte: names that differ only in case fold to
/// one.
std::string foldCase(std::string_view text);

/// ASCII upper case of every byte (C locale toupper).
std::string upperAscii(std::string_view text);
/// Leading and trailing spaces and tabs removed.
std::string trimBlanks(std::string_view text);

/// Surface names the export adds to the model for element-based loads.
/// Arguments are as stored in the model; the label and face are upper-cased
/// here (and, for fluxes, trimmed of blanks) as the load kinds require.
std::string dloadSurfaceName(std::string_view elset, std::string_view load_type);
std::string filmSurfaceName(std::string_view target, std::string_view face);
std::string dfluxSurfaceName(std::string_view elset, std::string_view load_type);

/// Load labels as the export and the project compare them.
std::string dloadLabel(std::string_view load_type); ///< upper case
std::string filmFaceLabel(std::string_view face);   ///< upper case
std::string dfluxLabel(std::string_view load_type); ///< upper case, blanks trimmed
bool isBodyFluxLabel(std::string_view dflux_label); ///< "BF" or "BFNU"

/// Mesh names (without ".vtu").
std::string domainMeshName(std::string_view stem);
std::string nodeSetMeshName(std::string_view stem, std::string_view nset);
std::string volumeMeshName(std::string_view stem, std::string_view elset);
std::string surfaceMeshName(std::string_view stem, std::string_view surface_name);
std::string allNodesMeshName(std::string_view stem);
std::string bodyFluxMeshName(std::string_view stem, std::string_view elset);

/// The file name of a mesh: its name followed by ".vtu".
std::string vtuFileName(std::string_view mesh_name);
} // namespace MeshNames
