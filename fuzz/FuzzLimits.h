#pragma once

#include "converter/read/ReaderLimits.h"

/// The reader's limits for fuzzing: a tenth of a user's, or less. A deck of
/// the fuzzers' 64 KiB may still reach every limit, but its conversion then
/// stays far below the fuzzers' memory limit even with AddressSanitizer, so
/// that a run's peak memory shows growth the limits do not bound, whichever
/// inputs the run happened to keep.
inline ReaderLimits fuzzReaderLimits()
{
    ReaderLimits limits;
    limits.generated_per_line = 1'000'000;
    limits.generated_per_read = 2'000'000;
    limits.instanced_base = std::uint64_t{1} << 21;
    return limits;
}
