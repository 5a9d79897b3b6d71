#include "strip/VedudodEq.h"
#include "FilterResponse.h"
#include "FloatingPointMode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

using filtertest::biquadGainDb;
using filtertest::sineGainDb;

namespace
{
void setBand (VedudodEq& eq, int index, EqBandType type, float hz, float gainDb, float q)
{
    eq.bands[(size_t) index] = EqBand { type, hz, gainDb, q };
    eq.updateBand (index);
}

// Every band at the end of its ranges: the hardest case for the states.
void setExtremeBands (VedudodEq& eq, float gainDb)
{
    setBand (eq, 0, EqBandType::Bell, 33, gainDb, 2.0f);
    setBand (eq, 1, EqBandType::Bell, 2000, gainDb, 9.0f);
    setBand (eq, 2, EqBandType::Bell, 8700, gainDb, 9.0f);
    setBand (eq, 3, EqBandType::HighShelf, 17000, gainDb, 2.0f);
}

std::vector<double> logSpaced (double lo, double hi, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back (lo * std::pow (hi / lo, i / double (n - 1)));
    return v;
}
} // namespace

// Flat response with every band at 0 dB, measured with sines through the
// whole path (interpolator, bands, band amplifiers, decimator). The two
// resampling low-passes alone give 0 to -0.040 dB up to 0.45 of the host
// rate; at -20 and -6 dBFS the four band amplifiers add -0.0003 to +0.0024 dB.
TEST (VedudodEq, FlatWithinFourHundredthsOfADbUpTo045OfTheHostRate)
{
    for (double rate : { 44100.0, 96000.0 })
        for (double amplitude : { 0.1, 0.5 })
        {
            SCOPED_TRACE (rate);
            SCOPED_TRACE (amplitude);
            for (double f : logSpaced (20.0, 0.45 * rate, 24))
            {
                VedudodEq eq;
                eq.prepare (rate);
                const double g = sineGainDb ([&eq] (float x)
                                             { return eq.process (x); },
                                             f, rate, amplitude, (int) rate / 10, (int) rate / 10);
                EXPECT_GE (g, -0.0405) << f << " Hz";
                EXPECT_LE (g, 0.003) << f << " Hz";
            }
        }
}

// Every bell the parameter ranges allow, at every host rate from 44.1 kHz up,
// is designed by the Nyquist-matched method, with the requested gain at f0 and
// 0 dB at DC. The tolerance covers rounding in the design's cancellations at
// low f0 relative to the doubled rate (worst seen about 1e-9 dB).
TEST (VedudodEq, EveryBellInRangeUsesTheNyquistMatchedDesignWithExactGains)
{
    struct Range
    {
        double loHz, hiHz;
        std::vector<float> qs;
    };
    const Range ranges[] = {
        { 33, 370, { 0.71f, 2.0f } },                          // LF bell
        { 190, 2000, { 0.5f, 0.9f, 1.6f, 3.0f, 5.2f, 9.0f } }, // LMF
        { 800, 8700, { 0.5f, 0.9f, 1.6f, 3.0f, 5.2f, 9.0f } }, // HMF
        { 1500, 17000, { 0.71f, 2.0f } },                      // HF bell
    };
    std::vector<float> gains { -18.0f, 18.0f, 0.001f, -0.001f, 0.01f, -0.05f };
    for (int i = -35; i <= 35; ++i)
        if (i != 0)
            gains.push_back (0.5f * (float) i + 0.01f);

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        VedudodEq eq;
        eq.prepare (rate);
        int designs = 0, failures = 0;
        double worstPeak = 0.0, worstDc = 0.0;
        std::ostringstream firstFailure;

        for (const auto& range : ranges)
            for (double hz : logSpaced (range.loHz, range.hiHz, 9))
                for (float q : range.qs)
                    for (float g : gains)
                    {
                        setBand (eq, 1, EqBandType::Bell, (float) hz, g, q);
                        Biquad direct;
                        const bool ok = eq.designBellNyquistMatched (direct, (float) hz, g, eq.effectiveQ (g, q));
                        const Biquad& used = eq.bandFilters[1];
                        ++designs;
                        if (! ok || used.b0 != direct.b0 || used.a2 != direct.a2)
                        {
                            if (failures++ == 0)
                                firstFailure << hz << " Hz " << g << " dB Q " << q;
                            continue;
                        }
                        worstPeak = std::max (worstPeak, std::abs (biquadGainDb (used, (float) hz, eq.sampleRate) - g));
                        worstDc = std::max (worstDc, std::abs (biquadGainDb (used, 0.0, eq.sampleRate)));
                    }

        SCOPED_TRACE (rate);
        EXPECT_GT (designs, 10000);
        EXPECT_EQ (failures, 0) << "first: " << firstFailure.str();
        EXPECT_LT (worstPeak, 1e-6);
        EXPECT_LT (worstDc, 1e-6);
    }
}

TEST (VedudodEq, HighBellsAtLowRatesFallBackToThePoleMatchedDesign)
{
    // At 22.05 kHz a cut near the host's Nyquist frequency has a Nyquist gain
    // the first method cannot meet.
    VedudodEq eq;
    eq.prepare (22050);
    setBand (eq, 3, EqBandType::Bell, 11000, -6.0f, 0.5f);

    const double q = eq.effectiveQ (-6.0f, 0.5f);
    Biquad first, second;
    EXPECT_FALSE (eq.designBellNyquistMatched (first, 11000, -6.0, q));
    ASSERT_TRUE (eq.designBellPoleMatched (second, 11000, -6.0, q));
    const Biquad& used = eq.bandFilters[3];
    EXPECT_EQ (used.b0, second.b0);
    EXPECT_EQ (used.b1, second.b1);
    EXPECT_EQ (used.b2, second.b2);
    EXPECT_EQ (used.a1, second.a1);
    EXPECT_EQ (used.a2, second.a2);

    // The matched design also holds the gain at f0 and unity at DC.
    EXPECT_NEAR (biquadGainDb (used, 11000, 44100), -6.0, 1e-9);
    EXPECT_NEAR (biquadGainDb (used, 0, 44100), 0.0, 1e-9);
}

TEST (VedudodEq, ShelvesReachTheirPlateausWithHalfTheGainAtTheCorner)
{
    VedudodEq eq;
    eq.prepare (48000);
    for (float g : { -18.0f, -6.5f, 12.0f, 18.0f })
        for (float q : { 0.71f, 2.0f })
        {
            SCOPED_TRACE (g);
            SCOPED_TRACE (q);
            setBand (eq, 0, EqBandType::LowShelf, 100, g, q);
            setBand (eq, 3, EqBandType::HighShelf, 7000, g, q);
            const auto& lo = eq.bandFilters[0];
            const auto& hi = eq.bandFilters[3];
            const double nyquist = eq.sampleRate / 2.0;
            EXPECT_NEAR (biquadGainDb (lo, 0, eq.sampleRate), g, 1e-9);
            EXPECT_NEAR (biquadGainDb (lo, nyquist, eq.sampleRate), 0.0, 1e-9);
            EXPECT_NEAR (biquadGainDb (lo, 100, eq.sampleRate), g / 2.0, 1e-9);
            EXPECT_NEAR (biquadGainDb (hi, 0, eq.sampleRate), 0.0, 1e-9);
            EXPECT_NEAR (biquadGainDb (hi, nyquist, eq.sampleRate), g, 1e-9);
            EXPECT_NEAR (biquadGainDb (hi, 7000, eq.sampleRate), g / 2.0, 1e-9);
        }
}

// Band gains measured at the host rate through the full path, band amplifiers
// included, against the band filter's own design: the difference is the
// resampling ripple (0.04 dB) and the amplifiers' colouration.
TEST (VedudodEq, MeasuredBandGainsMatchTheirDesigns)
{
    struct Case
    {
        int band;
        EqBandType type;
        float hz, gainDb, q, measureHz;
    };
    const Case cases[] = {
        { 0, EqBandType::LowShelf, 100, 12, 0.71f, 40 },
        { 1, EqBandType::Bell, 580, -18, 9.0f, 580 },
        { 2, EqBandType::Bell, 8700, 15, 0.5f, 8700 },
        { 3, EqBandType::Bell, 17000, -9, 2.0f, 17000 },
        { 3, EqBandType::HighShelf, 4700, -18, 2.0f, 18000 },
    };
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (rate);
            SCOPED_TRACE (c.measureHz);
            VedudodEq eq;
            eq.prepare (rate);
            setBand (eq, c.band, c.type, c.hz, c.gainDb, c.q);
            const double designed = biquadGainDb (eq.bandFilters[(size_t) c.band], c.measureHz, eq.sampleRate);
            const double measured = sineGainDb ([&eq] (float x)
                                                { return eq.process (x); },
                                                c.measureHz, rate, 0.25, (int) rate / 2, (int) rate / 5);
            EXPECT_NEAR (measured, designed, 0.05);
        }
}

TEST (VedudodEq, GainWidensQAndTinyGainsAreAnExactIdentity)
{
    VedudodEq eq;
    eq.prepare (48000);
    // The gain-times-0.7 product is single precision: tolerances allow for it.
    EXPECT_NEAR (eq.effectiveQ (18.0f, 1.0f), 1.7, 1e-6);
    EXPECT_NEAR (eq.effectiveQ (-18.0f, 1.0f), 1.7, 1e-6);
    EXPECT_NEAR (eq.effectiveQ (1.0f, 0.5f), 0.5 * (1.0 + 0.7 / 18.0), 1e-7);
    EXPECT_EQ (eq.effectiveQ (0.0f, 2.0f), 2.0);

    // Below 0.001 dB (and for a gain that is not a number) the band becomes
    // the identity while its states run on untouched.
    for (float g : { 0.0009f, -0.0009f, 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        setBand (eq, 2, EqBandType::Bell, 3600, 12, 1);
        eq.bandFilters[2].s1 = 0.25;
        eq.bandFilters[2].s2 = -0.5;
        setBand (eq, 2, EqBandType::Bell, 3600, g, 1);
        const auto& f = eq.bandFilters[2];
        EXPECT_TRUE (f.b0 == 1.0 && f.b1 == 0.0 && f.b2 == 0.0 && f.a1 == 0.0 && f.a2 == 0.0) << g;
        EXPECT_TRUE (f.s1 == 0.25 && f.s2 == -0.5) << g;
    }
}

TEST (VedudodEq, PrepareClearsEveryFilterState)
{
    VedudodEq eq, fresh;
    eq.prepare (48000);
    setExtremeBands (eq, 12);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < 1000; ++n)
        eq.process (noise (rng));

    eq.prepare (48000);
    fresh.prepare (48000);
    setExtremeBands (fresh, 12);
    setExtremeBands (eq, 12);
    for (int n = 0; n < 256; ++n)
    {
        const float x = n == 0 ? 0.5f : 0.0f;
        ASSERT_EQ (eq.process (x), fresh.process (x)) << "sample " << n;
    }
}

// Long runs of full-scale noise at the extremes of every band stay finite; a
// non-finite input sample is taken as silence; afterwards silence settles to
// a constant (the band amplifiers' rest offset) with no subnormal numbers
// left in any state, with flush-to-zero on or off.
TEST (VedudodEq, ExtremeSettingsStayFiniteAndSilenceSettlesWithoutSubnormals)
{
    auto isSubnormal = [] (double v)
    { return v != 0.0 && std::abs (v) < std::numeric_limits<double>::min(); };

    for (bool flushToZero : { false, true })
        for (double rate : { 44100.0, 192000.0 })
            for (float g : { 18.0f, -18.0f })
            {
                SCOPED_TRACE (flushToZero ? "flush-to-zero on" : "flush-to-zero off");
                SCOPED_TRACE (rate);
                SCOPED_TRACE (g);
                filtertest::ScopedFlushToZero mode (flushToZero);

                VedudodEq eq;
                eq.prepare (rate);
                setExtremeBands (eq, g);
                std::mt19937 rng (11);
                std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
                for (int n = 0; n < (int) rate; ++n)
                    ASSERT_TRUE (std::isfinite (eq.process (noise (rng)))) << n;
                for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
                    ASSERT_TRUE (std::isfinite (eq.process (bad)));

                float y = 1.0f, previous = 0.0f;
                for (int n = 0; n < 4 * (int) rate; ++n)
                {
                    previous = y;
                    y = eq.process (0.0f);
                }
                // The four amplifiers' rest offsets add up to about -1e-4.
                EXPECT_EQ (y, previous);
                EXPECT_LT (std::abs (y), 1e-3f);

                std::vector<const Biquad*> all;
                for (const auto& f : eq.bandFilters)
                    all.push_back (&f);
                for (const auto* c : { &eq.upsampler, &eq.downsampler })
                    for (const auto& s : c->sections)
                        all.push_back (&s);
                for (const auto* s : all)
                    EXPECT_FALSE (isSubnormal (s->s1) || isSubnormal (s->s2));
                // The interpolator sees only the silent input: it ends at exactly 0.
                for (const auto& s : eq.upsampler.sections)
                    EXPECT_TRUE (s.s1 == 0.0 && s.s2 == 0.0);
            }
}

TEST (VedudodEq, BandUpdatesAndProcessingDoNotAllocate)
{
    VedudodEq eq;
    eq.prepare (48000);
    zttest::AllocationScope scope;
    for (int block = 0; block < 8; ++block)
    {
        setExtremeBands (eq, 2.0f * (float) block - 7.0f);
        eq.updateAllBands();
        for (int n = 0; n < 64; ++n)
            eq.process (0.25f);
    }
    EXPECT_EQ (scope.count(), 0u);
}

// The equaliser runs its two samples at the doubled rate side by side; every
// section and amplifier must still see them as two whole passes in turn would.
TEST (VedudodEq, SideBySideSamplesGiveExactlyTwoPassesInTurn)
{
    VedudodEq eq, inTurn;
    for (auto* e : { &eq, &inTurn })
    {
        e->prepare (44100);
        setExtremeBands (*e, 12);
    }
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
    for (int n = 0; n < 3000; ++n)
    {
        const float x = n % 1000 < 100 ? 0.0f : noise (rng);
        const float e1 = inTurn.processBands (static_cast<float> (inTurn.upsampler.process (2.0 * x)));
        const float e2 = inTurn.processBands (static_cast<float> (inTurn.upsampler.process (0.0)));
        const auto expected = static_cast<float> (inTurn.downsampler.process (e1));
        inTurn.downsampler.process (e2);
        ASSERT_EQ (eq.process (x), expected) << "sample " << n;
    }
}
