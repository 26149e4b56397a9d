/*
 * Scans a directory for mesh files of one stem and warns about those the current run did not
 * write. The scan yields a map keyed by file name, the written names are taken out of it, and what
 * remains goes into one message. Nothing is kept between calls, so the result reflects the
 * directory at the moment of the call.
 */
#include "converter/export/EarlierOutputs.h"

#include "BaseLib/Logging.h"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace
{
// Case counts, and the middle may be empty: for stem "a", "a_.vtu" matches, but "a.vtu" and
// "A_x.vtu" do not.
bool isStemMeshFile(std::string const& name, std::string const& stem)
{
    std::string const prefix = stem + "_";
    std::string const suffix = ".vtu";
    return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}
} // namespace

std::map<std::string, OutputFileState> stemMeshFiles(std::string const& output_directory,
                                                     std::string const& stem)
{
    std::map<std::string, OutputFileState> files;
    std::error_code error;
    // The error_code overloads keep a failed listing from throwing: a failed open leaves the map
    // empty, a failed increment keeps the entries found so far.
    for (fs::directory_iterator it(output_directory, error), end; !error && it != end;
         it.increment(error))
    {
        auto const name = it->path().filename().string();
        if (!isStemMeshFile(name, stem) || it->is_directory(error))
        {
            continue;
        }
        OutputFileState state;
        state.write_time = it->last_write_time(error);
        state.size = it->file_size(error);
        error.clear(); // a file that went away meanwhile keeps what was read
        files.emplace(name, state);
    }
    return files;
}

std::vector<std::string> earlierOutputs(std::string const& output_directory,
                                        std::string const& stem,
                                        std::vector<std::string> const& written)
{
    std::set<std::string> const written_set(written.begin(), written.end());
    std::vector<std::string> earlier;
    for (auto const& [name, state] : stemMeshFiles(output_directory, stem))
    {
        // Names are compared exactly, so an entry of written that includes a directory would not
        // exclude its file.
        if (!written_set.contains(name))
        {
            earlier.push_back(name);
        }
    }
    return earlier;
}

void warnAboutEarlierOutputs(std::string const& output_directory, std::string const& stem,
                             std::vector<std::string> const& written)
{
    auto const earlier = earlierOutputs(output_directory, stem, written);
    if (earlier.empty())
    {
        return;
    }
    constexpr std::size_t named = 5;
    std::string names;
    for (std::size_t i = 0; i < std::min(named, earlier.size()); ++i)
    {
        names += (i == 0 ? "" : ", ") + earlier[i];
    }
    // With seven files, five are named and " and 2 more" follows; with exactly five, nothing is
    // appended.
    if (earlier.size() > named)
    {
        names += fmt::format(" and {:d} more", earlier.size() - named);
    }
    ZEB_WARN("{:d} file(s) {:s}_*.vtu in {:s} were not written by this run (left from an earlier "
             "run?): {:s}",
             earlier.size(), stem, output_directory, names);
}
