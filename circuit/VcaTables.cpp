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

void buildVcaTables (VcaTables& tables)
{
    PccnVca stage;
    stage.prepare (simulationRate);

    tables.step = 2.0 * tables.range / (kTableSize - 1);
    std::vector<double> sums;
    std::vector<int> counts;

    // The circuit is not rebuilt between levels: each level continues from where
    // the previous level's sweep left it, with the rest output measured once.
    for (size_t a = 0; a < (size_t) VcaTables::numLevels; ++a)
    {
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

        buildResidualTable (sums, counts, 0.0, false, tables.range, tables.step, tables.residual[a], tables.integral[a]);
    }
}

VcaTables initVcaTables()
{
    buildCount.fetch_add (1);
    VcaTables tables;
    buildVcaTables (tables);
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
