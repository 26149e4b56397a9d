#pragma once

// Output files that appear under their names only when they are complete.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace BaseLib
{
/// One output file, written whole or not at all.
///
/// The content goes to a new temporary file in the same directory, created
/// exclusively under an unpredictable name (".<name>.tmpXXXXXX"); commit()
/// closes it and renames it over the final name. The rename replaces
/// whatever entry has that name (a symbolic link there is replaced, never
/// followed), so another process, or another run writing the same name at
/// the same time, sees either the old file or a whole new one.
///
/// Every failure is logged as one error line with the final path and the
/// system's reason; the temporary file is then removed and the final name
/// left as it was. A file given up without commit() (an exception on the
/// way) is removed silently.
///
/// Files are not synced to disk: the rename protects a file against other
/// processes and against this one failing, not against a power cut, and a
/// flush to disk per file would cost a large conversion seconds.
class OutputFile
{
public:
    /// Creates the temporary file for `final_path`; see isOpen().
    explicit OutputFile(std::filesystem::path final_path);
    ~OutputFile();
    OutputFile(OutputFile const&) = delete;
    OutputFile& operator=(OutputFile const&) = delete;

    /// False when the temporary file could not be created (already logged).
    bool isOpen() const { return fd_ >= 0 || discard_; }

    /// A run that writes nothing (a dry run): every OutputFile made while
    /// this is set creates no file, takes its content and forgets it but for
    /// its end, and commits without a rename.
    static void setDiscarding(bool discard);
    static bool discarding();

    std::filesystem::path const& finalPath() const { return final_path_; }
    /// The temporary file, which holds the content until commit().
    std::filesystem::path const& temporaryPath() const { return temporary_path_; }

    /// A stream into the temporary file. Write errors are kept and reported
    /// by commit(), with the system's reason.
    std::ostream& stream();

    /// True when the temporary file's content, the stream flushed, ends with
    /// `tail`; a check that a writer which may stop early wrote all of it.
    bool endsWith(std::string_view tail) const;

    /// Closes the temporary file and renames it to the final name. False,
    /// after logging the error, when anything failed.
    bool commit();

    /// Gives the file up because its content could not be written: logs the
    /// error with `reason` and removes the temporary file.
    void abandon(std::string_view reason);

private:
    void fail(std::string_view reason);
    void removeTemporary();

    class Buffer;
    class TailBuffer;

    std::filesystem::path final_path_;
    std::filesystem::path temporary_path_;
    int fd_ = -1;
    unsigned long long device_ = 0; ///< identity of the temporary file
    unsigned long long inode_ = 0;
    std::unique_ptr<Buffer> buffer_;
    bool discard_ = false;
    std::unique_ptr<TailBuffer> tail_buffer_;
    std::unique_ptr<std::ostream> stream_;
};

/// The system's text for an error number, as strerror() gives it, but safe
/// to call from several threads.
std::string systemErrorText(int error_number);

/// True, after logging the error, when writing `output` would replace the
/// file `input`: the same file, also when either path reaches it through a
/// link. A conversion checks each of its outputs against its input this way
/// before it writes anything.
bool refuseOutputOverInput(std::filesystem::path const& output, std::filesystem::path const& input);
} // namespace BaseLib
