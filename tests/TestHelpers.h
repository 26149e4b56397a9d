#pragma once

// Small helpers shared by the tests: temporary directories, files, and
// running the inp2veld program with its output captured.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testing_helpers
{
namespace fs = std::filesystem;

/// A fresh directory under the system temporary directory, removed again
/// when the object goes away.
class TempDir
{
public:
    TempDir()
    {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("inp2veld_test_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    fs::path const& path() const { return path_; }
    std::string str() const { return path_.string(); }
    fs::path operator/(std::string const& name) const { return path_ / name; }

private:
    fs::path path_;
};

/// How many times `part` stands in `text`, overlapping ones included.
inline std::size_t countOccurrences(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

inline std::string readFile(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(fs::path const& path, std::string const& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::string> splitLines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

struct ProgramRun
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuote(std::string const& s)
{
    std::string q = "'";
    for (char c : s)
    {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

/// Runs the inp2veld executable with the given arguments in `working_dir`,
/// capturing standard output and standard error.
/// Runs the shell command `command` in `working_dir`, capturing standard
/// output and standard error.
inline ProgramRun runCapturing(std::string const& command, fs::path const& working_dir)
{
    TempDir capture;
    std::string const cmd = "cd " + shellQuote(working_dir.string()) + " && " + command + " >" +
                            shellQuote((capture / "out").string()) + " 2>" +
                            shellQuote((capture / "err").string());
    int const raw = std::system(cmd.c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(capture / "out");
    run.err = readFile(capture / "err");
    return run;
}

inline ProgramRun runInp2veldProgram(std::vector<std::string> const& args,
                                     fs::path const& working_dir)
{
    std::string command = shellQuote(INP2VELD_EXECUTABLE);
    for (auto const& a : args)
    {
        command += ' ';
        command += shellQuote(a);
    }
    return runCapturing(command, working_dir);
}

/// Runs the shell script `script` with sh in `working_dir`, with the path of
/// the inp2veld executable in $INP2VELD, capturing standard output and
/// standard error; the status is the script's.
inline ProgramRun runShellScript(std::string const& script, fs::path const& working_dir)
{
    return runCapturing("INP2VELD=" + shellQuote(INP2VELD_EXECUTABLE) + " sh -c " +
                            shellQuote(script),
                        working_dir);
}

inline std::string testData(std::string const& name)
{
    return std::string(INP2VELD_TEST_DATA_DIR) + "/" + name;
}

inline std::string sourcePath(std::string const& relative)
{
    return std::string(INP2VELD_SOURCE_DIR) + "/" + relative;
}

/// A deck of the shared corpus of real decks, kept beside the source tree
/// in ../shared/corpus/.
inline std::string corpusPath(std::string const& file)
{
    return sourcePath("../shared/corpus/" + file);
}

/// Why a corpus deck cannot be read, empty when it can: the corpus folder or
/// the deck is not there.
inline std::string corpusMissing(std::string const& file)
{
    fs::path const folder = sourcePath("../shared/corpus");
    if (!fs::is_directory(folder))
    {
        return "../shared/corpus not found: no folder " + folder.lexically_normal().string() +
               " beside the source tree, so the real decks are not tested";
    }
    if (!fs::exists(corpusPath(file)))
    {
        return "../shared/corpus has no " + file;
    }
    return {};
}
} // namespace testing_helpers
