#pragma once

#include <cmath>
#include <limits>
#include <vector>

// Sampled static nonlinearity of a characterised circuit: how far its averaged
// output departs from its input at 8192 evenly spaced inputs over [-range, +range],
// with the running integral of that departure for first-order antiderivative
// anti-aliasing. Entry i stands for the input i * step - range.
namespace kovpccn
{
constexpr int kTableSize = 8192;

inline double tableStep (double range)
{
    return 2.0 * range / (kTableSize - 1);
}

// Linear interpolation in an 8192-entry table, clamped to its end entries.
// A not-a-number argument returns not-a-number without touching the table, so
// callers see a non-finite result instead of an out-of-range read.
inline double tableLookup (double range, double step, const std::vector<double>& entries, double v)
{
    const double t = (v + range) / step;
    if (t > 0.0 && t < double (kTableSize - 1))
    {
        const int i = int (t);
        const double f = t - i;
        return entries[(size_t) i] + (entries[(size_t) i + 1] - entries[(size_t) i]) * f;
    }
    if (t <= 0.0)
        return entries[0];
    if (t >= double (kTableSize - 1))
        return entries[kTableSize - 1];
    return std::numeric_limits<double>::quiet_NaN();
}

// Turns per-bin output sums and counts into the smoothed residual against the
// identity and its trapezoid integral. Empty bins repeat the nearest filled bin
// below them (holeStart before the first filled one); nonDecreasing forces the
// averaged transfer curve to be monotonic. Both outputs are resized to 8192.
void buildResidualTable (const std::vector<double>& sums,
                         const std::vector<int>& counts,
                         double holeStart,
                         bool nonDecreasing,
                         double range,
                         double step,
                         std::vector<double>& residual,
                         std::vector<double>& integral);

// Anti-aliased residual for a move of the table argument from previous to
// current. R and I evaluate the residual and its integral; small moves use the
// residual at the midpoint because the difference quotient would cancel badly.
template <typename Residual, typename Integral>
inline double adaaResidual (const Residual& R, const Integral& I, double previous, double current)
{
    const double delta = current - previous;
    if (std::abs (delta) > 1e-4)
        return (I (current) - I (previous)) / delta;
    return R ((previous + current) * 0.5);
}
} // namespace kovpccn
