#include "circuit/OpampStage.h"
#include "circuit/TransferTable.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kovpccn;

namespace
{
constexpr double k = OpampStage::unitsPerVolt;
constexpr double pi = 3.14159265358979323846;

// Synthetic op-amp tables built with the real recipe, so no circuit is needed.
OpampTable tableFromCurve (double (*curve) (double))
{
    OpampTable t;
    t.step = tableStep (t.range);
    std::vector<double> sums ((size_t) kTableSize);
    std::vector<int> counts ((size_t) kTableSize, 1);
    for (int i = 0; i < kTableSize; ++i)
        sums[(size_t) i] = curve (i * t.step - t.range);
    buildResidualTable (sums, counts, -16.0, true, t.range, t.step, t.residual, t.integral);
    return t;
}

OpampTable saturatingTable()
{
    return tableFromCurve ([] (double v)
                           { return 16.0 * std::tanh (v / 16.0); });
}

OpampTable transparentTable()
{
    return tableFromCurve ([] (double v)
                           { return v; });
}

OpampTable constantResidualTable (double r)
{
    OpampTable t;
    t.step = tableStep (t.range);
    t.residual.assign ((size_t) kTableSize, r);
    t.integral.resize ((size_t) kTableSize);
    for (int i = 0; i < kTableSize; ++i)
        t.integral[(size_t) i] = r * i * t.step;
    return t;
}
} // namespace

TEST (OpampStage, SilenceRightAfterPrepareGivesTheResidualAtZeroOrExactZero)
{
    struct Case
    {
        double residual;
        float expected;
    };
    const Case cases[] = {
        { 0.01, float (0.01 * k) },
        { 1e-26, 0.0f },                // 2.9e-27 after scaling: flushed
        { -3e-25, float (-3e-25 * k) }, // -8.6e-26 in double, still flushed as float
    };
    for (const auto& c : cases)
    {
        const auto t = constantResidualTable (c.residual);
        OpampStage stage;
        stage.prepare (t, 48000.0, false);
        const float expected = std::abs (c.expected) < 1e-25f ? 0.0f : c.expected;
        EXPECT_EQ (stage.process (0.0f), expected) << c.residual;
    }
}

TEST (OpampStage, SlewLimiterSpreadsAJumpAndTheTableArgumentStaysClamped)
{
    const auto t = transparentTable();
    OpampStage stage;
    stage.prepare (t, 1.3e6, false); // 10 V per sample
    ASSERT_FLOAT_EQ (stage.slewPerSample, 10.0f);

    // A jump to 10 units (34.72 V): the limiter climbs 10 V per sample and the
    // argument stops at the table's 24 V while the limiter goes on.
    const float volts[] = { 10.0f, 20.0f, 30.0f, 34.72f, 34.72f };
    const double clamped[] = { 10.0, 20.0, 24.0, 24.0, 24.0 };
    for (int i = 0; i < 5; ++i)
    {
        const float y = stage.process (10.0f);
        EXPECT_FLOAT_EQ (stage.slewState, volts[i]) << i;
        EXPECT_NEAR (y, clamped[i] * k, 1e-5) << i; // residual of the identity is ~1e-15
    }
}

TEST (OpampStage, ConstantInputBeyondTheRangeSaturatesAtTheTableEnds)
{
    const auto t = saturatingTable();
    for (float x : { 10.0f, -10.0f })
    {
        OpampStage stage;
        stage.prepare (t, 48000.0, false);
        float y = 0.0f;
        for (int i = 0; i < 4; ++i)
            y = stage.process (x);
        const double expected = x > 0 ? (24.0 + t.residual.back()) * k : (-24.0 + t.residual.front()) * k;
        EXPECT_NEAR (y, expected, 1e-6) << x; // float output of a value about 4.6
    }
}

TEST (OpampStage, DcBlockerDecaysAConstantWithANineHertzPoleAndIsOtherwiseTransparent)
{
    const auto t = constantResidualTable (0.0);
    for (bool dc : { false, true })
    {
        OpampStage stage;
        stage.prepare (t, 48000.0, dc);
        std::vector<float> y;
        for (int i = 0; i < 4800; ++i)
            y.push_back (stage.process (0.5f));
        if (! dc)
        {
            EXPECT_NEAR (y.back(), 0.5f, 1e-7f);
            continue;
        }
        const double w = 2.0 * pi * 9.0 / 48000.0;
        const double pole = 1.0 - w / (w + 1.0);
        EXPECT_NEAR (y[0], 0.5 * pole, 1e-6);
        EXPECT_NEAR (y[1] / y[0], pole, 1e-6);
        // About 0.5 * e^-5.65 after 0.1 s; the float state drifts by a few ulps of 0.5 on the way.
        EXPECT_NEAR (y[4799], 0.5 * std::pow (pole, 4800), 2e-5);
    }
}

TEST (OpampStage, NotANumberGivesSilenceAndTheNextSampleIsProcessedAsAfterPrepare)
{
    const auto t = saturatingTable();
    OpampStage fresh, stage;
    fresh.prepare (t, 48000.0, true);
    stage.prepare (t, 48000.0, true);
    for (int i = 0; i < 100; ++i)
        stage.process (3.0f * std::sin (0.05f * i));

    EXPECT_EQ (stage.process (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (stage.shape (std::numeric_limits<double>::quiet_NaN()), 0.0);
    for (float x : { 0.7f, 1.2f, -2.0f })
        EXPECT_EQ (stage.process (x), fresh.process (x));
}

TEST (OpampStage, InfiniteInputIsBoundedByTheSlewLimiter)
{
    const auto t = saturatingTable();
    OpampStage stage;
    stage.prepare (t, 48000.0, false);
    const float inf = std::numeric_limits<float>::infinity();
    const float y = stage.process (inf);
    EXPECT_TRUE (std::isfinite (y));
    EXPECT_FLOAT_EQ (stage.slewState, stage.slewPerSample);
    stage.process (inf);
    EXPECT_NEAR (stage.process (inf), (24.0 + t.residual.back()) * k, 1e-6); // 812 V: argument clamped at the top
}

TEST (OpampStage, ProcessAllocatesNothing)
{
    const auto t = saturatingTable();
    OpampStage stage;
    stage.prepare (t, 96000.0, true);
    zttest::AllocationScope scope;
    float sink = 0.0f;
    for (int i = 0; i < 1000; ++i)
        sink += stage.process (8.0f * std::sin (0.01f * i));
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

// The stage reuses the integral it looked up at the previous argument. An
// identical stage whose cache is emptied before every sample must give the
// same bits, across both anti-aliasing branches, saturation, an argument
// written from outside and a change of table.
TEST (OpampStage, ReusedIntegralGivesExactlyTheFreshLookUp)
{
    const auto saturating = saturatingTable();
    const auto transparent = transparentTable();
    OpampStage cached, fresh;
    cached.prepare (saturating, 96000.0, false);
    fresh.prepare (saturating, 96000.0, false);

    for (int n = 0; n < 4000; ++n)
    {
        // Large moves, moves below the midpoint threshold, returns to an
        // earlier value and stretches beyond the table's range.
        float x = 3.0f * std::sin (0.01f * float (n)) + (n % 7 == 0 ? 1e-6f : 0.0f);
        if (n % 500 < 40)
            x = 0.25f + 1e-5f * float (n % 500); // moves below the threshold
        if (n % 500 == 20)
            x = 0.25f;
        if (n % 900 > 850)
            x = 9.0f;
        if (n == 1500)
            cached.prevInput = fresh.prevInput = 1.0;
        if (n == 2500)
            cached.table = fresh.table = &transparent;

        fresh.memoArgument = std::numeric_limits<double>::quiet_NaN();
        fresh.memoTable = nullptr;
        ASSERT_EQ (cached.process (x), fresh.process (x)) << "sample " << n;
    }
}
