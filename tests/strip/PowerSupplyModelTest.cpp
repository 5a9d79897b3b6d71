/*
 * Tests PowerSupplyModel, which turns a load level per sample into a rail voltage near 18.5 V,
 * with sag, drift, mains ripple and hum, and rare pops, driven by random walks and uniform draws.
 * Tests read its public state after each process call: mainsPhase, rail, driftWalk, frequencyWalk,
 * popLevel and popRatePerSecond. Two supplies fed the same levels must agree bit for bit. prepare
 * restarts the generators and the mains phase but keeps the slow state, and non-finite levels must
 * leave no mark on later output.
 */
#include "strip/PowerSupplyModel.h"

#include "FloatEnvironment.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
PowerSupplyModel preparedSupply (double rate = 48000.0)
{
    PowerSupplyModel p;
    p.prepare (rate);
    return p;
}
} // namespace

TEST (PowerSupplyModel, UniformDrawsStayInTheirInterval)
{
    // uniformFromGenerator must keep to the half-open interval [-1, 1). Over 200000 draws from
    // this seeded generator, it must also come within 0.001 of both ends.
    std::mt19937 generator (7);
    float lowest = 2.0f, highest = -2.0f;
    for (int i = 0; i < 200000; ++i)
    {
        const float u = uniformFromGenerator (generator, -1.0f, 1.0f);
        lowest = std::min (lowest, u);
        highest = std::max (highest, u);
    }
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
}

TEST (PowerSupplyModel, RandomWalksStayWithinTheirBounds)
{
    struct Case
    {
        float stepSize, lower, upper;
    };
    // The supply's two walks with steps large enough to hit the bounds often.
    const Case cases[] = { { 0.01f, -0.05f, 0.05f }, { 0.002f, -0.004f, 0.004f }, { 0.004f, -0.004f, 0.004f } };
    for (const auto& c : cases)
    {
        RandomWalk walk;
        walk.seed (1);
        walk.stepSize = c.stepSize;
        walk.lower = c.lower;
        walk.upper = c.upper;
        float lowest = 1.0f, highest = -1.0f;
        for (int i = 0; i < 100000; ++i)
        {
            const float v = walk.step();
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }
        EXPECT_GE (lowest, c.lower) << c.stepSize;
        EXPECT_LE (highest, c.upper) << c.stepSize;
        EXPECT_LT (lowest, 0.9f * c.lower) << c.stepSize;
        EXPECT_GT (highest, 0.9f * c.upper) << c.stepSize;
    }
}

TEST (PowerSupplyModel, MainsFrequencyStaysNearFiftyHertz)
{
    auto p = preparedSupply();
    for (int i = 0; i < 60 * 48000; ++i)
    {
        const double before = p.mainsPhase;
        p.process (0.1f);
        // mainsPhase is a cycle fraction in [0, 1), and a wrap adds 1 so the step stays positive.
        // For example, 0.9995 to 0.00054 is a step of 0.00104, which is 49.9 Hz at 48 kHz.
        const double step = p.mainsPhase >= before ? p.mainsPhase - before : p.mainsPhase + 1.0 - before;
        ASSERT_GE (step * 48000.0, 49.8 - 1.0e-6) << i;
        ASSERT_LE (step * 48000.0, 50.2 + 1.0e-6) << i;
        // The drift walk must stay within 0.05 of zero for the whole minute.
        ASSERT_LE (std::fabs (p.driftWalk.value), 0.05f);
    }
}

TEST (PowerSupplyModel, TicksAboutOncePerMillisecond)
{
    struct Case
    {
        double rate;
        int period;
    };
    const Case cases[] = { { 44100.0, 44 }, { 48000.0, 48 }, { 96000.0, 96 }, { 22050.0, 22 } };
    for (const auto& c : cases)
    {
        auto p = preparedSupply (c.rate);
        int last = 0, ticks = 0;
        // Each change of rail.drift is counted as a tick, which assumes every draw differs from
        // the one before. The gap between ticks must be the whole part of rate / 1000, for example
        // 22 at 22050 Hz.
        for (int i = 1; i <= 100 * c.period; ++i)
        {
            const float drift = p.rail.drift;
            p.process (0.0f);
            if (p.rail.drift != drift) // a fresh noise draw on every tick
            {
                ASSERT_EQ (i - last, c.period) << c.rate;
                last = i;
                ++ticks;
            }
        }
        EXPECT_EQ (ticks, 100) << c.rate;
    }
}

TEST (PowerSupplyModel, SuppliesWithEqualInputsAgreeExactly)
{
    auto a = preparedSupply(), b = preparedSupply(), louder = preparedSupply();
    for (int i = 0; i < 10 * 48000; ++i)
    {
        // The level swings slowly between 0 and 1, and louder gets the same level plus 0.5.
        const float level = 0.5f + 0.5f * std::sin (0.001f * static_cast<float> (i));
        a.process (level);
        b.process (level);
        louder.process (level + 0.5f);
        ASSERT_EQ (a.mainsPhase, b.mainsPhase) << i;
        ASSERT_EQ (a.rail.volts, b.rail.volts) << i;
        // A different load changes only the sag: 0.5 * 0.5 * 0.001 V, give or
        // take the rounding of an 18.5 V sum (ulp 1.9e-6).
        ASSERT_EQ (a.mainsPhase, louder.mainsPhase) << i;
        // From the sag formula, 0.5 extra level times 0.5 per unit times 0.001 gives 0.00025 V
        // more sag.
        ASSERT_NEAR (a.rail.volts - louder.rail.volts, 0.00025f, 4.0e-6f) << i;
    }
}

TEST (PowerSupplyModel, PrepareRestartsGeneratorsButKeepsSlowState)
{
    auto used = preparedSupply();
    for (int i = 0; i < 5 * 48000; ++i)
        used.process (0.2f);
    // After five seconds of use, prepare at a new rate must zero mainsPhase and restart the
    // generators, while keeping the walks, the pop level, the ripple phase, the ripple lowpass and
    // the drift.
    used.prepare (44100.0);

    // A fresh supply given the carried-over state must follow exactly.
    auto fresh = preparedSupply (44100.0);
    // Copying only the kept values into a fresh supply must reproduce the used one exactly, so any
    // other state that survives prepare would break the match.
    fresh.driftWalk.value = used.driftWalk.value;
    fresh.frequencyWalk.value = used.frequencyWalk.value;
    fresh.popLevel = used.popLevel;
    fresh.rail.ripplePhase = used.rail.ripplePhase;
    fresh.rail.rippleLowpass = used.rail.rippleLowpass;
    fresh.rail.drift = used.rail.drift;
    EXPECT_EQ (used.mainsPhase, 0.0);
    EXPECT_NE (used.driftWalk.value, 0.0f);
    for (int i = 0; i < 5 * 44100; ++i)
    {
        used.process (0.2f);
        fresh.process (0.2f);
        ASSERT_EQ (used.rail.volts, fresh.rail.volts) << i;
        ASSERT_EQ (used.mainsPhase, fresh.mainsPhase) << i;
    }
}

TEST (PowerSupplyModel, RailSitsAtEighteenAndAHalfVolts)
{
    const float levels[] = { 0.0f, 0.5f, 2.0f };
    for (const float level : levels)
    {
        auto p = preparedSupply();
        // The expected sag is 0.05 mV idle plus 0.5 mV per unit of level. For example, level 2
        // sags 0.00105 V.
        const float sag = (0.5f * level + 0.05f) * 0.001f;
        double restSum = 0.0, voltSum = 0.0;
        const int n = 20 * 48000;
        for (int i = 0; i < n; ++i)
        {
            const float drift = p.rail.drift; // the drift this sample's voltage uses
            p.process (level);
            // rest removes the drift-scaled 18.5 V and the sag, which leaves the ripple and the
            // hum.
            const float rest = p.rail.volts - (18.5f * (1.0f + drift) - sag);
            // Ripple (-0.00035 .. +0.00027 V once settled, a little more in
            // the first cycles) plus hum below 0.0001 V, plus the rounding of
            // an 18.5 V sum (ulp 1.9e-6).
            ASSERT_GE (rest, -0.00046f) << i;
            ASSERT_LE (rest, 0.00040f) << i;
            restSum += rest;
            voltSum += p.rail.volts;
        }
        // Ripple and hum average out: what is left is the sag (0.00005 V in
        // silence), measured -4.96e-5 V.
        EXPECT_NEAR (restSum / n, 0.0, 2.0e-6) << level;
        // The drift wanders by a few 1e-5 relative in 20 s.
        EXPECT_NEAR (voltSum / n, 18.5 - sag, 0.002) << level;
    }
}

TEST (PowerSupplyModel, PopsAreRareAndFadeBack)
{
    // At 1 kHz every sample is a tick, which makes an hour of supply cheap.
    auto p = preparedSupply (1000.0);
    // A pop is a step where |popLevel| grows, and it must land between -0.00005 and -0.000025.
    int pops = 0;
    for (int i = 0; i < 3600 * 1000; ++i)
    {
        const float before = p.popLevel;
        p.process (0.0f);
        if (std::fabs (p.popLevel) > std::fabs (before))
        {
            ++pops;
            ASSERT_LE (p.popLevel, -0.000025f);
            ASSERT_GE (p.popLevel, -0.00005f);
        }
    }
    // About one every 90 s: 40 expected in an hour.
    EXPECT_GE (pops, 20);
    EXPECT_LE (pops, 65);

    // A pop fades with a 0.7 s time constant and then is gone exactly.
    p.popRatePerSecond = 0.0f;
    p.popLevel = -0.00005f;
    for (int i = 0; i < 700; ++i)
        p.process (0.0f);
    EXPECT_NEAR (p.popLevel, -0.00005f * std::exp (-1.0f), 1.0e-8f);
    // For the next minute the level must never be subnormal and must end at exactly zero. This
    // holds without a flush-to-zero scope, so the decay itself has to reach zero.
    for (int i = 0; i < 60 * 1000; ++i)
    {
        p.process (0.0f);
        ASSERT_FALSE (striptest::isSubnormal (p.popLevel));
    }
    EXPECT_EQ (p.popLevel, 0.0f);
}

class PowerSupplyLongRun : public ::testing::TestWithParam<bool>
{
};

TEST_P (PowerSupplyLongRun, NonFiniteLevelsLeaveNoTrace)
{
    const striptest::FlushToZeroScope ftz (GetParam());
    // The poisoned supply gets NaN, infinity and 1e30 in turn on every 1000th sample. On every
    // other sample its rail voltage must equal the clean supply's, so a bad level may affect only
    // its own sample.
    auto poisoned = preparedSupply(), clean = preparedSupply();
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f };
    striptest::TestNoise noise;
    for (int i = 0; i < 60 * 48000; ++i)
    {
        const bool replace = i % 1000 == 0;
        // The load is noise for 30 s and then silence, which gives any decaying state time to
        // reach the subnormal range.
        const float level = i < 30 * 48000 ? std::fabs (noise.next()) : 0.0f;
        poisoned.process (replace ? bad[(i / 1000) % 3] : level);
        clean.process (level);
        ASSERT_TRUE (std::isfinite (clean.rail.volts)) << i;
        if (! replace)
        {
            ASSERT_EQ (poisoned.rail.volts, clean.rail.volts) << i;
        }
        ASSERT_TRUE (striptest::isHealthy (clean.rail.rippleLowpass) && striptest::isHealthy (clean.rail.drift) && striptest::isHealthy (clean.popLevel) && striptest::isHealthy (clean.driftWalk.value) && striptest::isHealthy (clean.frequencyWalk.value))
            << i;
    }
    // The mains phase must also be unchanged by the bad levels after a full minute.
    EXPECT_EQ (poisoned.mainsPhase, clean.mainsPhase);
}

INSTANTIATE_TEST_SUITE_P (FlushToZero, PowerSupplyLongRun, ::testing::Values (false, true));

TEST (PowerSupplyModel, ProcessDoesNotAllocate)
{
    auto p = preparedSupply();
    // The allocation count covers 48000 process calls, which must make none.
    const zttest::AllocationScope scope;
    for (int i = 0; i < 48000; ++i)
        p.process (0.25f);
    EXPECT_EQ (scope.count(), 0u);
}
