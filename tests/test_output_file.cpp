// Output files written whole or not at all, whatever sits at their names.

#include "BaseLib/OutputFile.h"
#include "LogCapture.h"
#include "TestHelpers.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace testing_helpers;
using ::testing::MatchesRegex;

namespace
{
/// Names in `dir` that start with a dot: temporary files left behind.
std::set<std::string> hiddenNames(fs::path const& dir)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir))
    {
        auto const name = entry.path().filename().string();
        if (name.front() == '.')
        {
            names.insert(name);
        }
    }
    return names;
}

bool writeWhole(fs::path const& path, std::string const& content)
{
    BaseLib::OutputFile file(path);
    file.stream() << content;
    return file.commit();
}

/// An output folder "out" and, beside it, "elsewhere/keep.txt" that no
/// write into "out" may touch.
struct OutputFolder
{
    OutputFolder()
    {
        fs::create_directories(out);
        fs::create_directories(dir / "elsewhere");
        writeFile(keep, "precious");
    }
    TempDir dir;
    fs::path out = dir / "out";
    fs::path keep = dir / "elsewhere" / "keep.txt";
};
} // namespace

// Whatever takes the final name beforehand, the file ends up whole in the
// output folder or is not written at all, with the system's reason; nothing
// outside the folder changes and no temporary file stays.
TEST(OutputFile, HostileFinalNames)
{
    struct Case
    {
        char const* what;
        std::string name; ///< of the file in "out"
        std::function<void(OutputFolder const&)> prepare;
        char const* reason; ///< nullptr: written
    };
    std::string const long_name(300, 'n');
    // A name that fits, while its temporary name would not.
    std::string const longest_name = std::string(250, 'm') + ".vtu";
    Case const cases[] = {
        {"symbolic link to a file elsewhere", "f.txt",
         [](auto const& f) { fs::create_symlink("../elsewhere/keep.txt", f.out / "f.txt"); },
         nullptr},
        {"dangling symbolic link", "f.txt",
         [](auto const& f) { fs::create_symlink("../elsewhere/absent.txt", f.out / "f.txt"); },
         nullptr},
        {"symbolic link to a full device", "f.txt",
         [](auto const& f) { fs::create_symlink("/dev/full", f.out / "f.txt"); }, nullptr},
        {"an older file", "f.txt", [](auto const& f) { writeFile(f.out / "f.txt", "old"); },
         nullptr},
        {"nothing, and a name that fits only without the temporary additions", longest_name,
         [](auto const&) {}, nullptr},
        {"a directory", "f.txt",
         [](auto const& f) { fs::create_directories(f.out / "f.txt" / "inner"); },
         "Is a directory"},
        {"nothing, but the name is too long", long_name, [](auto const&) {}, "File name too long"},
        {"nothing, in a folder that does not exist", "missing/f.txt", [](auto const&) {},
         "No such file or directory"},
        {"nothing, under a file taken for a folder", "plain/f.txt",
         [](auto const& f) { writeFile(f.out / "plain", "x"); }, "Not a directory"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        OutputFolder folder;
        c.prepare(folder);
        auto const path = folder.out / c.name;
        LogCapture log;
        bool const written = writeWhole(path, "new content\n");
        if (c.reason == nullptr)
        {
            EXPECT_TRUE(written);
            EXPECT_EQ(log.text(), "");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            EXPECT_EQ(readFile(path), "new content\n");
        }
        else
        {
            EXPECT_FALSE(written);
            EXPECT_EQ(log.text(),
                      "error: Cannot write file " + path.string() + ": " + c.reason + "\n");
        }
        EXPECT_EQ(readFile(folder.keep), "precious");
        EXPECT_FALSE(fs::exists(folder.dir / "elsewhere" / "absent.txt"));
        EXPECT_EQ(hiddenNames(folder.out), std::set<std::string>{});
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// Root writes into read-only folders, so as root the write is tried with
// the effective user "nobody".
TEST(OutputFile, ReadOnlyFolderIsReportedWithTheReason)
{
    OutputFolder folder;
    auto const read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder.out, read_only);
    bool const root = ::geteuid() == 0;
    if (root && ::seteuid(65534) != 0)
    {
        GTEST_SKIP() << "running as root, and cannot act as another user";
    }
    bool const writable = ::faccessat(AT_FDCWD, folder.out.c_str(), W_OK, AT_EACCESS) == 0;
    LogCapture log;
    bool const written = !writable && writeWhole(folder.out / "f.txt", "x");
    if (root)
    {
        ASSERT_EQ(::seteuid(0), 0);
    }
    fs::permissions(folder.out, fs::perms::owner_all);
    if (writable)
    {
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(log.text(), "error: Cannot write file " + (folder.out / "f.txt").string() +
                              ": Permission denied\n");
    EXPECT_TRUE(fs::is_empty(folder.out));
}

// The content stays in a hidden temporary file beside the final one until
// commit(); a file given up (an exception on the way) leaves the final name
// as it was and no temporary file, and says nothing.
TEST(OutputFile, FinalNameChangesOnlyOnCommit)
{
    OutputFolder folder;
    auto const path = folder.out / "f.txt";
    writeFile(path, "old");
    LogCapture log;
    for (bool const commit : {false, true})
    {
        BaseLib::OutputFile file(path);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.temporaryPath().parent_path(), folder.out);
        EXPECT_THAT(file.temporaryPath().filename().string(),
                    MatchesRegex("\\.f\\.txt\\.tmp[A-Za-z0-9]{6}"));
        file.stream() << "new";
        file.stream().flush();
        EXPECT_EQ(readFile(path), "old");
        EXPECT_EQ(hiddenNames(folder.out).size(), 1u);
        if (commit)
        {
            EXPECT_TRUE(file.commit());
        }
    }
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(hiddenNames(folder.out), std::set<std::string>{});
    EXPECT_EQ(log.text(), "");
}

// Two writers of one name at once work on their own temporary files; the
// name ends up holding the whole file of the one that committed last.
TEST(OutputFile, TwoWritersOfOneNameEachWriteTheirOwnFile)
{
    OutputFolder folder;
    auto const path = folder.out / "f.txt";
    BaseLib::OutputFile first(path);
    BaseLib::OutputFile second(path);
    EXPECT_NE(first.temporaryPath(), second.temporaryPath());
    first.stream() << std::string(100000, 'a');
    second.stream() << std::string(50000, 'b');
    EXPECT_TRUE(second.commit());
    EXPECT_TRUE(first.commit());
    EXPECT_EQ(readFile(path), std::string(100000, 'a'));
    EXPECT_EQ(hiddenNames(folder.out), std::set<std::string>{});
}

TEST(OutputFile, AbandonedFileIsAnErrorWithTheReasonAndLeavesNothing)
{
    OutputFolder folder;
    auto const path = folder.out / "f.txt";
    LogCapture log;
    {
        BaseLib::OutputFile file(path);
        file.stream() << "half";
        file.abandon("the writer stopped");
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(log.text(), "error: Cannot write file " + path.string() + ": the writer stopped\n");
    EXPECT_TRUE(fs::is_empty(folder.out));
}

TEST(OutputFile, EndsWithLooksAtTheLastBytesOfTheTemporaryFile)
{
    struct Case
    {
        std::string content;
        bool ends;
    };
    for (auto const& c :
         {Case{"<VTKFile>\n</VTKFile>\n", true}, Case{"</VTKFile>\n", true},
          Case{"<VTKFile>\n</VTKFile", false}, Case{"File>\n", false}, Case{"", false}})
    {
        OutputFolder folder;
        BaseLib::OutputFile file(folder.out / "f.vtu");
        // Written by name, as VTK's writer does.
        writeFile(file.temporaryPath(), c.content);
        EXPECT_EQ(file.endsWith("</VTKFile>\n"), c.ends) << c.content;
    }
}

// A write the system refuses part way (here the file size limit, as with a
// full disk) is reported with the system's reason, and nothing is left.
TEST(OutputFile, RefusedWriteIsReportedWithTheSystemsReason)
{
    OutputFolder folder;
    auto const path = folder.out / "f.txt";
    writeFile(path, "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 10000;
    auto const previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    LogCapture log;
    bool const written = writeWhole(path, std::string(200000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(log.text(), "error: Cannot write file " + path.string() + ": File too large\n");
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(hiddenNames(folder.out), std::set<std::string>{});
}

TEST(RefuseOutputOverInput, SameFileByAnyPathIsRefused)
{
    OutputFolder folder;
    auto const deck = folder.out / "x.prj";
    writeFile(deck, "*HEADING\n");
    fs::create_symlink("out/x.prj", folder.dir / "link.inp");
    struct Case
    {
        fs::path output;
        bool refused;
    };
    for (auto const& c : {Case{deck, true}, Case{folder.out / ".." / "out" / "x.prj", true},
                          Case{folder.dir / "link.inp", true}, Case{folder.keep, false},
                          Case{folder.out / "x_domain.vtu", false}})
    {
        LogCapture log;
        EXPECT_EQ(BaseLib::refuseOutputOverInput(c.output, deck), c.refused) << c.output;
        if (c.refused)
        {
            EXPECT_EQ(log.text(), "error: Cannot write file " + c.output.string() +
                                      ": it is the input file " + deck.string() + "\n");
        }
        else
        {
            EXPECT_EQ(log.text(), "");
        }
    }
}
