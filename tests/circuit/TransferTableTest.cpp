#include "circuit/TransferTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kovpccn;

namespace
{
constexpr int n = kTableSize;

double inputAt (int i, double range, double step)
{
    return i * step - range;
}

// A table whose entries are easy to tell apart: a gentle curve, not a line, so
// interpolation errors would show.
std::vector<double> curvedEntries()
{
    std::vector<double> e ((size_t) n);
    for (int i = 0; i < n; ++i)
        e[(size_t) i] = std::sin (i * 0.001) + 0.5;
    return e;
}

struct Accumulators
{
    std::vector<double> sums = std::vector<double> ((size_t) n, 0.0);
    std::vector<int> counts = std::vector<int> ((size_t) n, 0);

    void add (int bin, double average, int count)
    {
        sums[(size_t) bin] = average * count;
        counts[(size_t) bin] = count;
    }
};

struct BuiltTable
{
    std::vector<double> residual, integral;
};

BuiltTable build (const Accumulators& acc, double holeStart, bool nonDecreasing, double range)
{
    BuiltTable t;
    buildResidualTable (acc.sums, acc.counts, holeStart, nonDecreasing, range, tableStep (range), t.residual, t.integral);
    return t;
}
} // namespace

TEST (TableLookup, ClampsOutsideTheRangeAndInterpolatesInside)
{
    const double range = 24.0, step = tableStep (range);
    const auto e = curvedEntries();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double v, expected;
    };
    const Case cases[] = {
        { -range, e[0] },
        { -range - 1.0, e[0] },
        { -inf, e[0] },
        { range + 1e-9, e[n - 1] },
        { range + 5.0, e[n - 1] },
        { inf, e[n - 1] },
        // +range itself lands a hair below the last entry's position.
        { range, e[n - 1] },
        // Half-way between entries gives their mean.
        { inputAt (0, range, step) + step / 2, (e[0] + e[1]) / 2 },
        { inputAt (4095, range, step) + step / 2, (e[4095] + e[4096]) / 2 },
        { inputAt (n - 2, range, step) + step / 2, (e[n - 2] + e[n - 1]) / 2 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tableLookup (range, step, e, c.v), c.expected, 1e-12) << "v = " << c.v;
}

TEST (TableLookup, NotANumberGivesNotANumberWithoutReadingTheTable)
{
    const std::vector<double> e ((size_t) n, 1.0);
    EXPECT_TRUE (std::isnan (tableLookup (8.0, tableStep (8.0), e, std::numeric_limits<double>::quiet_NaN())));
}

// Averaged transfer curve as the table encodes it, for a table whose offset is
// known: residual + input + offset.
TEST (BuildResidualTable, FillsEmptyBinsAndAppliesTheRunningMaximumOnlyWhenAsked)
{
    const double range = 24.0, step = tableStep (range);
    Accumulators acc;
    acc.add (100, 5.0, 2);
    acc.add (200, 2.0, 3); // lower than its predecessor
    acc.add (5000, 7.0, 1);
    // Input 0 lies between bins 4095 and 4096, which carry 2, or 5 once the
    // running maximum has raised them: that is the zero offset.

    struct Case
    {
        int index;
        double plain, nonDecreasing;
    };
    const Case cases[] = {
        { 0, -3.0, -3.0 }, // below the first filled bin: holeStart, ends unsmoothed
        { 1, -3.0, -3.0 },
        { 97, -3.0, -3.0 },
        { 99, -0.5, -0.5 }, // (-3 - 12 - 18 + 20 + 5) / 16 across the step to 5
        { 100, 2.5, 2.5 },  // (-3 - 12 + 30 + 20 + 5) / 16
        { 150, 5.0, 5.0 },  // empty bins repeat the filled bin below
        { 250, 2.0, 5.0 },  // the lower bin is raised and the raise carries on
        { 4990, 2.0, 5.0 },
        { 6000, 7.0, 7.0 },
        { n - 1, 7.0, 7.0 },
    };
    for (bool nonDecreasing : { false, true })
    {
        const auto t = build (acc, -3.0, nonDecreasing, range);
        const double offset = nonDecreasing ? 5.0 : 2.0;
        for (const auto& c : cases)
            EXPECT_NEAR (t.residual[(size_t) c.index] + inputAt (c.index, range, step) + offset,
                         nonDecreasing ? c.nonDecreasing : c.plain,
                         1e-12)
                << "index " << c.index << (nonDecreasing ? " non-decreasing" : " plain");
    }
}

TEST (BuildResidualTable, EmptyAccumulatorsGiveAFlatCurveWhateverTheHoleStart)
{
    const double range = 24.0, step = tableStep (range);
    for (bool nonDecreasing : { false, true })
        for (double holeStart : { -16.0, 0.0 })
        {
            const auto t = build (Accumulators(), holeStart, nonDecreasing, range);
            // A constant average h leaves h - x, shifted to 0 at x = 0: just -x.
            for (int i : { 0, 1, 2, 4095, 4096, n - 3, n - 1 })
                EXPECT_NEAR (t.residual[(size_t) i], -inputAt (i, range, step), 1e-12);
        }
}

TEST (BuildResidualTable, ShiftsToZeroAtZeroAndSmoothesOnlyTheInterior)
{
    const double range = 2.0, step = tableStep (range);
    Accumulators acc;
    std::vector<double> avg ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double x = inputAt (i, range, step);
        avg[(size_t) i] = x + 0.3 + 0.2 * x * x + 0.05 * std::sin (37.0 * x);
        acc.add (i, avg[(size_t) i], 1);
    }
    const auto t = build (acc, 0.0, false, range);

    std::vector<double> raw ((size_t) n);
    for (int i = 0; i < n; ++i)
        raw[(size_t) i] = avg[(size_t) i] - inputAt (i, range, step);
    const double offset = (raw[4095] + raw[4096]) / 2; // input 0 is half-way between them
    for (auto& r : raw)
        r -= offset;

    for (int i : { 0, 1, n - 2, n - 1 })
        EXPECT_NEAR (t.residual[(size_t) i], raw[(size_t) i], 1e-12) << i;
    for (int i : { 2, 3, 4095, n - 4, n - 3 })
    {
        const auto c = [&raw, i] (int k)
        { return raw[(size_t) (i + k)]; };
        EXPECT_NEAR (t.residual[(size_t) i], (c (-2) + 4 * c (-1) + 6 * c (0) + 4 * c (1) + c (2)) / 16, 1e-12) << i;
    }

    // A constant added to every output disappears in the offset.
    Accumulators shifted = acc;
    for (auto& s : shifted.sums)
        s += 3.0;
    const auto u = build (shifted, 0.0, false, range);
    for (int i : { 0, 2, 4095, n - 1 })
        EXPECT_NEAR (u.residual[(size_t) i], t.residual[(size_t) i], 1e-12);
}

TEST (BuildResidualTable, IntegralStartsAtZeroAndIsTheTrapezoidOfTheResidual)
{
    // Averages x + x^2: the residual is x^2 up to the tiny offset and smoothing,
    // so the integral over [-1, 1] is 2/3 up to terms of order step^2 (6e-8).
    const double range = 1.0, step = tableStep (range);
    Accumulators acc;
    for (int i = 0; i < n; ++i)
    {
        const double x = inputAt (i, range, step);
        acc.add (i, x + x * x, 1);
    }
    const auto t = build (acc, 0.0, false, range);

    EXPECT_EQ (t.integral[0], 0.0);
    EXPECT_NEAR (t.integral[n - 1], 2.0 / 3.0, 1e-6);
    double sum = 0.0;
    for (int k = 1; k < n; ++k)
        sum += (t.residual[(size_t) k - 1] + t.residual[(size_t) k]) * 0.5 * step;
    EXPECT_NEAR (t.integral[n - 1], sum, 1e-12);
    EXPECT_NEAR (t.integral[4096] - t.integral[4095], (t.residual[4095] + t.residual[4096]) * 0.5 * step, 1e-15);
}

TEST (AdaaResidual, UsesTheMidpointUpToExactly1eMinus4AndTheQuotientBeyond)
{
    // Deliberately unrelated R and I so the branch taken is visible.
    const auto R = [] (double v)
    { return 10.0 * v; };
    const auto I = [] (double v)
    { return v * v; };

    struct Case
    {
        double previous, current, expected;
    };
    const Case cases[] = {
        { 0.3, 0.3, 3.0 },             // no move: R(current)
        { 0.0, 1e-4, 10.0 * 0.5e-4 },  // exactly the threshold: midpoint
        { 1e-4, 0.0, 10.0 * 0.5e-4 },  // either direction
        { 0.0, 1.0001e-4, 1.0001e-4 }, // just above: (I(c) - I(p)) / (c - p)
        { 0.5, -1.5, -1.0 },           // a large move: (2.25 - 0.25) / -2
    };
    for (const auto& c : cases)
        EXPECT_NEAR (adaaResidual (R, I, c.previous, c.current), c.expected, 1e-15)
            << c.previous << " -> " << c.current;
}
