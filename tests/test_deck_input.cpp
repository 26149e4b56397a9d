// Opening decks: plain and gzip-compressed decks read alike, and a deck that
// cannot be opened or read is reported with the system's reason.

#include "TestHelpers.h"
#include "converter/read/DeckInput.h"
#include "converter/read/InpReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

using namespace testing_helpers;

namespace
{
// The ASSERT macros return from this helper alone, which is why it is void. After a failure here
// the calling test runs on, with the failure recorded.
void writeGzipFile(fs::path const& path, std::string const& text)
{
    auto* const file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    // gzwrite returns the number of uncompressed bytes taken, and 0 on an error. For the empty
    // deck both sides are 0, so it passes.
    ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    // Closing flushes the pending data and writes the gzip trailer, so the file is not complete
    // before this line.
    ASSERT_EQ(gzclose(file), Z_OK);
}

std::string readAll(std::istream& in)
{
    std::ostringstream text;
    // With an empty source this insertion sets failbit on `text`, but str() still gives the empty
    // string, which is what the empty deck needs.
    text << in.rdbuf();
    return text.str();
}

/// A deck of `n` nodes in one line each and a comment line of `comment`
/// characters, several blocks of the line reader long.
std::string longDeck(int n, std::size_t comment)
{
    std::string deck = "*HEADING\nmany nodes\n**" + std::string(comment, 'c') + "\n*NODE\n";
    for (int i = 1; i <= n; ++i)
    {
        // x is the label plus one half, as in "7, 7.5, 0., 0.", so no two nodes share a position
        // and a lost or repeated line changes the result.
        deck += std::to_string(i) + ", " + std::to_string(i) + ".5, 0., 0.\n";
    }
    return deck;
}
} // namespace

// What counts is a final ".gz" in upper or lower case: ".gz" by itself passes, while "gz" lacks
// the dot and "a.tgz" has another letter before the "gz".
TEST(DeckInput, GzipNamesAreThoseEndingInGz)
{
    struct Case
    {
        char const* path;
        bool gzip;
    };
    for (auto const& c :
         {Case{"a.inp.gz", true}, Case{"dir/a.GZ", true}, Case{"a.gz", true}, Case{".gz", true},
          Case{"a.inp", false}, Case{"a.gzip", false}, Case{"gz", false}, Case{"a.tgz", false}})
    {
        EXPECT_EQ(isGzipName(c.path), c.gzip) << c.path;
    }
}

TEST(DeckInput, GzipAndPlainDecksGiveTheSameText)
{
    TempDir dir;
    // Lines across block ends and one line longer than a block.
    for (auto const& text :
         {std::string(), std::string("*HEADING\nno line feed at the end"), longDeck(40000, 300000)})
    {
        writeFile(dir / "deck.inp", text);
        writeGzipFile(dir / "deck.inp.gz", text);
        for (auto const* name : {"deck.inp", "deck.inp.gz"})
        {
            auto deck = openDeck((dir / name).string());
            ASSERT_TRUE(deck.stream) << name << ": " << deck.error;
            EXPECT_EQ(deck.error, "");
            EXPECT_EQ(readAll(*deck.stream), text) << name;
        }
    }
}

TEST(DeckInput, GzipDeckReadsIntoTheSameModel)
{
    TempDir dir;
    auto const text = longDeck(30000, 10);
    writeGzipFile(dir / "nodes.inp.gz", text);
    auto const model = readInpFile((dir / "nodes.inp.gz").string());
    auto const plain = readInpText(text, "nodes.inp");
    // An ASSERT, because back() below needs a vector that is not empty. The last node's x is
    // 30000.5 in the deck text.
    ASSERT_EQ(model.nodes.size(), 30000u);
    EXPECT_EQ(model.nodes.size(), plain.nodes.size());
    EXPECT_EQ(model.nodes.back().x, plain.nodes.back().x);
}

TEST(DeckInput, UnopenableDeckGivesTheSystemsReason)
{
    TempDir dir;
    writeFile(dir / "locked.inp", "*HEADING\n");
    writeGzipFile(dir / "locked.inp.gz", "*HEADING\n");
    // The rights are taken away after both files are written, as the helpers could not open them
    // for writing afterwards.
    fs::permissions(dir / "locked.inp", fs::perms::none);
    fs::permissions(dir / "locked.inp.gz", fs::perms::none);
    // On Linux a directory can be opened for reading and fails at the first read, so openDeck has
    // to notice this before it hands out a stream.
    fs::create_directories(dir / "folder.inp");
    // The effective user is asked for, since that is the one file permission checks go by.
    bool const root_reads_anything = ::geteuid() == 0;

    struct Case
    {
        char const* name;
        char const* reason;
    };
    for (auto const& c :
         {Case{"missing.inp", "No such file or directory"},
          Case{"missing.inp.gz", "No such file or directory"}, Case{"folder.inp", "Is a directory"},
          Case{"locked.inp", "Permission denied"}, Case{"locked.inp.gz", "Permission denied"}})
    {
        if (root_reads_anything && std::string(c.reason) == "Permission denied")
        {
            continue; // file permissions do not stop the superuser
        }
        auto const path = (dir / c.name).string();
        auto const deck = openDeck(path);
        EXPECT_FALSE(deck.stream) << c.name;
        EXPECT_EQ(deck.error, c.reason) << c.name;
        try
        {
            readInpFile(path);
            ADD_FAILURE() << "expected the open to fail: " << c.name;
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_EQ(std::string(e.what()), "Cannot open INP file: " + path + ": " + c.reason);
        }
    }
}

TEST(DeckInput, DamagedGzipDeckFailsWithZlibsReason)
{
    TempDir dir;
    auto const text = longDeck(20000, 10);
    writeGzipFile(dir / "whole.inp.gz", text);
    auto const compressed = readFile(dir / "whole.inp.gz");
    struct Case
    {
        char const* name;
        std::string bytes;
        char const* reason; ///< zlib's
    };
    // The check sum of the text is the trailer's first four bytes.
    std::string damaged = compressed;
    // The trailer ends with four bytes of text length, so size() - 8 is the first check sum byte.
    // XOR with a non-zero mask is sure to change it. The compressed data and the length stay as
    // they were, so the mismatch shows up only after the whole text has been unpacked.
    damaged[damaged.size() - 8] = static_cast<char>(damaged[damaged.size() - 8] ^ 0x55);
    // Half of the file stops before the trailer. Both decks fail while being read, hence "Cannot
    // read" here against "Cannot open" in the test before.
    for (auto const& c : {Case{"truncated.inp.gz", compressed.substr(0, compressed.size() / 2),
                               "unexpected end of file"},
                          Case{"damaged.inp.gz", damaged, "incorrect data check"}})
    {
        auto const path = (dir / c.name).string();
        writeFile(path, c.bytes);
        try
        {
            readInpFile(path);
            ADD_FAILURE() << "expected a read error: " << c.name;
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_EQ(std::string(e.what()), "Cannot read INP file: " + path + ": " + c.reason);
        }
    }
}

// The whole program over examples/block.inp and the same deck gzipped: the
// same files with the same bytes.
TEST(DeckInput, GzipDeckConvertsToTheSameFiles)
{
    TempDir dir;
    auto const text = readFile(sourcePath("examples/block.inp"));
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "gzip");
    writeFile(dir / "plain/block.inp", text);
    writeGzipFile(dir / "gzip/block.inp.gz", text);

    // Both inputs lead to files named after "block", so the runs need output folders of their own.
    // The relative paths are resolved in the temporary directory.
    auto const plain = runInp2veldProgram({"plain/block.inp", "plain_out"}, dir.path());
    auto const gzip = runInp2veldProgram({"gzip/block.inp.gz", "gzip_out"}, dir.path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(gzip.status, 0) << gzip.out;

    std::vector<std::string> plain_files;
    for (auto const& entry : fs::directory_iterator(dir / "plain_out"))
    {
        plain_files.push_back(entry.path().filename().string());
    }
    std::vector<std::string> gzip_files;
    for (auto const& entry : fs::directory_iterator(dir / "gzip_out"))
    {
        gzip_files.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the lists are sorted before they are compared.
    std::sort(plain_files.begin(), plain_files.end());
    std::sort(gzip_files.begin(), gzip_files.end());
    EXPECT_EQ(gzip_files, plain_files);
    // Two empty folders would also compare equal; these two names make sure that the runs produced
    // output.
    EXPECT_THAT(plain_files, ::testing::Contains("block.prj"));
    EXPECT_THAT(plain_files, ::testing::Contains("block_domain.vtu"));
    for (auto const& name : plain_files)
    {
        EXPECT_EQ(readFile(dir / "gzip_out" / name), readFile(dir / "plain_out" / name)) << name;
    }
}
