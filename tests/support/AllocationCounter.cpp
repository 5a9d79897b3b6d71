/*
 * Replaces every global operator new and delete for the test executable so that each allocation
 * made through operator new raises a per-thread counter, which allocationsOnThisThread returns and
 * AllocationScope compares against its starting value. Plain and nothrow forms take memory from
 * malloc; the aligned forms use the platform's aligned allocator, and the matching aligned deletes
 * free it with that allocator's own release call. The nothrow forms turn a failed allocation into
 * a null pointer instead of an exception.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace
{
// The Windows C runtime has no aligned_alloc; its aligned blocks need their own free.
#ifdef _WIN32
void* alignedAllocate (std::size_t alignment, std::size_t size)
{
    return _aligned_malloc (size, alignment);
}
void alignedFree (void* p)
{
    _aligned_free (p);
}
#else
void* alignedAllocate (std::size_t alignment, std::size_t size)
{
    return std::aligned_alloc (alignment, size);
}
void alignedFree (void* p)
{
    std::free (p);
}
#endif

// thread_local, so allocations made by other threads never show up in a scope measured on this
// one.
thread_local std::size_t allocationCount = 0;

void* countedAllocate (std::size_t size)
{
    ++allocationCount;
    // A zero-byte request asks malloc for one byte, so a successful new of size zero still gets a
    // usable non-null pointer rather than throwing.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationCount;
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc requires the size to be a multiple of the alignment, so it is rounded up: 10
    // bytes at alignment 16 gives (10 + 15) / 16 * 16 = 16, and 0 bytes gives 16 as well.
    const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = alignedAllocate (a, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace zttest
{
std::size_t allocationsOnThisThread()
{
    return allocationCount;
}
} // namespace zttest

void* operator new (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The counter has already been raised before a failure, so a failed nothrow allocation still
    // counts as one.
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return countedAllocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return countedAllocateAligned (size, a);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
// Blocks from the aligned forms of new come back through here and must go to alignedFree, because
// on Windows those blocks cannot be released with free.
void operator delete (void* p, std::align_val_t) noexcept
{
    alignedFree (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    alignedFree (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    alignedFree (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    alignedFree (p);
}
