#include "circuit/OpampTable.h"
#include "circuit/PccnVca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// The divider once on its own (banded) and once padded with grounded nodes
// wired to a hub so that the ordering forces the dense path.
TEST (CircuitPhysics, ResistiveDividerMatchesOnBothSolvePaths)
{
    for (bool padded : { false, true })
    {
        pccn::Circuit c;
        const int in = c.addNode ("in");
        const int mid = c.addNode ("mid");
        c.addComponent (std::make_unique<pccn::VoltageSource> ("V", in, 0, 9.0));
        c.addComponent (std::make_unique<pccn::Resistor> ("R1", in, mid, 1000.0));
        c.addComponent (std::make_unique<pccn::Resistor> ("R2", mid, 0, 2000.0));
        if (padded)
        {
            const int hub = c.addNode ("hub");
            c.addComponent (std::make_unique<pccn::Resistor> ("Rh", hub, 0, 1000.0));
            for (int i = 0; i < 14; ++i)
            {
                const int n = c.addNode ("p" + std::to_string (i));
                c.addComponent (std::make_unique<pccn::Resistor> ("Rp", n, 0, 1000.0));
                c.addComponent (std::make_unique<pccn::Resistor> ("Rs", n, hub, 1000.0));
            }
        }
        c.prepare (sampleRate);
        EXPECT_EQ (c.useBanded, ! padded);

        c.solveOperatingPoint();
        EXPECT_NEAR (c.nodeVoltage (mid), 6.0, 1e-12);
        c.step();
        // The source row's 1e-9 gmin moves the step's answer by ~1e-12 V.
        EXPECT_NEAR (c.nodeVoltage (mid), 6.0, 1e-9);
        EXPECT_NEAR (c.x[static_cast<std::size_t> (c.nodeCount())], -0.003, 1e-12);
    }
}

// RC low-pass, tau = 1 ms, driven by a 1 V step from rest. Backward Euler
// with a = dt/tau gives y_n = 1 - (1 + a)^-n exactly (the solver reaches it to
// rounding); against the continuous 1 - exp(-t/tau) its error peaks near
// t = tau at about a/(2e) = 3.8 mV for a = 1/48.
TEST (CircuitPhysics, RcLowPassFollowsBackwardEuler)
{
    pccn::Circuit c;
    const int in = c.addNode ("in");
    const int out = c.addNode ("out");
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", in, 0, 0.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("R", in, out, 1000.0));
    c.addComponent (std::make_unique<pccn::Capacitor> ("C", out, 0, 1e-6));
    c.prepare (sampleRate);
    c.solveOperatingPoint();
    EXPECT_EQ (c.nodeVoltage (out), 0.0);

    const double a = (1.0 / sampleRate) / 1e-3;
    const double eulerBound = a / (2.0 * std::exp (1.0));
    c.inputs[static_cast<std::size_t> (c.componentIndex ("Vsig"))] = 1.0;
    double discrete = 0.0, worst = 0.0;
    for (int n = 1; n <= 480; ++n)
    {
        c.step();
        discrete = (discrete + a) / (1.0 + a);
        const double continuous = 1.0 - std::exp (-n * a);
        ASSERT_NEAR (c.nodeVoltage (out), discrete, 1e-9) << n;
        worst = std::max (worst, std::abs (c.nodeVoltage (out) - continuous));
    }
    EXPECT_LT (worst, 1.05 * eulerBound);
    EXPECT_GT (worst, 0.9 * eulerBound);
}

// The op-amp wired as a unity follower, settled at 0 V and then driven with a
// 1 V, 50 Hz sine for two periods. Measured worst deviation: about 0.66 mV
// (offset and finite loop gain of the discrete pair).
TEST (CircuitPhysics, OpampFollowerTracksASlowSine)
{
    pccn::Circuit c;
    kovpccn::addOpampFollower (c, 16.0);
    c.prepare (sampleRate);
    c.solveOperatingPoint();
    const auto vsig = static_cast<std::size_t> (c.componentIndex ("Vsig"));
    const int out = c.nodeIndex ("out");
    for (int i = 0; i < 5000; ++i)
        c.step();

    double worst = 0.0;
    for (int i = 1; i <= 1920; ++i)
    {
        const double v = std::sin (2.0 * pi * 50.0 * i / sampleRate);
        c.inputs[vsig] = v;
        c.step();
        worst = std::max (worst, std::abs (c.nodeVoltage (out) - v));
    }
    RecordProperty ("worstErrorVolts", std::to_string (worst));
    EXPECT_LT (worst, 0.01);
}

// Raising Q1's base steers tail current into Q1: its collector falls and
// Q2's rises; lowering it does the opposite.
TEST (CircuitPhysics, VcaPairCollectorsSwingOppositeToTheirBases)
{
    for (double offset : { 0.01, -0.01 })
    {
        pccn::Circuit c;
        kovpccn::addVcaPair (c);
        c.prepare (sampleRate);
        c.solveOperatingPoint();
        for (int i = 0; i < 100; ++i)
            c.step();
        const int c1 = c.nodeIndex ("c1");
        const int c2 = c.nodeIndex ("c2");
        const double rest1 = c.nodeVoltage (c1);
        const double rest2 = c.nodeVoltage (c2);
        EXPECT_GT (rest1, 5.0);
        EXPECT_LT (rest1, 15.0);

        c.inputs[static_cast<std::size_t> (c.componentIndex ("Vsig"))] = offset;
        for (int i = 0; i < 100; ++i)
            c.step();
        const double swing1 = c.nodeVoltage (c1) - rest1;
        const double swing2 = c.nodeVoltage (c2) - rest2;
        EXPECT_LT (swing1 * offset, 0.0) << offset;
        EXPECT_GT (swing2 * offset, 0.0) << offset;
        // A 10 mV step moves a balanced pair's collectors by roughly
        // gm * Rc / 2 * 10 mV (gain about 30 here): well above noise, well below the rails.
        EXPECT_GT (std::abs (swing1), 0.1);
        EXPECT_LT (std::abs (swing1), 1.0);
    }
}
} // namespace
