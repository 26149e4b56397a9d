#pragma once

#include "converter/model/InpModel.h"
#include "converter/read/ReaderLimits.h"

#include <string>
#include <string_view>

/// Reads an Abaqus input deck into an InpModel in one pass and logs the parse
/// summary; `limits` bound what the deck may generate. A name ending in
/// ".gz" is read through zlib (see openDeck).
/// Throws std::runtime_error("Cannot open INP file: {path}: {reason}") with
/// the system's reason when the file cannot be opened; number conversion
/// errors propagate unchanged with their standard texts ("invalid stoull
/// argument", ...) after one error line naming the deck, the line number and
/// the line's text.
InpModel readInpFile(std::string const& path, ReaderLimits const& limits = {});

/// The same reader over a deck already in memory; `source_name` is used in
/// messages in place of the path.
InpModel readInpText(std::string_view text, std::string const& source_name,
                     ReaderLimits const& limits = {});
