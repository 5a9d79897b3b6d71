#pragma once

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

// Initialisers of the process-wide tables (built once by sharedTables, which
// OpampStage::prepare reads). Each call builds a fresh table.
OpampTable opampTable16V();
OpampTable opampTable19V();

// How many times the initialiser of the given supply's table has run in this
// process; lets tests prove the one-time initialisation.
int opampTableBuildCount (double supplyVolts);
} // namespace kovpccn
