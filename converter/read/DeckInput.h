#pragma once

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
};

/// Opens a deck, or an included file, for reading. A name ending in ".gz" is
/// read through zlib as it is consumed, never inflated whole into memory; a
/// read error in the compressed data (a truncated or damaged file) throws
/// std::runtime_error from the stream's read, naming the file and zlib's
/// reason. Any other name is read as it is.
OpenedDeck openDeck(std::string const& path);

/// True for a name ending in ".gz" (any case).
bool isGzipName(std::string const& path);
