#include "circuit/VcaTables.h"
#include "circuit/PccnVca.h"
#include "circuit/TransferTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

using namespace kovpccn;

namespace
{
// A resistive divider as a stage: source "Vsig" into node "in", 1 k to "out",
// 1 k from "out" to ground, output node chosen by the test.
class DividerStage : public CircuitStage
{
public:
    explicit DividerStage (int chosenOutput)
        : chosenOutputNode (chosenOutput)
    {
    }

    int chosenOutputNode;

protected:
    void buildCircuit (double sampleRate) override
    {
        circuit = pccn::Circuit();
        const int in = circuit.addNode ("in");
        const int out = circuit.addNode ("out");
        circuit.addComponent (std::make_unique<pccn::VoltageSource> ("Vbias", in, 0, 2.0));
        circuit.addComponent (std::make_unique<pccn::Resistor> ("R1", in, out, 1000.0));
        circuit.addComponent (std::make_unique<pccn::Resistor> ("R2", out, 0, 1000.0));
        circuit.prepare (sampleRate);
        circuit.solveOperatingPoint();
        inputElement = circuit.componentIndex ("Vbias");
        outputNode = chosenOutputNode;
    }
};

double residualAt (const VcaTables& t, int level, double x)
{
    return tableLookup (t.range, t.step, t.residual[(size_t) level], x);
}
} // namespace

TEST (CircuitStage, SettlesEightyMillisecondsAndMeasuresRelativeToRest)
{
    struct Case
    {
        double rate;
        int settleSteps;
    };
    for (const Case c : { Case { 48000.0, 3840 }, Case { 44100.0, 3528 } })
    {
        DividerStage stage (2);
        stage.prepare (c.rate);
        EXPECT_NEAR (stage.circuit.time, c.settleSteps / c.rate, 1e-12) << c.rate;
        EXPECT_NEAR (stage.restOutput, 1.0, 1e-9); // half the 2 V bias
        EXPECT_NEAR (stage.processSample (0.0), 0.0, 1e-9);
        stage.drive = 2.0;
        EXPECT_NEAR (stage.processSample (1.0), 3.472 * 2.0 / 2.0, 1e-9); // scale, drive, divider
    }

    // An output node the circuit does not have reads 0, at rest and after.
    DividerStage outside (3);
    outside.prepare (48000.0);
    EXPECT_EQ (outside.restOutput, 0.0);
    EXPECT_EQ (outside.processSample (1.0), 0.0);
}

TEST (PccnVca, StageScalesAndDrivesAsTheLevelsAsk)
{
    PccnVca vca;
    vca.prepare (48000.0);
    EXPECT_DOUBLE_EQ (vca.outputNorm, -15.782828282828284);
    EXPECT_DOUBLE_EQ (vca.inputScale, 0.0009);
    EXPECT_LT (std::abs (vca.processSample (0.0)), 1e-6); // rest measured at zero input

    // Sweep ends (+/-8) at 0 and 24 dB: the drive and the offset on "Vsig".
    struct Case
    {
        float level;
        double drive, offset;
    };
    for (const Case c : { Case { 0.0f, 1.0, 0.0072 }, Case { -24.0f, 2.44, 0.017568 } })
    {
        std::vector<double> sums ((size_t) kTableSize, 0.0);
        std::vector<int> counts ((size_t) kTableSize, 0);
        VcaTables tables;
        tables.step = tableStep (tables.range);
        VcaSweepContext context { &vca, c.level, &tables, &sums, &counts };
        sweepVcaSegment (context, 8.0, 8.0, 1);
        EXPECT_NEAR (vca.drive, c.drive, 1e-12);
        EXPECT_NEAR (vca.outputScale, vca.outputNorm / c.drive, 1e-12);
        EXPECT_NEAR (vca.circuit.inputs[(size_t) vca.inputElement], c.offset, 1e-12);
        EXPECT_EQ (counts.back(), 1); // +8 itself lands in the last bin
    }
}

TEST (VcaTables, DeeperGainReductionGivesAStrongerCompressiveResidual)
{
    const auto& t = sharedVcaTables();
    EXPECT_DOUBLE_EQ (t.step, 16.0 / 8191.0);
    // Measured residual at +1 / +4 / +8: 0 dB -0.00207 / -0.0113 / -0.0522,
    // 10 dB -0.00209 / -0.0185 / -0.116, 24 dB -0.00224 / -0.0355 / -0.257; at
    // -4: 0.0177 (0 dB) to 0.0508 (24 dB). Below about 0.5 the levels differ by
    // under 2 %.
    for (double x : { 1.0, 2.0, 4.0, 8.0, -2.0, -4.0, -8.0 })
        for (int level = 0; level < VcaTables::numLevels; ++level)
        {
            const double r = residualAt (t, level, x);
            EXPECT_LT (r * x, 0.0) << "level " << level << " at " << x; // opposes the input
            if (level > 0)
            {
                EXPECT_GT (std::abs (r), std::abs (residualAt (t, level - 1, x))) << "level " << level << " at " << x;
            }
        }
    for (int level = 0; level < VcaTables::numLevels; ++level)
    {
        EXPECT_LT (std::abs (residualAt (t, level, 0.0)), 1e-4);
        EXPECT_EQ (t.integral[(size_t) level].front(), 0.0);
    }
}

// Catches any change to the VCA characterisation; tolerances as for the op-amp
// fingerprint (Newton's 1e-6 V stop, scaled by about 16 at the output).
TEST (VcaTables, GoldenFingerprint)
{
    const auto& t = sharedVcaTables();
    struct Case
    {
        int level;
        double r0, r2048, r4095, r8191, residualSum, integralEnd;
    };
    const Case cases[] = {
        { 0, 0.076527301813, 0.0176546873418, 2.63598620662e-05, -0.0521614786537, 34.5167266737, 0.0673999145641 },
        { 2, 0.155226318159, 0.0286302850751, 2.6360090045e-05, -0.116246485593, 54.8468926237, 0.10709784438 },
        { 5, 0.315055425727, 0.0508244480647, 2.63603980694e-05, -0.257021212812, 82.09123811, 0.160297342944 },
    };
    for (const auto& c : cases)
    {
        const auto& r = t.residual[(size_t) c.level];
        EXPECT_NEAR (r[0], c.r0, 1e-6) << c.level;
        EXPECT_NEAR (r[2048], c.r2048, 1e-6) << c.level;
        EXPECT_NEAR (r[4095], c.r4095, 1e-6) << c.level;
        EXPECT_NEAR (r[8191], c.r8191, 1e-6) << c.level;
        EXPECT_NEAR (std::accumulate (r.begin(), r.end(), 0.0), c.residualSum, 1e-3) << c.level;
        EXPECT_NEAR (t.integral[(size_t) c.level].back(), c.integralEnd, 1e-6) << c.level;
    }
}
