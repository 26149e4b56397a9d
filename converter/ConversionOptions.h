#pragma once

#include "converter/read/ReaderLimits.h"

/// How a conversion runs beyond its input and output: chosen on the command
/// line, read by the stages that they concern.
struct ConversionOptions
{
    /// Write a mesh for every set of the deck, not only the ones the project
    /// file refers to.
    bool all_sets = false;
    /// Fail with status 3 when anything of the deck was skipped or left out.
    bool strict = false;
    /// Write compressed VTU files.
    bool compress = false;
    /// Read, assemble and plan, and report; write nothing.
    bool dry_run = false;
    /// What the deck may make the reader generate.
    ReaderLimits reader_limits;
};
