#include "strip/CutFilters.h"
#include "FilterResponse.h"
#include "FloatingPointMode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using filtertest::biquadGainDb;

namespace
{
// The design's Q is 0.70710678 (2Q = 1.41421356), and an RBJ second-order
// section has |H| = Q at its corner: -3.0103 dB.
const double cornerDb = 20.0 * std::log10 (1.41421356 / 2.0);

void expectSameCoefficients (const Biquad& a, const Biquad& b)
{
    EXPECT_EQ (a.b0, b.b0);
    EXPECT_EQ (a.b1, b.b1);
    EXPECT_EQ (a.b2, b.b2);
    EXPECT_EQ (a.a1, b.a1);
    EXPECT_EQ (a.a2, b.a2);
}
} // namespace

TEST (CutFilters, CornerIsThreeDbDownWithExactDcBehaviour)
{
    struct Case
    {
        double rate;
        float hpfHz, lpfHz;
    };
    for (auto c : { Case { 44100, 31.5f, 18000 }, Case { 48000, 100, 12000 }, Case { 96000, 315, 7500 },
                    Case { 192000, 20, 19000 }, Case { 32000, 320, 6000 } })
    {
        SCOPED_TRACE (c.rate);
        CutFilters f;
        f.prepare (c.rate);
        f.setParameters (c.hpfHz, true, c.lpfHz, true);

        // Analytic response of the designed sections; the tolerance is rounding only.
        EXPECT_NEAR (biquadGainDb (f.hpf, c.hpfHz, c.rate), cornerDb, 1e-9);
        EXPECT_NEAR (biquadGainDb (f.lpf, c.lpfHz, c.rate), cornerDb, 1e-9);
        // The high-pass numerator has an exact zero at DC (b0 = b2 = -b1/2, all
        // scalings by two are exact); the low-pass passes DC at unity.
        EXPECT_EQ (f.hpf.b0 + f.hpf.b1 + f.hpf.b2, 0.0);
        EXPECT_NEAR (biquadGainDb (f.lpf, 0.0, c.rate), 0.0, 1e-9);
        // Butterworth skirt: 1 / sqrt(1 + 16^4) four octaves below the
        // high-pass corner (the bilinear warp is negligible down there).
        EXPECT_NEAR (biquadGainDb (f.hpf, c.hpfHz / 16.0, c.rate), -10.0 * std::log10 (65537.0), 0.01);
    }
}

TEST (CutFilters, MeasuredSineAndDcThroughTheSwitchedPath)
{
    CutFilters f;
    f.prepare (48000);
    f.setParameters (100, true, 12000, false);
    auto run = [&f] (float x)
    { return f.process (x); };

    // Sine at the corner, measured on the output (float rounding only).
    EXPECT_NEAR (filtertest::sineGainDb (run, 100, 48000, 0.5, 48000, 48000), cornerDb, 1e-4);

    // A constant dies away through the high-pass ...
    float y = 1.0f;
    for (int n = 0; n < 48000; ++n)
        y = f.process (0.5f);
    EXPECT_LT (std::abs (y), 1e-7f);

    // ... and passes the low-pass at unity.
    f.setParameters (100, false, 12000, true);
    for (int n = 0; n < 4800; ++n)
        y = f.process (0.5f);
    EXPECT_NEAR (y, 0.5f, 1e-6f);
}

TEST (CutFilters, CornersAreClampedToTheirRangesAndBelowNyquist)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float hpfIn, hpfDesigned, lpfIn, lpfDesigned;
    };
    for (auto c : { Case { 10, 20, 3000, 6000 }, Case { 20, 20, 6000, 6000 }, Case { 500, 320, 25000, 19000 },
                    Case { 320, 320, 19000, 19000 }, Case { nan, 20, nan, 6000 } })
    {
        SCOPED_TRACE (c.hpfIn);
        CutFilters f;
        f.prepare (48000);
        f.setParameters (c.hpfIn, true, c.lpfIn, true);

        Biquad hpf, lpf;
        f.designSection (hpf, c.hpfDesigned, true);
        f.designSection (lpf, c.lpfDesigned, false);
        expectSameCoefficients (f.hpf, hpf);
        expectSameCoefficients (f.lpf, lpf);
    }

    // At 32 kHz the low-pass cannot go above 0.49 of the rate: 15680 Hz.
    CutFilters f;
    f.prepare (32000);
    f.setParameters (20, false, 19000, false);
    EXPECT_NEAR (biquadGainDb (f.lpf, 15680, 32000), cornerDb, 1e-9);
}

TEST (CutFilters, SwitchingOnStartsFromClearedStateAndOffFreezesIt)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    CutFilters f;
    f.prepare (48000);
    f.setParameters (150, true, 9000, true);
    for (int n = 0; n < 500; ++n)
        f.process (noise (rng));

    // A new snapshot with the sections still on keeps the running state.
    const Biquad hpfBefore = f.hpf, lpfBefore = f.lpf;
    f.setParameters (150, true, 9000, true);
    EXPECT_EQ (f.hpf.s1, hpfBefore.s1);
    EXPECT_EQ (f.lpf.s2, lpfBefore.s2);

    // Off: samples pass bit-exactly and the states stay frozen.
    f.setParameters (150, false, 9000, false);
    for (float x : { 0.3f, -1.0f, 1e-30f, 123.456f })
        EXPECT_EQ (f.process (x), x);
    EXPECT_EQ (f.hpf.s1, hpfBefore.s1);
    EXPECT_EQ (f.hpf.s2, hpfBefore.s2);
    EXPECT_EQ (f.lpf.s1, lpfBefore.s1);
    EXPECT_EQ (f.lpf.s2, lpfBefore.s2);

    // On again: the output is that of a fresh filter, nothing replayed.
    f.setParameters (150, true, 9000, true);
    CutFilters fresh;
    fresh.prepare (48000);
    fresh.setParameters (150, true, 9000, true);
    for (int n = 0; n < 64; ++n)
    {
        const float x = n == 0 ? 1.0f : 0.0f;
        ASSERT_EQ (f.process (x), fresh.process (x)) << "sample " << n;
    }
}

TEST (CutFilters, FullScaleNoiseStaysFiniteAndSilenceEndsAtExactZero)
{
    for (bool flushToZero : { true, false })
    {
        SCOPED_TRACE (flushToZero ? "flush-to-zero on" : "flush-to-zero off");
        filtertest::ScopedFlushToZero mode (flushToZero);

        // The slowest decay the ranges allow: 20 Hz high-pass at 192 kHz.
        CutFilters f;
        f.prepare (192000);
        f.setParameters (20, true, 6000, true);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int n = 0; n < 192000; ++n)
            ASSERT_TRUE (std::isfinite (f.process (noise (rng))));

        // Without a floor on the states the sections would end in a subnormal
        // limit cycle here instead of reaching zero.
        float y = 1.0f;
        for (int n = 0; n < 2000000; ++n)
            y = f.process (0.0f);
        EXPECT_EQ (y, 0.0f);
        for (double s : { f.hpf.s1, f.hpf.s2, f.lpf.s1, f.lpf.s2 })
            EXPECT_EQ (s, 0.0);
    }
}

TEST (CutFilters, ParameterChangesAndProcessingDoNotAllocate)
{
    CutFilters f;
    f.prepare (48000);
    zttest::AllocationScope scope;
    for (int block = 0; block < 8; ++block)
    {
        f.setParameters (30.0f + 10.0f * (float) block, block % 2 == 0, 8000, true);
        for (int n = 0; n < 64; ++n)
            f.process (0.25f);
    }
    EXPECT_EQ (scope.count(), 0u);
}
