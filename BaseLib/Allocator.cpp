#include "BaseLib/Allocator.h"

#include <cstddef> // defines __GLIBC__ with the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace BaseLib
{
void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // One heap for every thread: what a writer thread frees is reused by
    // the thread that builds the next mesh, instead of idling in an arena
    // of its own.
    mallopt(M_ARENA_MAX, 1);
#endif
}
} // namespace BaseLib
