#include "circuit/TransferTable.h"

namespace kovpccn
{
void buildResidualTable (const std::vector<double>& sums,
                         const std::vector<int>& counts,
                         double holeStart,
                         bool nonDecreasing,
                         double range,
                         double step,
                         std::vector<double>& residual,
                         std::vector<double>& integral)
{
    constexpr size_t n = kTableSize;
    residual.assign (n, 0.0);
    integral.assign (n, 0.0);

    // Averages, with empty bins holding the last filled value below them; a
    // running maximum keeps an amplifier's averaged curve from ever falling.
    double average = holeStart;
    for (size_t i = 0; i < n; ++i)
    {
        if (counts[i] > 0)
            average = sums[i] / counts[i];
        residual[i] = average;
    }
    if (nonDecreasing)
        for (size_t i = 1; i < n; ++i)
            if (residual[i - 1] > residual[i])
                residual[i] = residual[i - 1];

    for (size_t i = 0; i < n; ++i)
        residual[i] -= double (i) * step - range;

    // Shift so an input of 0 leaves the shaper's output at 0.
    const double offset = tableLookup (range, step, residual, 0.0);
    for (auto& r : residual)
        r -= offset;

    // Binomial 5-tap smoothing of the interior; the two entries at each end
    // keep their raw values because their neighbourhood is incomplete.
    const std::vector<double> c = residual;
    for (size_t i = 2; i <= n - 3; ++i)
        residual[i] = (c[i - 2] + 4.0 * c[i - 1] + 6.0 * c[i] + 4.0 * c[i + 1] + c[i + 2]) * 0.0625;

    integral[0] = 0.0;
    for (size_t k = 1; k < n; ++k)
        integral[k] = integral[k - 1] + (residual[k - 1] + residual[k]) * 0.5 * step;
}
} // namespace kovpccn
