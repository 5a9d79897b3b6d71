#include "circuit/OpampTable.h"

#include "circuit/Circuit.h"
#include "circuit/TransferTable.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace kovpccn
{
namespace
{
std::atomic<int> buildCount16V { 0 };
std::atomic<int> buildCount19V { 0 };

constexpr double simulationRate = 48000.0; // the tables never depend on the host's rate
constexpr int settleSteps = 5000;
constexpr int halfSweepSteps = 60000; // 24 V in 1.25 s: about 15 steps per bin and pass

OpampTable makeOpampTable (double supplyVolts, std::atomic<int>& counter)
{
    counter.fetch_add (1);
    OpampTable table;
    table.range = 24.0;
    table.step = 0.0;
    buildOpampTable (table, supplyVolts);
    return table;
}
} // namespace

void addOpampFollower (pccn::Circuit& c, double supplyVolts)
{
    const int vp = c.addNode ("vp");
    const int vn = c.addNode ("vn");
    const int inp = c.addNode ("inp");
    const int c1 = c.addNode ("c1");
    const int o1 = c.addNode ("o1");
    const int out = c.addNode ("out");
    const int tail = c.addNode ("tail");
    const int e1 = c.addNode ("e1");
    const int e2 = c.addNode ("e2");
    constexpr int gnd = 0;

    constexpr double is = 1e-15, betaF = 300.0, betaR = 1.0, vaf = 80.0, vLimit = 0.75;

    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vp", vp, gnd, supplyVolts));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vn", vn, gnd, -supplyVolts));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", inp, gnd, 0.0));
    // Differential pair; Q1's base on the output closes the unity-gain loop.
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q1", out, c1, e1, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::Resistor> ("Re1", e1, tail, 220.0));
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q2", inp, o1, e2, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::Resistor> ("Re2", e2, tail, 220.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rtail", tail, vn, 9000.0));
    // Current-mirror load.
    c.addComponent (std::make_unique<pccn::PNP_BJT> ("Q3", c1, c1, vp, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::PNP_BJT> ("Q4", c1, o1, vp, is, betaF, betaR, vaf, vLimit));
    // Common-emitter second stage with Miller compensation.
    c.addComponent (std::make_unique<pccn::PNP_BJT> ("Q5", o1, out, vp, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rc2", out, vn, 15000.0));
    c.addComponent (std::make_unique<pccn::Capacitor> ("Cmil", out, o1, 3e-11));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rload", out, gnd, 100000.0));
}

void sweepOpampSegment (OpampSweepContext& context, double from, double to, int count)
{
    pccn::Circuit& circuit = *context.circuit;
    const double range = context.table->range;
    const double step = context.table->step;
    const double bound = context.supplyVolts + 1.0;
    auto& sums = *context.sums;
    auto& counts = *context.counts;

    for (int i = 0; i < count; ++i)
    {
        const double v = (to - from) * double (i) / double (count) + from;
        circuit.inputs[(size_t) context.inputElement] = v;
        circuit.step();
        const double y = circuit.nodeVoltage (context.outputNode);

        // Truncation toward zero: bins 0 to 8191 are exactly the quotients in (-1, 8192).
        const double t = (v + range) / step;
        if (! (t > -1.0 && t < double (kTableSize)))
            continue;
        const int bin = int (t);
        // Outputs beyond the rails are solver excursions, not the amplifier.
        if (std::isfinite (y) && std::abs (y) < bound)
        {
            sums[(size_t) bin] += y;
            counts[(size_t) bin] += 1;
        }
    }
}

void buildOpampTable (OpampTable& table, double supplyVolts)
{
    pccn::Circuit circuit;
    addOpampFollower (circuit, supplyVolts);
    circuit.prepare (simulationRate);
    circuit.solveOperatingPoint();

    const int inputElement = circuit.componentIndex ("Vsig");
    const int outputNode = circuit.nodeIndex ("out");

    table.step = 2.0 * table.range / (kTableSize - 1);
    std::vector<double> sums ((size_t) kTableSize, 0.0);
    std::vector<int> counts ((size_t) kTableSize, 0);

    for (int i = 0; i < settleSteps; ++i)
    {
        circuit.inputs[(size_t) inputElement] = 0.0;
        circuit.step();
    }

    OpampSweepContext context { &circuit, inputElement, outputNode, &table, supplyVolts, &sums, &counts };
    const double range = table.range;
    sweepOpampSegment (context, 0.0, range, halfSweepSteps);
    sweepOpampSegment (context, range, -range, 2 * halfSweepSteps);
    sweepOpampSegment (context, -range, range, 2 * halfSweepSteps);
    sweepOpampSegment (context, range, 0.0, halfSweepSteps);

    buildResidualTable (sums, counts, -supplyVolts, true, table.range, table.step, table.residual, table.integral);
}

OpampTable opampTable16V()
{
    return makeOpampTable (16.0, buildCount16V);
}
OpampTable opampTable19V()
{
    return makeOpampTable (19.0, buildCount19V);
}

int opampTableBuildCount (double supplyVolts)
{
    return supplyVolts > 17.5 ? buildCount19V.load() : buildCount16V.load();
}
} // namespace kovpccn
