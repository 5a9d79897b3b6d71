/*
 * Tests InputTransformer, a leaky integrator that builds a field from the input and drives a
 * hysteretic core, whose magnetisation then scales the output gain. Each test builds a fresh
 * transformer with preparedTransformer, feeds it sines, noise or constants one sample at a time,
 * and reads the public field, magnetisation and previousField after each process call.
 * DoubleReference restates the same model in double precision and serves as the accuracy
 * yardstick. The long-run suite runs twice, once with flush-to-zero on and once with it off.
 */
#include "strip/InputTransformer.h"

#include "FloatEnvironment.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
constexpr double pi = 3.141592653589793;

// Each test starts from this helper, so the rate given to prepare is the only setup. The returned
// transformer shares no state with any other.
InputTransformer preparedTransformer (double rate = 48000.0)
{
    InputTransformer t;
    t.prepare (rate);
    return t;
}

// Sample i of a sine at hz. For example, 20 Hz at 48 kHz completes one cycle every 2400 samples.
float sine (double amplitude, double hz, int i, double rate = 48000.0)
{
    return static_cast<float> (amplitude * std::sin (2.0 * pi * hz * i / rate));
}

// The same model evaluated in double precision with the closed-form Langevin
// function throughout: the yardstick for the single-precision one.
struct DoubleReference
{
    // H is the field and M the magnetisation. previousH keeps the last field, so that dH gives
    // both the direction and the size of each step.
    double H = 0.0, M = 0.0, previousH = 0.0;
    // The values are fixed for 48 kHz: the leak puts the corner at 3 Hz and the gain scales the
    // input per sample. The fixed point x * gain / leak is x * 96 / (6 pi), about 5.09 x.
    double leak = 2.0 * pi * 3.0 / 48000.0, gain = 96.0 / 48000.0;

    void process (double x)
    {
        // These core constants are literals, so the reference only models a transformer prepared
        // at 48 kHz.
        const double a = 0.3, alpha = 0.0016, k = 0.12, c = 0.45;
        H = H + x * gain - H * leak;
        const double dH = H - previousH;
        // He is the effective field H + alpha * M, and q is He / a, the argument of the Langevin
        // function.
        const double He = H + alpha * M, q = He / a;
        // When |q| is below 1e-6, the series limit q / 3 with slope 1 / (3a) stands in for coth(q)
        // - 1/q. That expression cancels badly near zero and divides by zero at q = 0.
        double Man = q / 3.0, dMan = 1.0 / (3.0 * a);
        if (std::fabs (q) >= 1.0e-6)
        {
            const double L = 1.0 / std::tanh (q);
            Man = L - 1.0 / q;
            // This is the derivative of coth(He/a) - a/He with respect to He, which equals (1 -
            // coth^2)/a + a/He^2.
            dMan = (1.0 - L * L) / a + a / (He * He);
        }
        // The term is +k while the field rises or holds and -k while it falls, minus alpha times
        // the gap between the anhysteretic value and M.
        double r = k * (dH >= 0.0 ? 1.0 : -1.0) - alpha * (Man - M);
        // Keeps |r| at 1% of k or more, so that (Man - M) / r stays finite. For example, r =
        // 0.0003 becomes 0.0012.
        if (std::fabs (r) < 0.01 * k)
            r = r >= 0.0 ? 0.01 * k : -0.01 * k;
        const double d = 1.0 - alpha * c * dMan;
        // The susceptibility is floored at zero, so M never moves against dH; the boundedness test
        // asserts the same of the real model.
        const double chi = std::max ((c * dMan + (1.0 - c) * (Man - M) / r) / d, 0.0);
        M = std::clamp (M + chi * dH, -1.0, 1.0);
        previousH = H;
    }
};
} // namespace

// Zero input must give exactly zero output with field and magnetisation exactly zero, first on a
// fresh core and then after a loud 50 Hz burst and a reset. Any state that reset leaves behind
// fails the second pass.
TEST (InputTransformer, SilenceStaysExactlyZero)
{
    auto t = preparedTransformer();
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (t.process (0.0f), 0.0f);
        EXPECT_EQ (t.field, 0.0f);
        EXPECT_EQ (t.magnetisation, 0.0f);

        // Second pass: after a loud burst and a reset.
        for (int i = 0; i < 4800; ++i)
            t.process (sine (2.0, 50.0, i));
        t.reset();
    }
}

TEST (InputTransformer, ConstantInputSettlesFieldAtAboutFiveTimesTheInput)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const float inputs[] = { 0.01f, -0.2f, 1.0f };
    // This is gain / leak from the reference constants: 96 / (6 pi) = 5.093.
    const double expectedRatio = 96.0 / (2.0 * pi * 3.0); // 5.093
    for (const double rate : rates)
        for (const float x : inputs)
        {
            auto t = preparedTransformer (rate);
            // Ten seconds is about 190 time constants of a 3 Hz corner (53 ms each) at any of the
            // rates.
            for (int i = 0; i < static_cast<int> (10.0 * rate); ++i)
                t.process (x);
            // The leak step is about 4e-4 of the field, so rounding stalls the
            // float integrator up to ~1.5e-4 relative short of its fixed point.
            EXPECT_NEAR (t.field / x, expectedRatio, expectedRatio * 5.0e-4) << rate << " Hz, x " << x;
        }
}

TEST (InputTransformer, LowFrequenciesDriveTheCoreHarder)
{
    // Takes the peak |field| over the second second only, after the integrator's start-up
    // transient has died away.
    auto peakField = [] (double hz)
    {
        auto t = preparedTransformer();
        float peak = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            t.process (sine (0.01, hz, i));
            if (i >= 48000)
                peak = std::max (peak, std::fabs (t.field));
        }
        return peak;
    };
    // Leaky integrator with a 3 Hz corner: |H| ~ 1/sqrt(f^2 + 9), so 4.95.
    EXPECT_NEAR (peakField (20.0) / peakField (100.0), 4.95f, 0.05f);
}

TEST (InputTransformer, MagnetisationIsBoundedAndFollowsTheField)
{
    struct Drive
    {
        const char* what;
        double amplitude, hz;
    };
    // The sign of hz selects the drive. A positive value gives a sine, 0 gives noise, and a
    // negative value gives a DC of the given amplitude; a DC of 1e6 pushes the core far into
    // saturation.
    const Drive drives[] = { { "huge 20 Hz", 1000.0, 20.0 }, { "full scale 40 Hz", 1.0, 40.0 }, { "noise", 1.0, 0.0 }, { "huge DC", 1.0e6, -1.0 } };
    for (const auto& d : drives)
    {
        auto t = preparedTransformer();
        striptest::TestNoise noise;
        for (int i = 0; i < 5 * 48000; ++i)
        {
            const float x = d.hz > 0.0 ? sine (d.amplitude, d.hz, i)
                                       : (d.hz == 0.0 ? noise.next() : static_cast<float> (d.amplitude));
            // The state before the step is kept so the change in magnetisation times the change in
            // field can be checked. That product must never be negative.
            const float fieldBefore = t.field, magnetisationBefore = t.magnetisation;
            t.process (x);
            ASSERT_LE (std::fabs (t.magnetisation), 1.0f) << d.what << " " << i;
            ASSERT_GE ((t.magnetisation - magnetisationBefore) * (t.field - fieldBefore), 0.0f) << d.what << " " << i;
        }
    }
}

TEST (InputTransformer, CoreShowsHysteresis)
{
    // Where the field crosses zero the magnetisation lags: negative on the
    // way up, positive on the way down (remanence).
    auto t = preparedTransformer();
    float rising = 0.0f, falling = 0.0f;
    for (int i = 0; i < 2 * 48000; ++i)
    {
        const float before = t.field;
        t.process (sine (0.5, 20.0, i));
        // Crossings before the first second are ignored to skip the transient. Each later crossing
        // overwrites the last one, so the final upward and downward crossings are the ones tested.
        if (i > 48000 && before < 0.0f && t.field >= 0.0f)
            rising = t.magnetisation;
        if (i > 48000 && before > 0.0f && t.field <= 0.0f)
            falling = t.magnetisation;
    }
    EXPECT_LT (rising, -0.05f);
    EXPECT_GT (falling, 0.05f);
}

TEST (InputTransformer, MatchesDoublePrecisionModelAtEveryLevel)
{
    // The single-precision model must not drown small fields in rounding:
    // compare the magnetisation with a double evaluation over 80 dB of level.
    const double amplitudes[] = { 1.0, 0.1, 0.01, 1.0e-3, 1.0e-4 };
    for (const double amplitude : amplitudes)
    {
        auto t = preparedTransformer();
        DoubleReference reference;
        // worst is an absolute error, but the limit is a fraction of the reference's own peak, so
        // the bound shrinks with level. At 1e-4 the bound is far tighter in absolute terms than at
        // full scale.
        double worst = 0.0, peak = 0.0;
        for (int i = 0; i < 2 * 48000; ++i)
        {
            const float x = sine (amplitude, 20.0, i);
            t.process (x);
            reference.process (x);
            worst = std::max (worst, std::fabs (t.magnetisation - reference.M));
            peak = std::max (peak, std::fabs (reference.M));
        }
        // Measured about 2e-5 of the peak at the lowest level.
        EXPECT_LT (worst, 1.0e-3 * peak) << "amplitude " << amplitude;
    }
}

TEST (InputTransformer, GainFactorFollowsMagnetisation)
{
    struct Case
    {
        const char* what;
        float drive; // DC that sets the magnetisation first (0: fresh core)
        float expectedFactor;
        float tolerance;
    };
    // 1 - 0.1 m^2 + 0.04 |m| m: 0.86 at m = -1, 1 at m = 0, 0.94 at m = +1.
    // A DC drive of 50 saturates the core to within about 0.002 of +-1.
    const Case cases[] = {
        { "fresh", 0.0f, 1.0f, 1.0e-6f },
        { "saturated positive", 50.0f, 0.94f, 1.0e-3f },
        { "saturated negative", -50.0f, 0.86f, 1.0e-3f },
    };
    for (const auto& c : cases)
    {
        auto t = preparedTransformer();
        for (int i = 0; i < 2 * 48000; ++i)
            t.process (c.drive);
        // A fresh core is probed with 1e-3, because a zero probe would make y / x undefined.
        const float x = c.drive != 0.0f ? c.drive : 1.0e-3f;
        const float y = t.process (x);
        // m is read after the probe sample, so the test requires the gain to use the magnetisation
        // updated in that same step.
        const float m = t.magnetisation;
        EXPECT_FLOAT_EQ (y, x * (1.0f - 0.1f * m * m + 0.04f * std::fabs (m) * m)) << c.what;
        EXPECT_NEAR (y / x, c.expectedFactor, c.tolerance) << c.what;
    }
}

TEST (InputTransformer, NonFiniteInputIsCaughtByTheCallersResetRule)
{
    // The strip's rule: a non-finite result resets the core and passes the input on.
    auto throughRule = [] (InputTransformer& t, float x)
    {
        const float y = t.process (x);
        if (std::isfinite (y))
            return y;
        t.reset();
        return x;
    };
    // Finite inputs near the float maximum are tested alongside NaN and the two infinities.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), FLT_MAX, -FLT_MAX, 1.0e38f };
    for (const float b : bad)
    {
        auto t = preparedTransformer();
        striptest::TestNoise noise;
        for (int i = 0; i < 4800; ++i)
        {
            // Every 480th sample is the bad value and the rest are noise. The state must stay
            // finite after every sample.
            throughRule (t, i % 480 == 0 ? b : noise.next());
            ASSERT_TRUE (std::isfinite (t.field) && std::isfinite (t.magnetisation) && std::isfinite (t.previousField))
                << b << " at " << i;
        }
    }

    // A NaN input must produce a non-finite output, which is what triggers the rule. After reset,
    // the transformer must then match a freshly prepared one sample for sample.
    auto t = preparedTransformer();
    EXPECT_FALSE (std::isfinite (t.process (std::numeric_limits<float>::quiet_NaN())));
    t.reset();
    auto fresh = preparedTransformer();
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ (t.process (sine (0.5, 100.0, i)), fresh.process (sine (0.5, 100.0, i)));
}

class InputTransformerLongRun : public ::testing::TestWithParam<bool>
{
};

TEST_P (InputTransformerLongRun, FieldDecaysToExactlyZeroWithoutSubnormals)
{
    // GetParam selects flush-to-zero and denormals-are-zero off (false) or on (true) for the whole
    // run.
    const striptest::FlushToZeroScope ftz (GetParam());
    auto t = preparedTransformer();
    striptest::TestNoise noise;
    auto healthy = [&t]
    {
        return striptest::isHealthy (t.field) && striptest::isHealthy (t.magnetisation) && striptest::isHealthy (t.previousField);
    };
    // Ten seconds of noise plus a full-scale 30 Hz sine load the core before the silent stretch.
    // During the silence no state value may ever be subnormal, and the field must end at exactly
    // zero.
    for (int i = 0; i < 10 * 48000; ++i)
    {
        ASSERT_TRUE (std::isfinite (t.process (noise.next() + sine (1.0, 30.0, i))));
        ASSERT_TRUE (healthy()) << i;
    }
    for (int i = 0; i < 10 * 48000; ++i)
    {
        ASSERT_EQ (t.process (0.0f), 0.0f);
        ASSERT_TRUE (healthy()) << i;
    }
    EXPECT_EQ (t.field, 0.0f);
    EXPECT_LE (std::fabs (t.magnetisation), 1.0f); // remanence stays, bounded
}

INSTANTIATE_TEST_SUITE_P (FlushToZero, InputTransformerLongRun, ::testing::Values (false, true));

TEST (InputTransformer, ProcessDoesNotAllocate)
{
    auto t = preparedTransformer();
    // Counts the allocations made while the scope lives. The 48000 process calls must make none.
    const zttest::AllocationScope scope;
    for (int i = 0; i < 48000; ++i)
        t.process (sine (0.5, 50.0, i));
    EXPECT_EQ (scope.count(), 0u);
}
