#pragma once

// Sets the SSE flush-to-zero and denormals-are-zero modes for a scope and
// restores the previous mode. The plug-in runs its blocks with both on; the
// signal code must also behave with both off, so tests run both ways.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define ZT_TEST_HAS_MXCSR 1
#endif

namespace filtertest
{
class ScopedFlushToZero
{
public:
    explicit ScopedFlushToZero (bool on)
    {
#ifdef ZT_TEST_HAS_MXCSR
        saved = _mm_getcsr();
        constexpr unsigned ftzAndDaz = 0x8040u;
        _mm_setcsr (on ? (saved | ftzAndDaz) : (saved & ~ftzAndDaz));
#endif
    }

    ~ScopedFlushToZero()
    {
#ifdef ZT_TEST_HAS_MXCSR
        _mm_setcsr (saved);
#endif
    }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    unsigned saved = 0;
};
} // namespace filtertest
