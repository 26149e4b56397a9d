#pragma once

// Mesh files of the deck's stem that an earlier run left in the output
// directory: the project file does not refer to them, but they look as if it
// did.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

/// The write time and size of a file, to tell whether a run rewrote it.
struct OutputFileState
{
    std::filesystem::file_time_type write_time;
    std::uintmax_t size = 0;

    bool operator==(OutputFileState const&) const = default;
};

/// The `<stem>_*.vtu` files directly in `output_directory` by name. A
/// directory that cannot be listed has none.
std::map<std::string, OutputFileState> stemMeshFiles(std::string const& output_directory,
                                                     std::string const& stem);

/// The `<stem>_*.vtu` files of `output_directory` whose names are not in
/// `written` (file names without directory), sorted by name.
std::vector<std::string> earlierOutputs(std::string const& output_directory,
                                        std::string const& stem,
                                        std::vector<std::string> const& written);

/// One warning when earlierOutputs finds any: how many there are and the
/// first five names.
void warnAboutEarlierOutputs(std::string const& output_directory, std::string const& stem,
                             std::vector<std::string> const& written);
