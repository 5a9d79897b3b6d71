#pragma once

#include "circuit/TransferTable.h"
#include "circuit/VcaTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovpccn
{
// Adds the VCA's colouration to a sample, blending the tables of the two levels
// that bracket the gain reduction. No level change: the caller applies the gain.
// The per-sample path is in this header so the strip's loop can inline it.
class VcaShaper
{
public:
    // x plus the residual for the reduction's magnitude (dB, capped at 24). A
    // not-a-number sample or reduction returns 0 and clears the anti-aliasing
    // history; any other non-finite result is returned as 0.
    float process (float x, float gainReductionDb);

    // Set by the owner whenever it prepares.
    const VcaTables* tables = nullptr;
    double prevInput = 0.0;

    // The two integrals (of the levels memoLevel and memoLevel + 1) looked up
    // at the last argument: the next sample's difference quotient needs them
    // again at its previous argument, blended by its own fraction. A pure
    // cache, used only for the same argument, level interval and tables.
    double memoArgument = std::numeric_limits<double>::quiet_NaN();
    double memoLower = 0.0;
    double memoUpper = 0.0;
    int memoLevel = -1;
    const VcaTables* memoTables = nullptr;
};

inline float VcaShaper::process (float x, float gainReductionDb)
{
    if (std::isnan (x) || std::isnan (gainReductionDb))
    {
        prevInput = 0.0;
        return 0.0f;
    }

    const VcaTables& t = *tables;
    const double d = x;
    const double e = std::clamp (d, -t.range, t.range);
    const double g = std::min (std::abs (double (gainReductionDb)), 24.0);

    int i = 4;
    for (int k = 0; k < 4; ++k)
    {
        if (g <= t.levels[(size_t) k + 1])
        {
            i = k;
            break;
        }
    }
    const double lo = t.levels[(size_t) i];
    const double hi = t.levels[(size_t) i + 1];
    const double frac = hi - lo > 1e-9 ? (g - lo) / (hi - lo) : 0.0;

    const auto& i0 = t.integral[(size_t) i];
    const auto& i1 = t.integral[(size_t) i + 1];
    const auto blend = [frac] (double lower, double upper)
    { return lower + (upper - lower) * frac; };

    // First-order antiderivative anti-aliasing (adaaResidual) on the blended
    // tables, keeping the integrals at the new argument for the next sample.
    double y;
    const double delta = e - prevInput;
    if (std::abs (delta) > 1e-4)
    {
        const double lower = tableLookup (t.range, t.step, i0, e);
        const double upper = tableLookup (t.range, t.step, i1, e);

        double previousLower, previousUpper;
        if (prevInput == memoArgument && i == memoLevel && tables == memoTables)
        {
            previousLower = memoLower;
            previousUpper = memoUpper;
        }
        else
        {
            previousLower = tableLookup (t.range, t.step, i0, prevInput);
            previousUpper = tableLookup (t.range, t.step, i1, prevInput);
        }

        y = (blend (lower, upper) - blend (previousLower, previousUpper)) / delta;
        memoArgument = e;
        memoLower = lower;
        memoUpper = upper;
        memoLevel = i;
        memoTables = tables;
    }
    else
    {
        const double mid = (prevInput + e) * 0.5;
        y = blend (tableLookup (t.range, t.step, t.residual[(size_t) i], mid),
                   tableLookup (t.range, t.step, t.residual[(size_t) i + 1], mid));
    }
    prevInput = e;

    // The residual goes onto the input as it came, so the output is not limited.
    const double out = d + y;
    return std::isfinite (out) ? float (out) : 0.0f;
}
} // namespace kovpccn
