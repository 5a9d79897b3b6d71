#include "circuit/VcaShaper.h"
#include "circuit/TransferTable.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kovpccn;

namespace
{
// Level k's residual is slope(k) * input, so which tables were blended, and
// where they were read, shows directly in the output.
double slope (int level)
{
    return 0.01 * (level + 1);
}

VcaTables linearTables()
{
    VcaTables t;
    t.step = tableStep (t.range);
    for (int a = 0; a < VcaTables::numLevels; ++a)
    {
        auto& r = t.residual[(size_t) a];
        auto& in = t.integral[(size_t) a];
        r.resize ((size_t) kTableSize);
        in.assign ((size_t) kTableSize, 0.0);
        for (int i = 0; i < kTableSize; ++i)
            r[(size_t) i] = slope (a) * (i * t.step - t.range);
        for (int i = 1; i < kTableSize; ++i)
            in[(size_t) i] = in[(size_t) i - 1] + (r[(size_t) i - 1] + r[(size_t) i]) * 0.5 * t.step;
    }
    return t;
}

// Both branches of the anti-aliasing give slope * (argument midpoint) for a
// linear residual, so a held input gives x + blendedSlope * clamp(x).
float held (VcaShaper& shaper, float x, float gr)
{
    shaper.process (x, gr);
    return shaper.process (x, gr);
}
} // namespace

TEST (VcaShaper, BlendsTheTwoLevelsAroundTheGainReduction)
{
    const auto tables = linearTables();
    struct Case
    {
        float gr;
        double blendedSlope;
    };
    const Case cases[] = {
        { 0.0f, slope (0) },                    // 0 dB table alone
        { -2.5f, (slope (0) + slope (1)) / 2 }, // half way between 0 and 5 dB
        { -10.0f, slope (2) },                  // end of the 5..10 interval
        { 10.0f, slope (2) },                   // the sign does not matter
        { -12.5f, (slope (2) + slope (3)) / 2 },
        { -22.0f, (slope (4) + slope (5)) / 2 }, // the last interval is 4 dB wide
        { -24.0f, slope (5) },                   // 24 dB table alone
        { -40.0f, slope (5) },                   // capped at 24 dB
        { -std::numeric_limits<float>::infinity(), slope (5) },
    };
    for (const auto& c : cases)
    {
        VcaShaper shaper;
        shaper.tables = &tables;
        EXPECT_NEAR (held (shaper, 1.0f, c.gr), 1.0 + c.blendedSlope, 1e-6) << c.gr; // float output near 1
    }
}

TEST (VcaShaper, ReadsTheTableAtTheClampedInputButAddsTheResidualToTheInputAsItCame)
{
    const auto tables = linearTables();
    for (float x : { 9.0f, -9.0f, 100.0f })
    {
        VcaShaper shaper;
        shaper.tables = &tables;
        const double argument = x > 0 ? 8.0 : -8.0;
        EXPECT_NEAR (held (shaper, x, 0.0f), x + slope (0) * argument, 1e-5) << x;
        EXPECT_EQ (shaper.prevInput, argument);
    }
}

TEST (VcaShaper, NonFiniteInputsGiveSilenceWithoutPoisoningTheHistory)
{
    const auto tables = linearTables();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float x, gr;
    };
    for (const Case c : { Case { nan, -6.0f }, Case { 0.5f, nan }, Case { inf, -6.0f }, Case { -inf, 0.0f } })
    {
        VcaShaper shaper;
        shaper.tables = &tables;
        shaper.process (0.3f, -6.0f);
        EXPECT_EQ (shaper.process (c.x, c.gr), 0.0f);
        EXPECT_TRUE (std::isfinite (shaper.prevInput));
        // The next sample is anti-aliased from a finite history.
        EXPECT_TRUE (std::isfinite (shaper.process (0.4f, -6.0f)));
    }
}

TEST (VcaShaper, ProcessAllocatesNothing)
{
    const auto tables = linearTables();
    VcaShaper shaper;
    shaper.tables = &tables;
    zttest::AllocationScope scope;
    float sink = 0.0f;
    for (int i = 0; i < 1000; ++i)
        sink += shaper.process (std::sin (0.01f * i), -0.03f * i);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

// The shaper reuses the two integrals it looked up at the previous argument.
// An identical shaper whose cache is emptied before every sample must give
// the same bits while the reduction moves across level intervals, the input
// holds still (midpoint branch) and the argument is written from outside.
TEST (VcaShaper, ReusedIntegralsGiveExactlyTheFreshLookUps)
{
    const auto tables = linearTables();
    VcaShaper cached, fresh;
    cached.tables = fresh.tables = &tables;

    for (int n = 0; n < 4000; ++n)
    {
        const float x = n % 300 < 20 ? 0.5f + 2e-5f * float (n % 300) : 10.0f * std::sin (0.013f * float (n));
        const float gr = n % 1000 < 500 ? -12.0f * (1.0f + std::sin (0.002f * float (n))) : -7.5f;
        if (n == 2000)
            cached.prevInput = fresh.prevInput = -3.0;

        fresh.memoArgument = std::numeric_limits<double>::quiet_NaN();
        fresh.memoLevel = -1;
        fresh.memoTables = nullptr;
        ASSERT_EQ (cached.process (x, gr), fresh.process (x, gr)) << "sample " << n;
    }
}
