/*
 * Adds the VCA's colouration to one sample. The input is clamped to the table range, and the
 * reduction's magnitude picks two bracketing levels. The residual comes from both levels' tables,
 * blended linearly and anti-aliased against the previous clamped input kept in prevInput.
 */
#include "circuit/VcaShaper.h"

#include "circuit/TransferTable.h"

#include <algorithm>
#include <cmath>

namespace kovpccn
{
float VcaShaper::process (float x, float gainReductionDb)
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

    // i becomes the first level k whose upper neighbour is at least g; past levels[4] it stays 4,
    // so the blended pair is levels 4 and 5.
    int i = 4;
    for (int k = 0; k < 4; ++k)
    {
        if (g <= t.levels[(size_t)k + 1])
        {
            i = k;
            break;
        }
    }
    const double lo = t.levels[(size_t)i];
    const double hi = t.levels[(size_t)i + 1];
    // With levels 6 and 12 and g of 9, frac is 0.5; equal levels give 0, which uses the lower
    // table alone.
    const double frac = hi - lo > 1e-9 ? (g - lo) / (hi - lo) : 0.0;

    const auto& r0 = t.residual[(size_t)i];
    const auto& r1 = t.residual[(size_t)i + 1];
    const auto& i0 = t.integral[(size_t)i];
    const auto& i1 = t.integral[(size_t)i + 1];
    const auto blend = [&t, frac] (const std::vector<double>& a, const std::vector<double>& b, double v)
    {
        const double va = tableLookup (t.range, t.step, a, v);
        return va + (tableLookup (t.range, t.step, b, v) - va) * frac;
    };

    const double y = adaaResidual ([&] (double v)
                                   { return blend (r0, r1, v); },
                                   [&] (double v)
                                   { return blend (i0, i1, v); },
                                   prevInput,
                                   e);
    prevInput = e;

    // The residual goes onto the input as it came, so the output is not limited.
    const double out = d + y;
    return std::isfinite (out) ? float (out) : 0.0f;
}
} // namespace kovpccn
