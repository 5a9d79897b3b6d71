#include "strip/BypassCrossfade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// One channel through the fade: wet and dry are constant levels, so the
// output is the fade's gain curve.
struct Fader
{
    explicit Fader (double rate = 48000.0) { fade.prepare (rate); }

    std::vector<float> block (bool bypassed, int n, float wetLevel = 1.0f, float dryLevel = 0.0f)
    {
        std::vector<float> wet ((size_t) n, wetLevel), dry ((size_t) n, dryLevel);
        fade.setBypassed (bypassed);
        if (! fade.settledProcessed() && ! fade.settledDry())
        {
            float* w[] { wet.data() };
            const float* d[] { dry.data() };
            fade.apply (w, d, 1, n);
        }
        else if (fade.settledDry())
            wet = dry;
        return wet;
    }

    BypassCrossfade fade;
};

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

TEST (BypassCrossfade, LastsTenMillisecondsAtAnyRate)
{
    for (const auto& [rate, samples] : { std::pair { 48000.0, 480 }, { 44100.0, 441 }, { 8000.0, 80 }, { 384000.0, 3840 } })
    {
        BypassCrossfade fade;
        fade.prepare (rate);
        EXPECT_EQ (fade.lengthInSamples(), samples) << rate;
    }
    BypassCrossfade broken;
    broken.prepare (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (broken.lengthInSamples(), 1);
}

TEST (BypassCrossfade, TheFirstBlockStartsWhereItIsAskedWithoutAFade)
{
    for (const bool bypassed : { true, false })
    {
        Fader run;
        run.block (bypassed, 1);
        EXPECT_EQ (run.fade.settledDry(), bypassed);
        EXPECT_EQ (run.fade.settledProcessed(), ! bypassed);
    }
}

TEST (BypassCrossfade, FadesLinearlyBothWaysAndEndsOnEachSignalExactly)
{
    Fader run (4800.0); // 48 samples
    run.block (false, 16);

    // Out: the gain falls by 1/48 a sample, from the first sample of the block
    // that asks for it, and the last step lands on the dry signal.
    const auto out = run.block (true, 64, 1.0f, 0.0f);
    for (int i = 0; i < 47; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], (47 - i) / 48.0f) << i;
    for (int i = 47; i < 64; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0f) << i;
    EXPECT_TRUE (run.fade.settledDry());

    // Back in, signals whose mix would not be either of them bit for bit.
    const float wet = -0.0f;
    const float dry = std::numeric_limits<float>::infinity();
    const auto in = run.block (false, 64, wet, dry);
    EXPECT_TRUE (std::isinf (in[0]));
    for (int i = 47; i < 64; ++i)
        EXPECT_TRUE (sameBits (in[(size_t) i], wet)) << i;
    EXPECT_TRUE (run.fade.settledProcessed());
}

TEST (BypassCrossfade, ASwitchInTheMiddleOfAFadeTurnsItRoundWhereItStands)
{
    Fader run (4800.0);
    run.block (false, 1);
    const auto halfOut = run.block (true, 12);
    const auto back = run.block (false, 12);
    EXPECT_FLOAT_EQ (halfOut.back(), 36.0f / 48.0f);
    EXPECT_FLOAT_EQ (back.front(), 37.0f / 48.0f);
    EXPECT_FLOAT_EQ (back.back(), 48.0f / 48.0f);
    EXPECT_TRUE (run.fade.settledProcessed());
}

TEST (BypassCrossfade, APreparationPlacesTheNextBlockAfresh)
{
    Fader run;
    run.block (false, 8);
    run.block (true, 8); // fading
    run.fade.prepare (48000.0);
    run.block (true, 1);
    EXPECT_TRUE (run.fade.settledDry());
}
