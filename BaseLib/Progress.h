#pragma once

// One progress line on standard error for a long run: the stage and how far
// it got, redrawn at most ten times a second from a thread of its own, shown
// only when standard error is a terminal, only after the run has taken about
// a second, and cleared at the end. A console line written meanwhile clears
// it first, so the two never share a line. The counters are atomics: the
// stages update them at no measurable cost whether or not a line is drawn.

#include <cstdint>

namespace BaseLib::Progress
{
/// Starts drawing when `wanted` and standard error is a terminal; a no-op
/// otherwise (a pipe, a file, a quiet run).
void start(bool wanted);
/// Clears the line and stops drawing.
void stop();

/// What a stage counts.
enum class Unit
{
    Bytes, ///< shown as a percentage of the total
    Files  ///< shown as "3/25 files"
};

/// A new stage ("Reading", "Assembling", "Writing"), a static string: its
/// count starts at 0 of `total`; a total of 0 shows no count.
void stage(char const* name, std::uint64_t total = 0, Unit unit = Unit::Files);
/// How far the stage got. While reading: bytes of `total` (shown as a
/// percentage); while writing: files of `total`.
void done(std::uint64_t count);
/// One more unit done (a file written); safe from any thread.
void advance();

/// The text of the line for a stage at `count` of `total`, as drawn
/// ("Reading 42%", "Writing 3/25 files", "Assembling").
char const* describe(char const* stage, std::uint64_t count, std::uint64_t total, bool percent,
                     char* buffer, unsigned size);
} // namespace BaseLib::Progress
