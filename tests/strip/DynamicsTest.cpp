/*
 * Exercises the Dynamics side-chain detector at 48 kHz: parameter conversion, the compressor's
 * soft knee and time constants, gate and expander targets and hysteresis, silent and non-finite
 * keys, frozen followers, long runs and allocation. Most cases start from preparedDynamics and set
 * follower fields directly when one step is measured. They then call computeCompressorGain with a
 * dB level or process with a linear key, which returns a gain in dB.
 */
#include "strip/Dynamics.h"

#include "FloatEnvironment.h"
#include "support/AllocationCounter.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Linear key amplitude for a dB level: -20 dB gives 0.1 and -80 dB gives 1e-4.
float keyAtDb (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

void runConstant (Dynamics& d, float levelDb, double seconds)
{
    const float key = keyAtDb (levelDb);
    for (int i = 0; i < static_cast<int> (seconds * rate); ++i)
        d.process (key);
}

// Time constant in ms that a follower used for one step from `from` towards `to`.
double timeConstantMs (float from, float to, float after)
{
    // The fraction of the distance covered in one step; a one-pole with time constant tau covers 1
    // - exp(-1/(tau * rate)) of it.
    const double coefficient = (static_cast<double> (after) - from) / (static_cast<double> (to) - from);
    // Solving for tau in ms: a step covering 1 - exp(-1/48) of the way, about 2.06 %, gives -1 /
    // (-1/48 * 48) = 1 ms.
    return -1.0 / (std::log1p (-coefficient) * rate * 0.001);
}

Dynamics preparedDynamics()
{
    Dynamics d;
    d.reset (rate);
    return d;
}
} // namespace

TEST (Dynamics, SettingsConvertParameterUnits)
{
    Dynamics d;
    // As these expectations read, the unpulled threshold is the parameter minus 20 dB, and ratio
    // parameters from 19.5 up read as 1000:1 while 19.4 stays as it is.
    d.setCompressor (true, false, 20.0f, false, 19.5f, 3000.0f);
    EXPECT_EQ (d.compThresholdDb, 0.0f);
    EXPECT_EQ (d.ratio, 1000.0f);
    // Pulling lowers the compressor threshold by a further 20 dB: -10 becomes -50.
    d.setCompressor (true, false, -10.0f, true, 19.4f, 300.0f);
    EXPECT_EQ (d.compThresholdDb, -50.0f);
    EXPECT_EQ (d.ratio, 19.4f);
    d.setCompressor (true, false, 0.0f, false, 0.5f, 300.0f);
    EXPECT_EQ (d.ratio, 1.0f);

    // Threshold 15 gives -5 dB, and the negative range and hysteresis are stored as 0.
    d.setGate (2, false, false, 15.0f, false, -3.0f, 300.0f, -1.0f);
    EXPECT_EQ (d.gateThresholdDb, -5.0f);
    EXPECT_EQ (d.gateRangeDb, 0.0f);
    EXPECT_EQ (d.gateHysteresisDb, 0.0f);
    // For the gate, pulling lowers by 30 dB more than the usual 20: -25 becomes -75, and mode 1
    // selects the expander.
    d.setGate (1, false, false, -25.0f, true, 50.0f, 300.0f, 25.0f);
    EXPECT_EQ (d.gateThresholdDb, -75.0f);
    EXPECT_EQ (d.gateMode, static_cast<int> (GateMode::Expander));
}

TEST (Dynamics, CompressorCurveHasSixDbSoftKnee)
{
    struct Case
    {
        float ratioParam, x, expected;
    };
    // Threshold at -20 dBFS. The expected values are a handful of float
    // operations on short binary fractions, so only a few ulps of slack.
    const Case cases[] = {
        { 1.0f, 30.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f },
        { 20.0f, 10.0f, -9.99f }, // acts as 1000:1
        { 20.0f, 0.0f, -0.75f * 0.999f },
        { 20.0f, 3.0f, -3.0f * 0.999f },
        { 4.0f, -10.0f, 0.0f },
        { 4.0f, -3.0f, 0.0f }, // knee joins the flat part
        { 4.0f, -1.5f, -0.75f * 1.5f * 1.5f / 12.0f },
        { 4.0f, 0.0f, -0.75f * 0.75f }, // -0.75 s at the threshold
        { 4.0f, 3.0f, -0.75f * 3.0f },  // knee joins the sloped part
        { 4.0f, 10.0f, -7.5f },
        { 2.0f, 0.0f, -0.375f },
        { 0.5f, 20.0f, 0.0f }, // ratios below 1 act as 1
    };
    // With s = 1 - 1/ratio and x the level above threshold, the curve is 0 below -3 dB, -s (x +
    // 3)^2 / 12 inside the 6 dB knee and -s x above it; for ratio 4 at x = 0 that is -0.75 * 9 /
    // 12 = -0.5625 dB.
    for (const auto& c : cases)
    {
        auto d = preparedDynamics();
        d.setCompressor (true, false, 0.0f, false, c.ratioParam, 300.0f);
        const float level = -20.0f + c.x;
        // Both followers already sit at the key level, so the call has no distance to move them
        // and returns the curve value.
        d.compLevelDb = level;
        d.peakLevelDb = level;
        EXPECT_NEAR (d.computeCompressorGain (level), c.expected, 1.0e-5f) << "ratio " << c.ratioParam << " x " << c.x;
    }
}

TEST (Dynamics, CompressorAttackAndReleaseTimes)
{
    struct Case
    {
        const char* what;
        float releaseParam;
        bool fast;
        float previousGainDb;
        float peakAboveLevelDb; // > 0: a rising step with the peak this far above; 0: a falling step
        double expectedMs;
    };
    // From 2900 up the release is automatic, picked from the previous reduction (60 ms at none up
    // to 2400 ms from 12 dB on); below it the parameter is the release in ms, floored at 0.05. The
    // attack shortens from 5.5 ms to 1 ms as the peak rises above the level; fast gives 0.1 ms.
    const Case cases[] = {
        { "auto, no reduction", 3000.0f, false, 0.0f, 0.0f, 60.0 },
        { "auto, 3 dB", 3000.0f, false, -3.0f, 0.0f, 230.0 },
        { "auto, 6 dB", 3000.0f, false, -6.0f, 0.0f, 400.0 },
        { "auto, 9 dB", 3000.0f, false, -9.0f, 0.0f, 1400.0 },
        { "auto, 12 dB", 3000.0f, false, -12.0f, 0.0f, 2400.0 },
        { "auto, 30 dB", 3000.0f, false, -30.0f, 0.0f, 2400.0 },
        { "auto from 2900", 2900.0f, false, -6.0f, 0.0f, 400.0 },
        { "manual just below auto", 2899.0f, false, -6.0f, 0.0f, 2899.0 },
        { "manual", 300.0f, false, -12.0f, 0.0f, 300.0 },
        { "release floor", 0.001f, false, 0.0f, 0.0f, 0.05 },
        { "attack, steady", 300.0f, false, 0.0f, 3.0f, 5.5 },
        { "attack, 6 dB transient", 300.0f, false, 0.0f, 6.0f, 4.0 },
        { "attack, 12 dB transient", 300.0f, false, 0.0f, 12.0f, 1.0 },
        { "attack, 30 dB transient", 300.0f, false, 0.0f, 30.0f, 1.0 },
        { "fast attack", 300.0f, true, 0.0f, 6.0f, 0.1 },
    };
    for (const auto& c : cases)
    {
        auto d = preparedDynamics();
        d.setCompressor (true, c.fast, 0.0f, false, 4.0f, c.releaseParam);
        // The previous reduction is what the automatic release reads, and the level starting at 0
        // dB is the from value timeConstantMs assumes.
        d.compGainDb = c.previousGainDb;
        d.compLevelDb = 0.0f;
        const bool rising = c.peakAboveLevelDb > 0.0f;
        // A key equal to the peak leaves the peak follower where it is.
        const float key = rising ? c.peakAboveLevelDb : -100.0f;
        d.peakLevelDb = rising ? key : 0.0f;
        d.computeCompressorGain (key);
        // The coefficient is stored in single precision: 1e-5 relative is
        // ample for one rounding of it and of the step.
        EXPECT_NEAR (timeConstantMs (0.0f, key, d.compLevelDb), c.expectedMs, c.expectedMs * 1.0e-5) << c.what;
    }
}

TEST (Dynamics, GateSettlesAtItsTarget)
{
    struct Case
    {
        const char* what;
        GateMode mode;
        bool invert;
        float rangeDb;
        bool pulled;
        float keyDb;
        bool open;
        float expectedDb;
    };
    // Opening threshold -30 dBFS (30 dB lower when pulled: -60), hysteresis 2 dB, so closing at -32.
    const Case cases[] = {
        { "gate closed", GateMode::Gate, false, 40.0f, false, -50.0f, false, -40.0f },
        { "gate closed, range 0", GateMode::Gate, false, 0.0f, false, -50.0f, false, 0.0f },
        { "gate open", GateMode::Gate, false, 40.0f, false, -20.0f, true, 0.0f },
        { "gate open, pulled threshold", GateMode::Gate, false, 40.0f, true, -50.0f, true, 0.0f },
        { "gate closed, pulled threshold", GateMode::Gate, false, 40.0f, true, -70.0f, false, -40.0f },
        { "expander, 10 dB under", GateMode::Expander, false, 40.0f, false, -42.0f, false, -10.0f },
        { "expander, down to range", GateMode::Expander, false, 40.0f, false, -100.0f, false, -40.0f },
        { "expander, small range", GateMode::Expander, false, 5.0f, false, -42.0f, false, -5.0f },
        { "expander open", GateMode::Expander, false, 40.0f, false, -20.0f, true, 0.0f },
        { "duck while open", GateMode::Gate, true, 40.0f, false, -20.0f, true, -40.0f },
        { "duck closed", GateMode::Gate, true, 40.0f, false, -50.0f, false, 0.0f },
        { "expander duck while open", GateMode::Expander, true, 25.0f, false, -20.0f, true, -25.0f },
    };
    // A closed gate settles at minus the range; the expander follows the key below the closing
    // level, -42 against -32 giving -10, down to minus the range; inverted, both apply the range
    // while open and 0 when closed.
    for (const auto& c : cases)
    {
        auto d = preparedDynamics();
        // Threshold parameter -10 opens at -30 dBFS, 30 is the gain state's time in ms and 2 the
        // hysteresis, so the gate closes below -32.
        d.setGate (static_cast<int> (c.mode), false, c.invert, -10.0f, c.pulled, c.rangeDb, 30.0f, 2.0f);
        // One second is over 30 time constants of both the 30 ms gain state and the 32 ms level
        // follower.
        runConstant (d, c.keyDb, 1.0);
        EXPECT_EQ (d.gateOpen, c.open) << c.what;
        // A one-pole in float stops a few ulps short of its target: 0.01 dB
        // covers the gain state (30 ms) and the level follower (32 ms).
        EXPECT_NEAR (d.gateGainDb, c.expectedDb, 0.01f) << c.what;
        EXPECT_NEAR (d.process (keyAtDb (c.keyDb)), c.expectedDb, 0.01f) << c.what;
    }
}

TEST (Dynamics, GateHysteresisIsAtLeastOneDb)
{
    struct Step
    {
        float keyDb;
        bool open;
    };
    struct Case
    {
        float hysteresisDb;
        std::vector<Step> steps;
    };
    // Opening threshold -30 dBFS.
    const Case cases[] = {
        { 0.0f, { { -20.0f, true }, { -30.5f, true }, { -31.5f, false }, { -30.5f, false }, { -29.5f, true } } },
        { 5.0f, { { -20.0f, true }, { -34.0f, true }, { -36.0f, false }, { -31.0f, false }, { -29.0f, true } } },
    };
    // With hysteresis 0 the gate still holds at -30.5 and closes only at -31.5, so it acts on at
    // least 1 dB; with 5 dB it stays open at -34, closes at -36 and reopens only above -30.
    for (const auto& c : cases)
    {
        auto d = preparedDynamics();
        d.setGate (static_cast<int> (GateMode::Gate), false, false, -10.0f, false, 40.0f, 300.0f, c.hysteresisDb);
        for (const auto& s : c.steps)
        {
            runConstant (d, s.keyDb, 0.5);
            EXPECT_EQ (d.gateOpen, s.open) << "hysteresis " << c.hysteresisDb << " key " << s.keyDb;
        }
    }
}

TEST (Dynamics, SilentKeyReadsAsMinus140Db)
{
    // 1e-7 is not exact in float; its log lands within an ulp of -140.
    EXPECT_NEAR (Dynamics::keyLevelDb (0.0f), -140.0f, 1.0e-4f);
    // Any key under the 1e-7 floor reads the same as silence; a negative key reads by its
    // magnitude, -0.5 giving 20 log10 0.5 = -6.0206 dB.
    EXPECT_EQ (Dynamics::keyLevelDb (1.0e-9f), Dynamics::keyLevelDb (0.0f));
    EXPECT_EQ (Dynamics::keyLevelDb (1.0f), 0.0f);
    EXPECT_NEAR (Dynamics::keyLevelDb (-0.5f), -6.0206f, 1.0e-4f);

    // A missing side chain (key 0): the gate closes and the compressor rests.
    auto d = preparedDynamics();
    d.setCompressor (true, false, -10.0f, true, 20.0f, 3000.0f);
    d.setGate (static_cast<int> (GateMode::Gate), false, false, -25.0f, true, 50.0f, 30.0f, 0.0f);
    // -200 dB is a key of 1e-10, under the floor; the pulled gate opens at -75 dBFS, so the gate
    // stays closed at its full 50 dB range.
    runConstant (d, -200.0f, 1.0);
    EXPECT_FALSE (d.gateOpen);
    EXPECT_EQ (d.compGainDb, 0.0f);
    EXPECT_NEAR (d.gateGainDb, -50.0f, 0.01f);
}

TEST (Dynamics, SwitchedOffSectionFreezesItsFollowers)
{
    auto d = preparedDynamics();
    d.setCompressor (true, false, 0.0f, false, 4.0f, 300.0f);
    d.setGate (static_cast<int> (GateMode::Gate), false, false, -10.0f, false, 40.0f, 300.0f, 2.0f);
    runConstant (d, -6.0f, 0.5);
    ASSERT_TRUE (d.gateOpen);
    ASSERT_LT (d.compGainDb, -5.0f);

    // Mode Off must leave the gate's level and gain state as they were, report it open at 0 dB,
    // and let process return only the compressor's gain.
    const float gateLevel = d.gateLevelDb, gateGain = d.gateGainState;
    d.setGate (static_cast<int> (GateMode::Off), false, false, -10.0f, false, 40.0f, 300.0f, 2.0f);
    runConstant (d, -80.0f, 0.5);
    EXPECT_EQ (d.gateLevelDb, gateLevel);
    EXPECT_EQ (d.gateGainState, gateGain);
    EXPECT_TRUE (d.gateOpen);
    EXPECT_EQ (d.gateGainDb, 0.0f);
    EXPECT_EQ (d.process (keyAtDb (-80.0f)), d.compGainDb);

    const float compLevel = d.compLevelDb, peak = d.peakLevelDb;
    d.setCompressor (false, false, 0.0f, false, 4.0f, 300.0f);
    d.setGate (static_cast<int> (GateMode::Gate), false, false, -10.0f, false, 40.0f, 300.0f, 2.0f);
    runConstant (d, -80.0f, 0.5);
    EXPECT_EQ (d.compLevelDb, compLevel);
    EXPECT_EQ (d.peakLevelDb, peak);
    EXPECT_EQ (d.compGainDb, 0.0f);
    EXPECT_FALSE (d.gateOpen);
}

TEST (Dynamics, NonFiniteKeyReadsAsSilence)
{
    // Twin detectors, one fed non-finite keys, the other silence in their
    // place: they must stay identical, so nothing non-finite stays behind.
    auto make = []
    {
        auto d = preparedDynamics();
        d.setCompressor (true, false, 0.0f, false, 20.0f, 3000.0f);
        d.setGate (static_cast<int> (GateMode::Expander), true, false, -10.0f, false, 50.0f, 30.0f, 0.0f);
        return d;
    };
    auto poisoned = make(), clean = make();
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::quiet_NaN() };
    striptest::TestNoise noise;
    for (int i = 0; i < 48000; ++i)
    {
        const float key = noise.next();
        // Four samples in each hundred are swapped, cycling through NaN, both infinities and
        // negative NaN, against 0 in the clean twin.
        const bool replace = i % 100 < 4;
        const float a = poisoned.process (replace ? bad[i % 4] : key);
        const float b = clean.process (replace ? 0.0f : key);
        // Equal outputs on every sample show a non-finite key is handled exactly as a key of 0.
        ASSERT_EQ (a, b) << "sample " << i;
    }
    EXPECT_EQ (poisoned.compLevelDb, clean.compLevelDb);
    EXPECT_EQ (poisoned.peakLevelDb, clean.peakLevelDb);
    EXPECT_EQ (poisoned.gateLevelDb, clean.gateLevelDb);
}

class DynamicsLongRun : public ::testing::TestWithParam<bool>
{
};

TEST_P (DynamicsLongRun, StateStaysFiniteAndGainReturnsToExactlyZero)
{
    const striptest::FlushToZeroScope ftz (GetParam());
    struct Setting
    {
        float ratio, releaseMs, thresholdParam;
        bool fast, pulled;
        GateMode mode;
        bool invert;
        float rangeDb, hysteresisDb;
    };
    // All three settings are inverted, and between them they cover automatic and manual release, a
    // ratio of 1 with release 0, both gate modes and ranges of 50 and 0 dB.
    const Setting settings[] = {
        { 20.0f, 3300.0f, -10.0f, true, true, GateMode::Gate, true, 50.0f, 0.0f },
        { 1.0f, 0.0f, 20.0f, false, false, GateMode::Expander, true, 50.0f, 25.0f },
        { 4.0f, 30.0f, 0.0f, false, false, GateMode::Gate, true, 0.0f, 2.0f },
    };
    for (const auto& s : settings)
    {
        auto d = preparedDynamics();
        d.setCompressor (true, s.fast, s.thresholdParam, s.pulled, s.ratio, s.releaseMs);
        // Ducking: silence closes the gate, whose gain must then glide back to exactly 0.
        d.setGate (static_cast<int> (s.mode), s.fast, s.invert, -10.0f, false, s.rangeDb, 30.0f, s.hysteresisDb);
        striptest::TestNoise noise;
        auto healthy = [&d]
        {
            return striptest::isHealthy (d.compLevelDb) && striptest::isHealthy (d.peakLevelDb) && striptest::isHealthy (d.compGainDb) && striptest::isHealthy (d.gateLevelDb) && striptest::isHealthy (d.gateGainState) && striptest::isHealthy (d.gateGainDb);
        };
        for (int i = 0; i < 10 * 48000; ++i)
        {
            const float key = i % 4800 == 0 ? FLT_MAX : noise.next();
            ASSERT_TRUE (std::isfinite (d.process (key))) << i;
            ASSERT_TRUE (healthy()) << i;
        }
        // Twenty seconds of silence, with health checked on every sample so a bad state is caught
        // where it first appears.
        for (int i = 0; i < 20 * 48000; ++i)
        {
            d.process (0.0f);
            ASSERT_TRUE (healthy()) << i;
        }
        // Exact zero, not near it: both gains must end on 0 dB once the key is silent.
        EXPECT_EQ (d.compGainDb, 0.0f);
        EXPECT_EQ (d.gateGainDb, 0.0f);
        EXPECT_EQ (d.process (0.0f), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (FlushToZero, DynamicsLongRun, ::testing::Values (false, true));

TEST (Dynamics, ProcessDoesNotAllocate)
{
    auto d = preparedDynamics();
    d.setCompressor (true, false, 0.0f, false, 4.0f, 3000.0f);
    d.setGate (static_cast<int> (GateMode::Expander), false, false, -10.0f, false, 40.0f, 300.0f, 2.0f);
    striptest::TestNoise noise;
    const zttest::AllocationScope scope;
    for (int i = 0; i < 48000; ++i)
        d.process (noise.next());
    EXPECT_EQ (scope.count(), 0u);
}
