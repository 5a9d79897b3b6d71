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

// The characterisation sweeps the input 0 -> +range -> -range -> +range -> 0
// in four ramps; a part of it runs the ramps [firstRamp, endRamp).
struct Ramp
{
    double from, to;
    int count;
};

Ramp sweepRamp (double range, int index)
{
    const Ramp ramps[] { { 0.0, range, halfSweepSteps },
                         { range, -range, 2 * halfSweepSteps },
                         { -range, range, 2 * halfSweepSteps },
                         { range, 0.0, halfSweepSteps } };
    return ramps[index];
}

constexpr int partRamps[numOpampSweepParts + 1] { 0, 2, 3, 4 };

// How much of the ramp before a part its warm-up covers: from 12 V past zero
// on into the rail (the 16 V and 19 V followers both saturate well before
// the 24 V end).
constexpr double warmUpFraction = 0.25;

std::atomic<int>& counterFor (double supplyVolts)
{
    return supplyVolts > 17.5 ? buildCount19V : buildCount16V;
}

// Steps [firstStep, count) of the ramp from `from` towards `to` in count steps;
// bins (or records) every usable output sample when bin is set.
void stepOpampRamp (OpampSweepContext& context, const Ramp& ramp, int firstStep, bool bin)
{
    pccn::Circuit& circuit = *context.circuit;
    const double range = context.table->range;
    const double step = context.table->step;
    const double bound = context.supplyVolts + 1.0;

    for (int i = firstStep; i < ramp.count; ++i)
    {
        const double v = (ramp.to - ramp.from) * double (i) / double (ramp.count) + ramp.from;
        circuit.inputs[(size_t) context.inputElement] = v;
        circuit.step();
        if (! bin)
            continue;
        const double y = circuit.nodeVoltage (context.outputNode);

        // Truncation toward zero: bins 0 to 8191 are exactly the quotients in (-1, 8192).
        const double t = (v + range) / step;
        if (! (t > -1.0 && t < double (kTableSize)))
            continue;
        const int b = int (t);
        // Outputs beyond the rails are solver excursions, not the amplifier.
        if (std::isfinite (y) && std::abs (y) < bound)
        {
            if (context.record != nullptr)
            {
                context.record->emplace_back (b, y);
                continue;
            }
            (*context.sums)[(size_t) b] += y;
            (*context.counts)[(size_t) b] += 1;
        }
    }
}

// Ramps [firstRamp, endRamp) on a fresh, settled circuit, after the warm-up
// stretch of the ramp before when there is one.
void sweepOpampRamps (const OpampTable& table, double supplyVolts, int firstRamp, int endRamp,
                      std::vector<double>& sums, std::vector<int>& counts, std::vector<std::pair<int, double>>* record)
{
    pccn::Circuit circuit;
    addOpampFollower (circuit, supplyVolts);
    circuit.prepare (simulationRate);
    circuit.solveOperatingPoint();

    const int inputElement = circuit.componentIndex ("Vsig");
    const int outputNode = circuit.nodeIndex ("out");

    for (int i = 0; i < settleSteps; ++i)
    {
        circuit.inputs[(size_t) inputElement] = 0.0;
        circuit.step();
    }

    OpampSweepContext context { &circuit, inputElement, outputNode, &table, supplyVolts, &sums, &counts, record };
    if (firstRamp > 0)
    {
        const Ramp before = sweepRamp (table.range, firstRamp - 1);
        stepOpampRamp (context, before, before.count - int (before.count * warmUpFraction), false);
    }
    for (int r = firstRamp; r < endRamp; ++r)
        stepOpampRamp (context, sweepRamp (table.range, r), 0, true);
}

OpampTable makeOpampTable (double supplyVolts)
{
    OpampTable table = newOpampTable (supplyVolts);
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
    stepOpampRamp (context, { from, to, count }, 0, true);
}

void buildOpampTable (OpampTable& table, double supplyVolts)
{
    table.step = 2.0 * table.range / (kTableSize - 1);
    std::vector<double> sums ((size_t) kTableSize, 0.0);
    std::vector<int> counts ((size_t) kTableSize, 0);
    sweepOpampRamps (table, supplyVolts, 0, partRamps[numOpampSweepParts], sums, counts, nullptr);
    buildResidualTable (sums, counts, -supplyVolts, true, table.range, table.step, table.residual, table.integral);
}

OpampTable newOpampTable (double supplyVolts)
{
    counterFor (supplyVolts).fetch_add (1);
    OpampTable table;
    table.range = 24.0;
    table.step = 2.0 * table.range / (kTableSize - 1);
    return table;
}

void sweepOpampPart (const OpampTable& table, double supplyVolts, int part, OpampSweepPart& result)
{
    result.sums.assign ((size_t) kTableSize, 0.0);
    result.counts.assign ((size_t) kTableSize, 0);
    result.record.clear();
    sweepOpampRamps (table, supplyVolts, partRamps[part], partRamps[part + 1], result.sums, result.counts,
                     part == 0 ? nullptr : &result.record);
}

void finishOpampTable (OpampTable& table, double supplyVolts, OpampSweepPart (&parts)[numOpampSweepParts])
{
    // The later parts' samples go onto the first part's sums one by one, in
    // the order one unbroken sweep would have added them.
    auto& sums = parts[0].sums;
    auto& counts = parts[0].counts;
    for (int p = 1; p < numOpampSweepParts; ++p)
        for (const auto& [bin, y] : parts[p].record)
        {
            sums[(size_t) bin] += y;
            counts[(size_t) bin] += 1;
        }
    buildResidualTable (sums, counts, -supplyVolts, true, table.range, table.step, table.residual, table.integral);
}

OpampTable opampTable16V()
{
    return makeOpampTable (16.0);
}
OpampTable opampTable19V()
{
    return makeOpampTable (19.0);
}

int opampTableBuildCount (double supplyVolts)
{
    return supplyVolts > 17.5 ? buildCount19V.load() : buildCount16V.load();
}
} // namespace kovpccn
