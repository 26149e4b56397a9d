#include "BaseLib/OutputFile.h"

#include "BaseLib/Logging.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <streambuf>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace BaseLib
{
namespace
{
/// Six characters from [A-Za-z0-9], from a generator per thread seeded once
/// by the system's random source.
std::string randomSuffix()
{
    static constexpr char characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator = []
    {
        std::random_device source;
        std::seed_seq seed{source(), source(), source(), source()};
        return std::mt19937_64(seed);
    }();
    std::string suffix(6, ' ');
    for (char& c : suffix)
    {
        c = characters[generator() % (sizeof characters - 1)];
    }
    return suffix;
}

/// ".<name>.tmpXXXXXX", with the name cut short where the whole would pass
/// the usual limit of 255 bytes for a file name: a final name that fits
/// must not fail for its temporary one.
std::string temporaryName(std::string const& name)
{
    constexpr std::size_t name_limit = 255;
    constexpr std::size_t added = 1 + 4 + 6; // ".", ".tmp", suffix
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about
    // "." + std::string at -O2.
    std::string temporary(".");
    temporary.append(name, 0, name_limit - added);
    temporary.append(".tmp");
    temporary.append(randomSuffix());
    return temporary;
}
} // namespace

namespace
{
std::atomic<bool> discard_outputs{false};
} // namespace

/// A stream buffer that keeps only the last bytes written to it.
class OutputFile::TailBuffer : public std::streambuf
{
public:
    bool endsWith(std::string_view const tail) const { return tail_.ends_with(tail); }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            char const byte = traits_type::to_char_type(c);
            xsputn(&byte, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(char const* data, std::streamsize count) override
    {
        tail_.append(data, static_cast<std::size_t>(count));
        if (tail_.size() > 2 * kept)
            tail_.erase(0, tail_.size() - kept);
        return count;
    }

private:
    static constexpr std::size_t kept = 256;
    std::string tail_;
};

void OutputFile::setDiscarding(bool const discard)
{
    discard_outputs = discard;
}

bool OutputFile::discarding()
{
    return discard_outputs;
}

/// A stream buffer writing to a file descriptor that keeps the error number
/// of the first write that failed.
class OutputFile::Buffer : public std::streambuf
{
public:
    explicit Buffer(int const fd) : fd_(fd), data_(std::size_t{1} << 16) { reset(); }

    /// 0, or the error number of the first failed write.
    int error() const { return error_; }

protected:
    int_type overflow(int_type const c) override
    {
        if (!drain())
        {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return drain() ? 0 : -1; }

    /// Seeking writes what is buffered, then moves the file's offset: a
    /// writer may go back to fill in what it learns later.
    pos_type seekoff(off_type const offset, std::ios_base::seekdir const direction,
                     std::ios_base::openmode const which) override
    {
        if ((which & std::ios_base::out) == 0 || !drain())
        {
            return {off_type(-1)};
        }
        int const whence = direction == std::ios_base::beg   ? SEEK_SET
                           : direction == std::ios_base::cur ? SEEK_CUR
                                                             : SEEK_END;
        auto const position = ::lseek(fd_, offset, whence);
        if (position < 0)
        {
            error_ = errno;
            return {off_type(-1)};
        }
        return {position};
    }

    pos_type seekpos(pos_type const position, std::ios_base::openmode const which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    void reset() { setp(data_.data(), data_.data() + data_.size()); }

    bool drain()
    {
        for (char const* p = pbase(); p < pptr() && error_ == 0;)
        {
            auto const written = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (written > 0)
            {
                p += written;
            }
            else if (written == 0)
            {
                error_ = EIO; // a regular file never takes nothing
            }
            else if (errno != EINTR)
            {
                error_ = errno;
            }
        }
        reset();
        return error_ == 0;
    }

    int fd_;
    std::vector<char> data_;
    int error_ = 0;
};

OutputFile::OutputFile(std::filesystem::path final_path)
    : final_path_(std::move(final_path)), discard_(discard_outputs)
{
    if (discard_)
    {
        return;
    }
    // A directory at the final name, or a name the system cannot take, is
    // known before anything is written. The rename finds the same faults
    // should they appear meanwhile.
    struct stat existing
    {
    };
    if (::lstat(final_path_.c_str(), &existing) == 0)
    {
        if (S_ISDIR(existing.st_mode))
        {
            fail(systemErrorText(EISDIR));
            return;
        }
    }
    else if (errno != ENOENT)
    {
        fail(systemErrorText(errno));
        return;
    }

    auto const directory = final_path_.parent_path();
    auto const name = final_path_.filename().string();
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt)
    {
        auto candidate = directory / temporaryName(name);
        fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
        {
            temporary_path_ = std::move(candidate);
        }
        else if ((error = errno) != EEXIST)
        {
            break;
        }
    }
    if (fd_ < 0)
    {
        fail(systemErrorText(error));
        return;
    }
    struct stat created
    {
    };
    if (::fstat(fd_, &created) != 0)
    {
        fail(systemErrorText(errno));
        return;
    }
    device_ = created.st_dev;
    inode_ = created.st_ino;
}

OutputFile::~OutputFile()
{
    removeTemporary();
}

std::ostream& OutputFile::stream()
{
    if (!stream_ && discard_)
    {
        tail_buffer_ = std::make_unique<TailBuffer>();
        stream_ = std::make_unique<std::ostream>(tail_buffer_.get());
    }
    if (!stream_)
    {
        buffer_ = std::make_unique<Buffer>(fd_);
        stream_ = std::make_unique<std::ostream>(buffer_.get());
        if (fd_ < 0)
        {
            stream_->setstate(std::ios::badbit);
        }
    }
    return *stream_;
}

bool OutputFile::endsWith(std::string_view const tail) const
{
    if (discard_)
    {
        return tail_buffer_ && tail_buffer_->endsWith(tail);
    }
    if (stream_)
    {
        stream_->flush();
    }
    struct stat status
    {
    };
    if (fd_ < 0 || ::fstat(fd_, &status) != 0 ||
        static_cast<std::size_t>(status.st_size) < tail.size())
    {
        return false;
    }
    std::string read(tail.size(), '\0');
    auto const at = static_cast<off_t>(static_cast<std::size_t>(status.st_size) - tail.size());
    return ::pread(fd_, read.data(), read.size(), at) == static_cast<ssize_t>(read.size()) &&
           read == tail;
}

bool OutputFile::commit()
{
    if (discard_)
    {
        return true;
    }
    if (fd_ < 0)
    {
        return false;
    }
    if (stream_)
    {
        stream_->flush();
        if (buffer_->error() != 0)
        {
            fail(systemErrorText(buffer_->error()));
            return false;
        }
    }
    if (::close(std::exchange(fd_, -1)) != 0)
    {
        fail(systemErrorText(errno));
        return false;
    }
    // The file renamed into place must be the one this object created and
    // wrote, not one put at the temporary name meanwhile.
    struct stat written
    {
    };
    if (::lstat(temporary_path_.c_str(), &written) != 0 ||
        static_cast<unsigned long long>(written.st_dev) != device_ ||
        static_cast<unsigned long long>(written.st_ino) != inode_)
    {
        fail("its temporary file " + temporary_path_.string() + " was replaced or removed");
        return false;
    }
    if (::rename(temporary_path_.c_str(), final_path_.c_str()) != 0)
    {
        fail(systemErrorText(errno));
        return false;
    }
    temporary_path_.clear();
    return true;
}

void OutputFile::abandon(std::string_view const reason)
{
    fail(reason);
}

void OutputFile::fail(std::string_view const reason)
{
    ZEB_ERR("Cannot write file {:s}: {:s}", final_path_.string(), reason);
    removeTemporary();
}

void OutputFile::removeTemporary()
{
    if (fd_ >= 0)
    {
        ::close(std::exchange(fd_, -1));
    }
    if (!temporary_path_.empty())
    {
        ::unlink(temporary_path_.c_str());
        temporary_path_.clear();
    }
}

std::string systemErrorText(int const error_number)
{
    return std::generic_category().message(error_number);
}

bool refuseOutputOverInput(std::filesystem::path const& output, std::filesystem::path const& input)
{
    std::error_code error;
    if (!std::filesystem::equivalent(output, input, error))
    {
        return false; // different files, or the output does not exist yet
    }
    ZEB_ERR("Cannot write file {:s}: it is the input file {:s}", output.string(), input.string());
    return true;
}
} // namespace BaseLib
