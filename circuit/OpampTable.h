#pragma once

#include <utility>
#include <vector>

namespace pccn
{
class Circuit;
}

namespace kovpccn
{
// Transfer table of the discrete op-amp wired as a unity-gain follower, for one
// supply voltage, over +/-24 V.
struct OpampTable
{
    double range = 24.0;
    double step = 0.0;
    std::vector<double> residual;
    std::vector<double> integral;
};

// Everything one sweep segment needs, set up once per build.
struct OpampSweepContext
{
    pccn::Circuit* circuit = nullptr;
    int inputElement = -1;
    int outputNode = 0;
    const OpampTable* table = nullptr;
    double supplyVolts = 0.0;
    std::vector<double>* sums = nullptr;
    std::vector<int>* counts = nullptr;
    // When set, every usable sample is appended here, bin and output in order,
    // instead of being added to sums and counts.
    std::vector<std::pair<int, double>>* record = nullptr;
};

// One part of the characterisation sweep, run on its own circuit: the first
// part bins into sums and counts, the others record their samples in order.
struct OpampSweepPart
{
    std::vector<double> sums;
    std::vector<int> counts;
    std::vector<std::pair<int, double>> record;
};

// Simulates the follower at 48 kHz through a slow +/-24 V sweep and fills the
// table's step, residual and integral. table.range must already be set.
void buildOpampTable (OpampTable& table, double supplyVolts);

// The discrete op-amp wired as a unity follower on +/- supplyVolts, with its
// input on the source "Vsig" and its output on the node "out"; not prepared.
void addOpampFollower (pccn::Circuit& c, double supplyVolts);

// One ramp of the circuit input from `from` towards `to` (not reaching it) in
// count steps, binning every usable output sample.
void sweepOpampSegment (OpampSweepContext& context, double from, double to, int count);

// The sweep of buildOpampTable in parts that can run side by side. Start
// with newOpampTable, run every part (in any order, on any thread) and finish
// with the parts in order: the table is then exactly what buildOpampTable
// makes. A part after the first starts its circuit on the last stretch of the
// ramp before its own, which runs into a rail: deep in saturation the circuit
// forgets, to the last bit, how it got there.
constexpr int numOpampSweepParts = 3;
OpampTable newOpampTable (double supplyVolts); // counts one build of that supply's table
void sweepOpampPart (const OpampTable& table, double supplyVolts, int part, OpampSweepPart& result);
void finishOpampTable (OpampTable& table, double supplyVolts, OpampSweepPart (&parts)[numOpampSweepParts]);

// Initialisers of the process-wide tables (built once by sharedTables, which
// OpampStage::prepare reads). Each call builds a fresh table.
OpampTable opampTable16V();
OpampTable opampTable19V();

// How many times the initialiser of the given supply's table has run in this
// process; lets tests prove the one-time initialisation.
int opampTableBuildCount (double supplyVolts);
} // namespace kovpccn
