#pragma once

#include <cstdint>

/// Bounds on what a deck may make the reader build beyond its own lines,
/// so that a small deck cannot make a conversion run out of memory or time.
/// Generated nodes, elements, set entries and temperatures are counted in
/// weighted units of one set entry (8 bytes); see Generated.
struct ReaderLimits
{
    /// A generation line may create at most this many units ...
    std::uint64_t generated_per_line = 10'000'000;
    /// ... and one read at most this many in total.
    std::uint64_t generated_per_read = 20'000'000;
    /// A large deck defines its nodes and sets itself, line by line: once
    /// it has read more than this many bytes for each unit of the limits
    /// above, both grow with it, to one unit for every so many bytes read.
    /// (A 1 GB deck of 10 million nodes may then give all of them a
    /// temperature from one set; a small deck stays within the limits.)
    std::uint64_t deck_bytes_per_generated_unit = 16;
    /// Instances stand for copies of their part's nodes and elements, which
    /// the domain mesh is built from. Weighted as generated ones, the nodes
    /// and elements of all instances together may come to `instanced_base`
    /// plus `instanced_per_deck_byte` for every byte of the deck. A
    /// conversion takes about 12 bytes of memory per weighted unit at its
    /// peak (16 instances of a part of 64,000 C3D8 elements: 41.6 million
    /// units, 480 MB), so the base, some 1.6 million hexahedra with their
    /// nodes, keeps a small deck under 1 GiB, while a large deck may place
    /// 16 units, some 24 hexahedra with their nodes, for each of its bytes:
    /// far more than the bytes of an element line and its node line take.
    std::uint64_t instanced_base = std::uint64_t{1} << 26;
    std::uint64_t instanced_per_deck_byte = 16;
};
