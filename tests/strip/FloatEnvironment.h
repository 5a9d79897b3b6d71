#pragma once

#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

// Test helpers for the floating-point environment. Hosts may run the audio
// thread with or without flush-to-zero, so long-run tests go through both.
namespace striptest
{
// Sets flush-to-zero and denormals-are-zero on or off for its lifetime.
class FlushToZeroScope
{
public:
    explicit FlushToZeroScope (bool on)
    {
#if defined(__SSE__) || defined(_M_X64)
        saved = _mm_getcsr();
        constexpr unsigned int ftzAndDaz = 0x8040u;
        _mm_setcsr (on ? (saved | ftzAndDaz) : (saved & ~ftzAndDaz));
#endif
    }

    ~FlushToZeroScope()
    {
#if defined(__SSE__) || defined(_M_X64)
        _mm_setcsr (saved);
#endif
    }

    FlushToZeroScope (const FlushToZeroScope&) = delete;
    FlushToZeroScope& operator= (const FlushToZeroScope&) = delete;

private:
    unsigned int saved = 0;
};

inline bool isSubnormal (float v)
{
    return std::fpclassify (v) == FP_SUBNORMAL;
}

// Finite and not subnormal: a state value that is safe to keep.
inline bool isHealthy (float v)
{
    return std::isfinite (v) && ! isSubnormal (v);
}

// 32-bit linear congruential white noise in -1 .. 1, reproducible.
class TestNoise
{
public:
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (static_cast<int> (state)) * 4.656612873e-10f;
    }

private:
    unsigned int state = 12345u;
};
} // namespace striptest
