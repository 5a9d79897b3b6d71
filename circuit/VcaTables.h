#pragma once

#include <array>
#include <vector>

namespace kovpccn
{
class PccnVca;

// Transfer tables of the VCA at six gain-reduction levels, over +/-8 sample
// units; the VCA shaper blends the two that bracket the current reduction.
struct VcaTables
{
    static constexpr int numLevels = 6;

    double range = 8.0;
    double step = 0.0;
    std::array<double, numLevels> levels { 0.0, 5.0, 10.0, 15.0, 20.0, 24.0 };
    std::array<std::vector<double>, numLevels> residual;
    std::array<std::vector<double>, numLevels> integral;
};

// Everything one sweep segment of one level needs.
struct VcaSweepContext
{
    PccnVca* stage = nullptr;
    float gainReduction = 0.0f; // the level as a negative dB value
    const VcaTables* tables = nullptr;
    std::vector<double>* sums = nullptr;
    std::vector<int>* counts = nullptr;
};

// Characterises the VCA at 48 kHz at every level and fills step and the tables.
void buildVcaTables (VcaTables& tables);

// Characterises levels firstLevel .. endLevel - 1 on one fresh circuit, each
// level continuing from where the previous one left it; step must be set.
// Every level comes out exactly as buildVcaTables makes it, so parts of the
// levels can be built side by side into the same tables.
void buildVcaLevels (VcaTables& tables, int firstLevel, int endLevel);
// The levels one to a part for building side by side: part p (of
// numVcaParts) is buildVcaLevels over level p alone.
constexpr int numVcaParts = VcaTables::numLevels;
void buildVcaPart (VcaTables& tables, int part);
// One ramp of the stage input from `from` towards `to` (not reaching it) in
// count steps at the context's level, binning every output sample.
void sweepVcaSegment (VcaSweepContext& context, double from, double to, int count);

// Initialiser of the process-wide tables; each call builds a fresh set.
VcaTables initVcaTables();
// The start of a build in parts: counts one build and returns tables with
// step set and no levels yet, for buildVcaLevels to fill.
VcaTables newVcaTables();

// The process-wide tables: built by the first caller (others wait), then shared
// read-only by every strip of every instance.
const VcaTables& sharedVcaTables();

// How many times initVcaTables or newVcaTables has run in this process.
int vcaTableBuildCount();
} // namespace kovpccn
