#pragma once

#include <cstddef>

// Counts heap allocations made through the global operator new on the calling
// thread. Linking this file replaces the global allocation functions of the
// whole test executable, so any allocation inside a measured scope is seen.
namespace zttest
{
std::size_t allocationsOnThisThread();

class AllocationScope
{
public:
    AllocationScope()
        : start (allocationsOnThisThread())
    {
    }
    std::size_t count() const { return allocationsOnThisThread() - start; }

private:
    std::size_t start;
};
} // namespace zttest
