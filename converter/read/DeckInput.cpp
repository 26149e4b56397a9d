#include "converter/read/DeckInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <streambuf>
#include <system_error>
#include <vector>
#include <zlib.h>

namespace
{
std::string systemReason(int error_number)
{
    return std::generic_category().message(error_number);
}

/// The reason an open failed; the system may leave none (zlib out of memory).
std::string reasonOf(int error_number)
{
    return error_number != 0 ? systemReason(error_number) : "cannot be opened";
}

std::uint64_t regularFileSize(std::string const& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return 0;
    auto const size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

/// Inflates a gzip file block by block into the get area; larger reads go
/// straight into the reader's buffer.
class GzipBuffer : public std::streambuf
{
public:
    GzipBuffer(gzFile file, std::string path) : file_(file), path_(std::move(path))
    {
        setg(buffer_.data(), buffer_.data(), buffer_.data());
    }
    ~GzipBuffer() override { gzclose(file_); }

    GzipBuffer(GzipBuffer const&) = delete;
    GzipBuffer& operator=(GzipBuffer const&) = delete;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
        {
            return traits_type::to_int_type(*gptr());
        }
        std::size_t const count = inflateInto(buffer_.data(), buffer_.size());
        setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
        return count == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* target, std::streamsize wanted) override
    {
        auto const buffered = std::min<std::streamsize>(wanted, egptr() - gptr());
        std::memcpy(target, gptr(), static_cast<std::size_t>(buffered));
        gbump(static_cast<int>(buffered));
        std::streamsize done = buffered;
        while (done < wanted)
        {
            std::size_t const count =
                inflateInto(target + done, static_cast<std::size_t>(wanted - done));
            if (count == 0)
            {
                break;
            }
            done += static_cast<std::streamsize>(count);
        }
        return done;
    }

private:
    /// Up to `size` bytes of the inflated text; 0 at its end.
    std::size_t inflateInto(char* target, std::size_t size)
    {
        // gzread takes an unsigned count: ask for at most 1 GiB at a time.
        auto const wanted = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        int const count = gzread(file_, target, wanted);
        if (count > 0)
        {
            return static_cast<std::size_t>(count);
        }
        // At the end gzread leaves Z_BUF_ERROR when the file ends inside the
        // compressed stream: a truncated file, not the end of the deck.
        int code = Z_OK;
        char const* const message = gzerror(file_, &code);
        if (count == 0 && code == Z_OK)
        {
            return 0;
        }
        std::string reason = code == Z_ERRNO ? systemReason(errno) : std::string(message);
        // zlib puts the file name in front of its message.
        if (reason.starts_with(path_ + ": "))
        {
            reason.erase(0, path_.size() + 2);
        }
        throw std::runtime_error("Cannot read INP file: " + path_ + ": " + reason);
    }

    gzFile file_;
    std::string path_;
    std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 16);
};

/// An input stream over a gzip file; a read error reaches the reader as the
/// exception the buffer threw.
class GzipStream : public std::istream
{
public:
    GzipStream(gzFile file, std::string const& path) : std::istream(nullptr), buffer_(file, path)
    {
        rdbuf(&buffer_);
        exceptions(std::ios::badbit);
    }

private:
    GzipBuffer buffer_;
};
} // namespace

bool isGzipName(std::string const& path)
{
    if (path.size() < 3)
    {
        return false;
    }
    auto const tail = path.substr(path.size() - 3);
    return tail[0] == '.' && (tail[1] == 'g' || tail[1] == 'G') &&
           (tail[2] == 'z' || tail[2] == 'Z');
}

OpenedDeck openDeck(std::string const& path)
{
    OpenedDeck deck;
    // A directory opens as a stream on some systems but holds no deck; a pipe
    // or other unseekable file is read to its end like any other.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
    {
        deck.error = systemReason(EISDIR);
        return deck;
    }
    errno = 0;
    if (isGzipName(path))
    {
        auto* const file = gzopen(path.c_str(), "rb");
        if (file == nullptr)
        {
            deck.error = reasonOf(errno);
            return deck;
        }
        // Reads of about a block of the line reader at a time.
        gzbuffer(file, 1u << 17);
        deck.stream = std::make_unique<GzipStream>(file, path);
        deck.size = regularFileSize(path);
        deck.position = [file](std::uint64_t)
        {
            auto const offset = gzoffset(file);
            return offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
        };
        return deck;
    }
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!file->is_open())
    {
        deck.error = reasonOf(errno);
        return deck;
    }
    deck.stream = std::move(file);
    deck.size = regularFileSize(path);
    deck.position = [](std::uint64_t const bytes_read) { return bytes_read; };
    return deck;
}
