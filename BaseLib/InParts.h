#pragma once

#include <cstddef>
#include <future>
#include <vector>

namespace BaseLib
{
/// How many parts to split `count` items into for runInParts(): two for
/// large amounts, where a second thread pays for itself; otherwise one.
inline std::size_t partsFor(std::size_t const count)
{
    return count >= 200'000 ? 2 : 1;
}

/// The first item of `part` when `count` items are split into `parts`
/// consecutive parts of nearly equal size (part == parts gives `count`).
inline std::size_t partBegin(std::size_t const count, std::size_t const parts,
                             std::size_t const part)
{
    return count * part / parts;
}

/// Runs work(part) for every part in [0, parts): part 0 on the calling
/// thread, each other part on a thread of its own. Returns when all parts
/// are done and rethrows what a part threw.
template <typename Work>
void runInParts(std::size_t const parts, Work const& work)
{
    std::vector<std::future<void>> helpers;
    for (std::size_t p = 1; p < parts; ++p)
    {
        helpers.push_back(std::async(std::launch::async, work, p));
    }
    work(std::size_t{0});
    for (auto& helper : helpers)
    {
        helper.get();
    }
}
} // namespace BaseLib
