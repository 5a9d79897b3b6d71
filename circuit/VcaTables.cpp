#include "circuit/VcaTables.h"

#include "circuit/PccnVca.h"
#include "circuit/SharedTables.h"
#include "circuit/TransferTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kovpccn
{
namespace
{
std::atomic<int> buildCount { 0 };

constexpr double simulationRate = 48000.0; // the tables never depend on the host's rate
constexpr int levelSettleSteps = 4000;
constexpr int halfSweepSteps = 30000;

void setLevelDrive (PccnVca& stage, float gainReduction)
{
    stage.drive = 1.0 + stage.driveSlope * std::min (24.0f, std::fabs (gainReduction));
    stage.outputScale = stage.outputNorm / stage.drive;
}
} // namespace

void sweepVcaSegment (VcaSweepContext& context, double from, double to, int count)
{
    PccnVca& stage = *context.stage;
    const double range = context.tables->range;
    const double step = context.tables->step;
    auto& sums = *context.sums;
    auto& counts = *context.counts;

    for (int i = 0; i < count; ++i)
    {
        setLevelDrive (stage, context.gainReduction);
        const double x = (to - from) * double (i) / double (count) + from;
        double y = stage.processSample (double (float (x))) * stage.outputScale;
        // A non-finite output is recorded as silence rather than dropped.
        if (! std::isfinite (y))
            y = 0.0;
        if (std::abs (y) < 1e-25)
            y = 0.0;
        const float yf = float (y);

        // Truncation toward zero: bins 0 to 8191 are exactly the quotients in (-1, 8192).
        const double t = (x + range) / step;
        if (! (t > -1.0 && t < double (kTableSize)) || ! std::isfinite (yf))
            continue;
        const int bin = int (t);
        sums[(size_t) bin] += yf;
        counts[(size_t) bin] += 1;
    }
}

void buildVcaLevels (VcaTables& tables, int firstLevel, int endLevel)
{
    PccnVca stage;
    stage.prepare (simulationRate);

    std::vector<double> sums;
    std::vector<int> counts;

    // The circuit is not rebuilt between levels: each level continues from where
    // the previous level's sweep left it, with the rest output measured once.
    // A part that does not start at the first level sweeps the level before
    // it first, without keeping its table: a whole level's sweep leaves this
    // circuit in the same state to the last bit whatever state it began in,
    // so the part's own levels come out exactly as in one unbroken run.
    for (int level = std::max (firstLevel - 1, 0); level < endLevel; ++level)
    {
        const auto a = (size_t) level;
        const float g = float (-tables.levels[a]);
        sums.assign ((size_t) kTableSize, 0.0);
        counts.assign ((size_t) kTableSize, 0);

        for (int i = 0; i < levelSettleSteps; ++i)
        {
            setLevelDrive (stage, g);
            stage.processSample (0.0);
        }

        VcaSweepContext context { &stage, g, &tables, &sums, &counts };
        const double range = tables.range;
        sweepVcaSegment (context, 0.0, range, halfSweepSteps);
        sweepVcaSegment (context, range, -range, 2 * halfSweepSteps);
        sweepVcaSegment (context, -range, range, 2 * halfSweepSteps);
        sweepVcaSegment (context, range, 0.0, halfSweepSteps);

        if (level >= firstLevel)
            buildResidualTable (sums, counts, 0.0, false, tables.range, tables.step, tables.residual[a], tables.integral[a]);
    }
}

void buildVcaPart (VcaTables& tables, int part)
{
    buildVcaLevels (tables, part, part + 1);
}

void buildVcaTables (VcaTables& tables)
{
    tables.step = 2.0 * tables.range / (kTableSize - 1);
    buildVcaLevels (tables, 0, VcaTables::numLevels);
}

VcaTables newVcaTables()
{
    buildCount.fetch_add (1);
    VcaTables tables;
    tables.step = 2.0 * tables.range / (kTableSize - 1);
    return tables;
}

VcaTables initVcaTables()
{
    VcaTables tables = newVcaTables();
    buildVcaLevels (tables, 0, VcaTables::numLevels);
    return tables;
}

const VcaTables& sharedVcaTables()
{
    return sharedTables().vca;
}

int vcaTableBuildCount()
{
    return buildCount.load();
}
} // namespace kovpccn
