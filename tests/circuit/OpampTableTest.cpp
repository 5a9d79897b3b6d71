#include "circuit/Circuit.h"
#include "circuit/OpampStage.h"
#include "circuit/TransferTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

using namespace kovpccn;

namespace
{
const OpampTable& sharedTable (double supplyVolts)
{
    OpampStage stage;
    stage.prepare (48000.0, false, supplyVolts);
    return *stage.table;
}

double residualAt (const OpampTable& t, double volts)
{
    return tableLookup (t.range, t.step, t.residual, volts);
}
double inputAt (const OpampTable& t, int i)
{
    return i * t.step - t.range;
}

// Inputs where the follower's output first departs from its input by more than
// `by` volts, searching outwards from 0 V.
std::pair<double, double> cleanRange (const OpampTable& t, double by)
{
    int top = kTableSize / 2, bottom = kTableSize / 2 - 1;
    while (top < kTableSize - 1 && std::abs (t.residual[(size_t) top]) <= by)
        ++top;
    while (bottom > 0 && std::abs (t.residual[(size_t) bottom]) <= by)
        --bottom;
    return { inputAt (t, bottom), inputAt (t, top) };
}
} // namespace

TEST (OpampTable, TransferCurveNeverFallsAndSaturatesInsideTheRails)
{
    for (double supply : { 16.0, 19.0 })
    {
        const auto& t = sharedTable (supply);
        ASSERT_EQ (t.residual.size(), (size_t) kTableSize);
        EXPECT_DOUBLE_EQ (t.step, 48.0 / 8191.0);

        // The running maximum makes the averaged curve monotonic; smoothing a
        // monotonic curve keeps it so up to rounding.
        for (int i = 1; i < kTableSize; ++i)
            ASSERT_GE (inputAt (t, i) + t.residual[(size_t) i], inputAt (t, i - 1) + t.residual[(size_t) i - 1] - 1e-12)
                << supply << " V, entry " << i;

        // Measured: 16 V clips at +15.89 / -13.92 V, 19 V at +18.88 / -16.53 V.
        const double top = t.range + t.residual.back();
        const double bottom = -t.range + t.residual.front();
        EXPECT_GT (top, supply - 0.5) << supply;
        EXPECT_LT (top, supply) << supply;
        EXPECT_GT (bottom, -supply) << supply;
        EXPECT_LT (bottom, -supply + 3.0) << supply;
    }
}

TEST (OpampTable, HigherSupplySaturatesLaterOnBothSides)
{
    // Measured: the output departs from the input by 0.1 V at -14.03 / +15.99 V
    // with 16 V and at -16.63 / +18.98 V with 19 V.
    const auto [low16, high16] = cleanRange (sharedTable (16.0), 0.1);
    const auto [low19, high19] = cleanRange (sharedTable (19.0), 0.1);
    EXPECT_NEAR (high16, 16.0, 0.5);
    EXPECT_NEAR (high19, 19.0, 0.5);
    EXPECT_LT (low19, low16 - 2.0);
    EXPECT_GT (high19, high16 + 2.5);
}

TEST (OpampTable, FollowerIsCloseToUnityGainForSmallSignals)
{
    for (double supply : { 16.0, 19.0 })
    {
        const auto& t = sharedTable (supply);
        // Measured residual slope over +/-1 V: 9.4e-6 (16 V) and 1.03e-5 (19 V),
        // a gain within 0.001 % of unity; the residual stays below 1 mV up to 10 V.
        EXPECT_LT (std::abs (residualAt (t, 1.0) - residualAt (t, -1.0)) / 2.0, 5e-5) << supply;
        for (double v : { -10.0, -5.0, -1.0, 0.0, 1.0, 5.0, 10.0 })
            EXPECT_LT (std::abs (residualAt (t, v)), 1e-3) << supply << " V supply at " << v;
    }
}

// Catches any change to the characterisation (circuit, sweep, binning,
// smoothing). Newton stops at updates below 1e-6 V, so a different compiler or
// maths library can move an entry by about that much; a changed characterisation
// moves these figures by millivolts.
TEST (OpampTable, GoldenFingerprint)
{
    struct Case
    {
        double supply;
        double r0, r1000, r4095, r7000, r8191, residualSum, integralEnd;
    };
    const Case cases[] = {
        { 16.0, 10.0782636837, 4.21817334059, -3.2243162572e-05, -1.1335915164, -8.11295911498, 3050.13252367, 17.8682937158 },
        { 19.0, 7.46839776434, 1.60830742128, -3.22457147183e-05, -5.60329290807e-05, -5.11675654604, 2524.81837867, 14.7887733838 },
    };
    for (const auto& c : cases)
    {
        const auto& t = sharedTable (c.supply);
        const auto& r = t.residual;
        EXPECT_NEAR (r[0], c.r0, 1e-6) << c.supply;
        EXPECT_NEAR (r[1000], c.r1000, 1e-6) << c.supply;
        EXPECT_NEAR (r[4095], c.r4095, 1e-6) << c.supply;
        EXPECT_NEAR (r[7000], c.r7000, 1e-6) << c.supply;
        EXPECT_NEAR (r[8191], c.r8191, 1e-6) << c.supply;
        EXPECT_NEAR (std::accumulate (r.begin(), r.end(), 0.0), c.residualSum, 1e-3) << c.supply;
        EXPECT_NEAR (t.integral.back(), c.integralEnd, 1e-6) << c.supply;
        EXPECT_EQ (t.integral.front(), 0.0);
    }
}

TEST (OpampSweep, BinsByTheLowerEdgeAndDropsOutputsBeyondTheRails)
{
    // A plain wire from the source to a load: the output is the input itself,
    // so what reaches the bins shows the sweep's own rules.
    pccn::Circuit wire;
    const int in = wire.addNode ("inp");
    wire.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", in, 0, 0.0));
    wire.addComponent (std::make_unique<pccn::Resistor> ("Rload", in, 0, 1000.0));
    wire.prepare (48000.0);

    OpampTable table;
    table.step = tableStep (table.range);
    std::vector<double> sums ((size_t) kTableSize, 0.0);
    std::vector<int> counts ((size_t) kTableSize, 0);
    OpampSweepContext context { &wire, wire.componentIndex ("Vsig"), in, &table, 5.0, &sums, &counts };
    sweepOpampSegment (context, -24.0, 24.0, 96000); // 1/2000 V per step: about 12 steps per bin

    for (int bin = 0; bin < kTableSize; ++bin)
    {
        const double lower = inputAt (table, bin);
        if (std::abs (lower) >= 6.0 + table.step || std::abs (lower) < 6.0 - 2 * table.step)
        {
            const bool inside = std::abs (lower) < 6.0;
            ASSERT_EQ (counts[(size_t) bin] > 0, inside) << "bin " << bin << " at " << lower << " V";
            if (inside)
            {
                const double average = sums[(size_t) bin] / counts[(size_t) bin];
                ASSERT_GE (average, lower - 1e-9) << bin;
                ASSERT_LT (average, lower + table.step) << bin;
            }
        }
    }
}
