#include "circuit/Circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A nonlinear element that stamps no conductance: it records the iterate it is
// linearised at (one call per Newton iteration) and can inject a companion
// current that flips sign on every call, so a residual never settles.
class NewtonProbe : public pccn::Component
{
public:
    NewtonProbe (int node, double alternatingCurrent)
        : Component ("probe", node, 0)
        , amplitude (alternatingCurrent)
    {
    }

    bool isNonlinear() const override { return true; }
    void stamp (pccn::StampContext&, double) override {}
    void stampNonlinear (pccn::StampContext& context) override
    {
        seen.push_back (*context.x);
        dts.push_back (context.dt);
        if (amplitude != 0.0)
            (*context.inl)[static_cast<std::size_t> (node1 - 1)] += (seen.size() % 2 == 1) ? amplitude : -amplitude;
    }

    double amplitude;
    std::vector<std::vector<double>> seen;
    std::vector<double> dts;
};

struct ProbedCircuit
{
    pccn::Circuit circuit;
    NewtonProbe* probe = nullptr;
};

// Source "V" of the given voltage into node "a", 1 kOhm to ground, and a probe.
std::unique_ptr<ProbedCircuit> makeSourcedResistor (double volts)
{
    auto p = std::make_unique<ProbedCircuit>();
    const int a = p->circuit.addNode ("a");
    p->circuit.addComponent (std::make_unique<pccn::VoltageSource> ("V", a, 0, volts));
    p->circuit.addComponent (std::make_unique<pccn::Resistor> ("R", a, 0, 1000.0));
    auto probe = std::make_unique<NewtonProbe> (a, 0.0);
    p->probe = probe.get();
    p->circuit.addComponent (std::move (probe));
    p->circuit.prepare (48000.0);
    p->probe->seen.clear();
    p->probe->dts.clear();
    return p;
}

std::vector<double> nodeAAtEachIteration (const NewtonProbe& probe)
{
    std::vector<double> v;
    for (const auto& x : probe.seen)
        v.push_back (x[0]);
    return v;
}

TEST (CircuitNetlist, NamesNodesWithGroundAliasesAndNoDuplicates)
{
    pccn::Circuit c;
    EXPECT_EQ (c.addNode ("vp"), 1);
    EXPECT_EQ (c.addNode ("vn"), 2);
    EXPECT_EQ (c.addNode ("vp"), 1);
    EXPECT_EQ (c.nodeCount(), 2);
    EXPECT_EQ (c.addNode ("gnd"), 3);

    struct Case
    {
        const char* name;
        int index;
    };
    for (const auto& k : { Case { "gnd", 0 }, Case { "0", 0 }, Case { "never", 0 }, Case { "VP", 0 }, Case { "vn", 2 }, Case { "vp", 1 } })
        EXPECT_EQ (c.nodeIndex (k.name), k.index) << k.name;
}

// Voltages first, then the branch currents in the order the sources came.
TEST (CircuitNetlist, PlacesSourceBranchesAfterAllNodeVoltages)
{
    pccn::Circuit c;
    const int vp = c.addNode ("vp");
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vp", vp, 0, 1.0));
    const int vn = c.addNode ("vn");
    c.addComponent (std::make_unique<pccn::Resistor> ("R", vp, vn, 1.0));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vn", vn, 0, 2.0));
    const int in = c.addNode ("in");
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", in, 0, 3.0));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", in, 0, 4.0));

    EXPECT_EQ (c.componentIndex ("Vsig"), 3);
    EXPECT_EQ (c.componentIndex ("Vp"), 0);
    EXPECT_EQ (c.componentIndex ("missing"), -1);
    EXPECT_EQ (c.elements[0]->branch, 0);
    EXPECT_EQ (c.elements[1]->branch, -1);
    EXPECT_EQ (c.elements[2]->branch, 1);
    EXPECT_EQ (c.elements[4]->branch, 3);

    c.prepare (48000.0);
    ASSERT_EQ (c.unknownCount(), 7);
    EXPECT_EQ (c.G (0, 3), 1.0);
    EXPECT_EQ (c.G (4, 1), 1.0);
    EXPECT_EQ (c.G (2, 5), 1.0);
    EXPECT_EQ (c.b, (std::vector<double> { 0, 0, 0, 1, 2, 3, 4 }));
    EXPECT_EQ (c.inputs, std::vector<double> (5, 0.0));
    EXPECT_EQ (c.gminNodes, (std::vector<int> { 2, 3, 4, 5, 6 }));
}

// Ten nodes, each grounded through a resistor, a hub wired to some of them:
// reverse Cuthill-McKee puts the isolated nodes first and the hub at position
// (number of spokes - 1), which is then the bandwidth.
TEST (CircuitNetlist, TakesTheBandedPathOnlyBelowSeventyPercent)
{
    struct Case
    {
        int spokes, bandwidth;
        bool banded;
    };
    for (const auto& k : { Case { 7, 6, true }, Case { 8, 7, false } })
    {
        pccn::Circuit c;
        for (int i = 1; i <= 10; ++i)
        {
            c.addNode ("n" + std::to_string (i));
            c.addComponent (std::make_unique<pccn::Resistor> ("Rg", i, 0, 1000.0));
        }
        for (int i = 2; i <= k.spokes + 1; ++i)
            c.addComponent (std::make_unique<pccn::Resistor> ("Rs", 1, i, 100.0));
        c.prepare (48000.0);
        EXPECT_EQ (c.bandwidth, k.bandwidth);
        EXPECT_EQ (c.useBanded, k.banded);
        EXPECT_TRUE (c.gminNodes.empty());
    }
}

// The first three Newton iterations move no unknown by more than 0.2, later
// ones by no more than 1.0, scaling the whole update; a small update is
// applied whole. Node a starts at 0 V without an operating point.
TEST (CircuitNewton, LimitsTheUpdateToAFifthForThreeIterationsThenToOne)
{
    struct Case
    {
        double volts;
        std::vector<double> iterates;
    };
    const Case cases[] = {
        { 2.0, { 0.0, 0.2, 0.4, 0.6, 1.6, 2.0 } },
        { -1.0, { 0.0, -0.2, -0.4, -0.6, -1.0 } },
        { 0.15, { 0.0, 0.15 } },
    };
    for (const auto& k : cases)
    {
        auto p = makeSourcedResistor (k.volts);
        p->circuit.step();
        const auto seen = nodeAAtEachIteration (*p->probe);
        ASSERT_EQ (seen.size(), k.iterates.size()) << k.volts;
        // The 1e-9 gmin on the source row shifts the solution by about 1e-12 V.
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR (seen[i], k.iterates[i], 1e-9) << k.volts << " iteration " << i;
        EXPECT_NEAR (p->circuit.nodeVoltage (1), k.volts, 1e-9);
        EXPECT_EQ (p->probe->dts.front(), 1.0 / 48000.0);
    }
}

TEST (CircuitOperatingPoint, LimitsEveryUpdateToHalfAVolt)
{
    auto p = makeSourcedResistor (5.0);
    p->circuit.solveOperatingPoint();
    const auto seen = nodeAAtEachIteration (*p->probe);
    // Ten half-volt moves, then one iteration that finds nothing left to do.
    ASSERT_EQ (seen.size(), 11u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR (seen[i], 0.5 * static_cast<double> (i), 1e-12) << i;
    EXPECT_EQ (p->probe->dts.front(), 1e9);
    // No gmin at the operating point: the branch current is exact.
    EXPECT_DOUBLE_EQ (p->circuit.x[0], 5.0);
    EXPECT_DOUBLE_EQ (p->circuit.x[1], -0.005);
    EXPECT_EQ (p->circuit.time, 0.0);
}

// With G = 1e6 S an alternating companion current keeps the residual at
// 2 * amplitude while the update is a millionth of it; with G = 1e-6 S the
// residual is tiny and the update large. Only both below 1e-6 converge.
TEST (CircuitNewton, ConvergesOnlyWhenUpdateAndResidualAreBothSmall)
{
    struct Case
    {
        double ohms, amplitude;
        std::size_t iterations;
    };
    const Case cases[] = {
        { 1e-6, 1e-6, 30 },   // residual 2e-6, update 2e-12
        { 1e-6, 0.25e-6, 1 }, // residual 0.25e-6, update 2.5e-13
        { 1e6, 2e-12, 30 },   // residual 4e-12, update 4e-6
        { 1e6, 0.5e-12, 1 },  // residual 0.5e-12, update 0.5e-6
    };
    for (const auto& k : cases)
    {
        pccn::Circuit c;
        const int a = c.addNode ("a");
        c.addComponent (std::make_unique<pccn::Resistor> ("R", a, 0, k.ohms));
        auto probe = std::make_unique<NewtonProbe> (a, k.amplitude);
        auto* seen = probe.get();
        c.addComponent (std::move (probe));
        c.prepare (48000.0);
        seen->seen.clear();
        c.step();
        EXPECT_EQ (seen->seen.size(), k.iterations) << k.ohms << " " << k.amplitude;
    }
}

// An operating point that never settles leaves x at zero, and the first step
// starts from all-zero voltages and currents.
TEST (CircuitOperatingPoint, FailingLeavesTheZeroStartForStepping)
{
    pccn::Circuit c;
    const int a = c.addNode ("a");
    c.addComponent (std::make_unique<pccn::VoltageSource> ("V", a, 0, 3.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("R", a, 0, 1.0));
    auto probe = std::make_unique<NewtonProbe> (a, 1.0);
    auto* seen = probe.get();
    c.addComponent (std::move (probe));
    c.prepare (48000.0);
    seen->seen.clear();

    c.solveOperatingPoint();
    EXPECT_EQ (seen->seen.size(), 1000u);
    EXPECT_EQ (c.x, std::vector<double> (2, 0.0));

    seen->seen.clear();
    c.step();
    EXPECT_EQ (seen->seen.front(), std::vector<double> (2, 0.0));
}

// At DC the capacitor is open, so node "float" has an empty row and column and
// the dense factorisation fails at its column. The retry adds 1e-12 to the
// diagonal of the matrix as the failed elimination left it. When "float" is
// the first unknown nothing has been eliminated yet, the retry factors the
// regularised system and the rest of the circuit solves. When it comes after
// eliminated columns, the retry refactors rows that already hold multipliers,
// solves a different system, and the operating point never settles: x stays 0.
TEST (CircuitOperatingPoint, RetriesASingularSystemOnThePartlyFactoredMatrix)
{
    for (bool floatingFirst : { true, false })
    {
        pccn::Circuit c;
        const int floating = floatingFirst ? c.addNode ("float") : 0;
        const int in = c.addNode ("in");
        const int mid = c.addNode ("mid");
        const int floatingLast = floatingFirst ? floating : c.addNode ("float");
        c.addComponent (std::make_unique<pccn::VoltageSource> ("V", in, 0, 2.0));
        c.addComponent (std::make_unique<pccn::Resistor> ("R1", in, mid, 1000.0));
        c.addComponent (std::make_unique<pccn::Resistor> ("R2", mid, 0, 1000.0));
        c.addComponent (std::make_unique<pccn::Capacitor> ("C", floatingLast, mid, 1e-9));
        c.prepare (48000.0);
        c.solveOperatingPoint();

        const auto at = [&c] (int node)
        { return c.x[static_cast<std::size_t> (node - 1)]; };
        if (floatingFirst)
        {
            EXPECT_NEAR (at (mid), 1.0, 1e-9);
            EXPECT_NEAR (at (floatingLast), 0.0, 1e-9);
        }
        else
        {
            EXPECT_EQ (c.x, std::vector<double> (4, 0.0));
        }
    }
}

TEST (CircuitNetlist, NodeVoltageReadsOnlyNodesNeverBranchCurrents)
{
    pccn::Circuit c;
    const int a = c.addNode ("a");
    const int m = c.addNode ("m");
    c.addComponent (std::make_unique<pccn::VoltageSource> ("V", a, 0, 4.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("R1", a, m, 1000.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("R2", m, 0, 3000.0));
    c.prepare (48000.0);
    c.solveOperatingPoint();
    c.step();

    ASSERT_NE (c.x[2], 0.0);
    EXPECT_EQ (c.nodeVoltage (0), 0.0);
    EXPECT_EQ (c.nodeVoltage (-1), 0.0);
    EXPECT_EQ (c.nodeVoltage (3), 0.0);
    EXPECT_NEAR (c.nodeVoltage (2), 3.0, 1e-9);
    EXPECT_EQ (c.nodeVoltage (2), c.x[1]);
}

// The offset enters through the source vector, which is stamped at the
// start of a step: writing it after a step changes nothing until the next.
TEST (CircuitNetlist, InputOffsetTakesEffectFromTheNextStep)
{
    pccn::Circuit c;
    const int in = c.addNode ("in");
    c.addComponent (std::make_unique<pccn::Resistor> ("R", in, 0, 1000.0));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", in, 0, 0.25));
    c.prepare (48000.0);
    c.solveOperatingPoint();
    c.step();
    EXPECT_NEAR (c.nodeVoltage (in), 0.25, 1e-9);

    const auto vsig = static_cast<std::size_t> (c.componentIndex ("Vsig"));
    c.inputs[vsig] = 0.5;
    EXPECT_NEAR (c.nodeVoltage (in), 0.25, 1e-9);
    c.step();
    EXPECT_NEAR (c.nodeVoltage (in), 0.75, 1e-9);
    c.step();
    EXPECT_NEAR (c.nodeVoltage (in), 0.75, 1e-9);
    EXPECT_DOUBLE_EQ (c.time, 3.0 / 48000.0);
}

TEST (CircuitNetlist, EmptyCircuitPreparesAndSteps)
{
    pccn::Circuit c;
    c.prepare (48000.0);
    c.solveOperatingPoint();
    c.step();
    EXPECT_EQ (c.nodeVoltage (1), 0.0);
    EXPECT_FALSE (c.useBanded);
}
} // namespace
