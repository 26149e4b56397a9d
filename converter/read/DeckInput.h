#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>

/// A deck opened for reading, or the reason it could not be.
struct OpenedDeck
{
    /// Reads the text of the deck; empty when it could not be opened.
    std::unique_ptr<std::istream> stream;
    /// The system's reason when `stream` is empty ("No such file or
    /// directory", "Permission denied", "Is a directory").
    std::string error;
    /// Bytes of the file on disk (compressed for a gzip file); 0 when it is
    /// not a regular file and its size is unknown.
    std::uint64_t size = 0;
    /// Bytes of the file on disk taken in, given the bytes of text read so
    /// far: the same for a plain file, the compressed bytes consumed for a
    /// gzip file. Call on the reading thread.
    std::function<std::uint64_t(std::uint64_t)> position;
};

/// Opens a deck, or an included file, for reading. A name ending in ".gz" is
/// read through zlib as it is consumed, never inflated whole into memory; a
/// read error in the compressed data (a truncated or damaged file) throws
/// std::runtime_error from the stream's read, naming the file and zlib's
/// reason. Any other name is read as it is.
OpenedDeck openDeck(std::string const& path);

/// True for a name ending in ".gz" (any case).
bool isGzipName(std::string const& path);
