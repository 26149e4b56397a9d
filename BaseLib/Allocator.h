#pragma once

namespace BaseLib
{
/// Tunes the C library's allocator for one large conversion: large blocks
/// come from the heap, and freed memory stays there for the next stage
/// instead of going back to the system. A conversion allocates and frees
/// vectors of tens of megabytes stage after stage; served by separate
/// mappings, every one of them costs a page fault per page each time.
/// All threads share the one heap, so that memory one of them frees serves
/// the others. Does nothing where the allocator offers no such settings.
void keepFreedMemoryForReuse();
} // namespace BaseLib
