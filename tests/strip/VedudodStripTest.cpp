#include "strip/VedudodStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// A prepared strip on the heap (it is large), at the defaults unless changed.
std::unique_ptr<VedudodStrip> makeStrip (const VedudodParams& p = {}, double sampleRate = rate)
{
    auto strip = std::make_unique<VedudodStrip>();
    strip->prepare (sampleRate);
    strip->setParameters (p);
    return strip;
}

std::vector<float> sine (double freq, float amplitude, int n, double sampleRate = rate)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * static_cast<float> (std::sin (twoPi * freq * i / sampleRate));
    return x;
}

std::vector<float> run (VedudodStrip& strip, const std::vector<float>& x, float key = 0.0f)
{
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = strip.processSample (x[i], key);
    return y;
}

float peakOf (const std::vector<float>& y, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, y.size()); ++i)
        peak = std::max (peak, std::abs (y[i]));
    return peak;
}

// Amplitude of the component at freq over the last whole cycles of y.
double amplitudeAt (const std::vector<float>& y, double freq, size_t from, double sampleRate = rate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < y.size(); ++i)
    {
        re += y[i] * std::cos (twoPi * freq * (double) i / sampleRate);
        im += y[i] * std::sin (twoPi * freq * (double) i / sampleRate);
    }
    return 2.0 * std::hypot (re, im) / (double) (y.size() - from);
}
} // namespace

TEST (VedudodStrip, DefaultLineInputPassesASineAtUnityGain)
{
    auto strip = makeStrip();
    const auto y = run (*strip, sine (1000.0, 0.5f, 48000));
    // One second settles the 9 Hz blocker and the smoothers; measure the last 0.5 s (500 whole cycles).
    const double amplitude = amplitudeAt (y, 1000.0, 24000);
    EXPECT_NEAR (amplitude, 0.5, 0.5 * 0.01) << "measured " << amplitude;
    RecordProperty ("amplitude", std::to_string (amplitude));
}

TEST (VedudodStrip, ConstantInputDecaysThroughTheOutputDcBlocker)
{
    auto strip = makeStrip();
    const auto y = run (*strip, std::vector<float> (48000, 0.25f));
    EXPECT_GT (y[10], 0.2f);
    // 9 Hz one-pole: one second is about 56 time constants; what is left is noise and hum.
    EXPECT_LT (std::abs (y.back()), 1e-4f);
}

TEST (VedudodStrip, PadOnlyChangesHowHardTheInputStageIsDriven)
{
    VedudodParams padded;
    padded.inPad = true;
    auto plain = makeStrip();
    auto pad = makeStrip (padded);
    const auto x = sine (1000.0, 0.1f, 24000);
    const double a = amplitudeAt (run (*plain, x), 1000.0, 12000);
    const double b = amplitudeAt (run (*pad, x), 1000.0, 12000);
    EXPECT_NEAR (b / a, 1.0, 0.01);
    EXPECT_FLOAT_EQ (pad->padIn, 0.0316228f);
    EXPECT_FLOAT_EQ (pad->padOut, 31.6228f);
}

TEST (VedudodStrip, InputSwitchJumpsWhileLevelChangesGlide)
{
    VedudodParams p;
    auto strip = makeStrip (p);
    strip->processSample (0.0f, 0.0f);
    ASSERT_FLOAT_EQ (strip->inputGain, 1.0f);

    p.lineGain = 6.0f; // same input, new level: a 10 ms glide
    p.fader = -20.0f;
    strip->setParameters (p);
    strip->processSample (0.0f, 0.0f);
    const float lineTarget = std::pow (10.0f, 0.3f);
    EXPECT_NEAR (strip->inputGain, 1.0f + (lineTarget - 1.0f) * strip->smoothingCoef, 1e-6f);
    EXPECT_NEAR (strip->faderGain, 1.0f + (0.1f - 1.0f) * strip->smoothingCoef, 1e-6f);

    p.lineSelected = false; // to the microphone input at its 20 dB: a jump
    strip->setParameters (p);
    EXPECT_FLOAT_EQ (strip->inputGain, 10.0f);
    p.lineSelected = true;
    strip->setParameters (p);
    EXPECT_FLOAT_EQ (strip->inputGain, lineTarget);

    for (int i = 0; i < 4800; ++i) // 100 ms: ten time constants
        strip->processSample (0.0f, 0.0f);
    EXPECT_NEAR (strip->faderGain, 0.1f, 1e-4f);
}

TEST (VedudodStrip, AFreshStripOpensAtItsSteadyLevel)
{
    // Gains that glided from unity here would put the first milliseconds at
    // the wrong level: a track faded to -60 dB would open with a burst.
    VedudodParams fader, trim, micDrive, makeUp;
    fader.fader = -60.0f;
    trim.outTrim = -20.0f;
    micDrive.lineSelected = false; // drive sets how hard the amplifier clips, so the level too
    micDrive.inGain = 70.0f;
    makeUp.compOn = true; // threshold 0 dBFS: the tone stays below it
    makeUp.compAuto = false;
    makeUp.compMkp = 12.0f;
    const struct
    {
        const char* name;
        VedudodParams params;
    } cases[] { { "fader -60 dB", fader }, { "trim -20 dB", trim }, { "mic gain 70 dB", micDrive }, { "make-up 12 dB", makeUp } };

    const auto x = sine (1000.0, 0.25f, 14400);
    const auto db = [] (float v)
    { return 20.0f * std::log10 (v); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto y = run (*makeStrip (c.params), x);
        const float first5ms = peakOf (y, 0, 240);
        const float steady = peakOf (y, 9600);
        EXPECT_NEAR (db (first5ms), db (steady), 0.5f);
    }
}

TEST (VedudodStrip, OnlyTheFirstSnapshotPlacesTheGainsAndAReprepareKeepsThem)
{
    VedudodParams p;
    p.lineSelected = false;
    p.inGain = 50.0f;
    p.fader = -60.0f;
    p.outTrim = -20.0f;
    auto strip = makeStrip (p);

    // Later changes glide; a new preparation in the middle of a glide neither
    // snaps nor restarts it.
    p.inGain = 20.0f;
    p.fader = p.outTrim = 0.0f;
    strip->setParameters (p);
    for (int i = 0; i < 48; ++i) // 1 ms of a 10 ms glide
        strip->processSample (0.0f, 0.0f);
    const float gliding[] { strip->inputGain, strip->faderGain, strip->trimGain };
    EXPECT_GT (gliding[0], 10.0f * 1.5f);
    EXPECT_LT (gliding[1], 0.5f);
    EXPECT_LT (gliding[2], 0.5f);

    strip->prepare (44100.0);
    strip->setParameters (p);
    EXPECT_EQ (strip->inputGain, gliding[0]);
    EXPECT_EQ (strip->faderGain, gliding[1]);
    EXPECT_EQ (strip->trimGain, gliding[2]);
    for (int i = 0; i < 4410; ++i) // 100 ms
        strip->processSample (0.0f, 0.0f);
    EXPECT_NEAR (strip->inputGain, 10.0f, 0.05f); // ten time constants from 316
    EXPECT_NEAR (strip->faderGain, 1.0f, 1e-4f);
    EXPECT_NEAR (strip->trimGain, 1.0f, 1e-4f);
}

TEST (VedudodStrip, MicGainDrivesTheAmplifierRatherThanSettingTheLevel)
{
    VedudodParams low, high;
    low.lineSelected = high.lineSelected = false;
    low.inGain = 20.0f;
    high.inGain = 70.0f;

    const auto levelRatio = [&] (float amplitude)
    {
        auto a = makeStrip (low);
        auto b = makeStrip (high);
        const auto x = sine (1000.0, amplitude, 24000);
        return amplitudeAt (run (*b, x), 1000.0, 12000) / amplitudeAt (run (*a, x), 1000.0, 12000);
    };

    const double small = levelRatio (0.001f);
    const double large = levelRatio (0.5f);
    EXPECT_NEAR (small, 1.0, 0.05) << "small-signal level ratio " << small;
    EXPECT_LT (large, small) << "large-signal level ratio " << large;
}

TEST (VedudodStrip, EqOnTheSidechainLeavesTheAudioPathWithoutEqualiserOrItsAmplifier)
{
    VedudodParams routed;
    routed.eqSidechain = true;
    routed.loGain = 18.0f;
    routed.loShelf = false;
    VedudodParams bypassed = routed;
    bypassed.eqOn = false;

    auto a = makeStrip (routed);
    auto b = makeStrip (bypassed);
    const auto x = sine (100.0, 0.3f, 9600);
    EXPECT_EQ (run (*a, x), run (*b, x));
    EXPECT_EQ (a->eqAmp.slewState, 0.0f);
}

TEST (VedudodStrip, EqAmplifierRunsBeforeTheDynamicsEvenWithTheEqOff)
{
    VedudodParams p;
    p.eqOn = false;
    p.eqPreDyn = true;
    auto strip = makeStrip (p);
    run (*strip, sine (1000.0, 0.3f, 100));
    EXPECT_NE (strip->eqAmp.slewState, 0.0f);
}

TEST (VedudodStrip, VcaColoursEvenWithBothDynamicsSectionsOff)
{
    auto strip = makeStrip();
    run (*strip, sine (1000.0, 0.3f, 100));
    EXPECT_NE (strip->vca.prevInput, 0.0);
}

TEST (VedudodStrip, SilenceProducesOnlyTheNoiseFloor)
{
    auto strip = makeStrip();
    const auto y = run (*strip, std::vector<float> (96000, 0.0f));
    // Past the first second the amplifiers' rest offsets have left through the output DC blocker.
    const float peak = peakOf (y, 48000);
    EXPECT_GT (peak, 1e-6f);
    EXPECT_LT (peak, 1e-5f); // 3.9e-6 output noise plus the input noise; no hum while quiet
    EXPECT_LT (strip->presence, 0.01f);
}

TEST (VedudodStrip, ExternalKeyOfSilenceClosesTheGate)
{
    VedudodParams p;
    p.gateMode = 2;
    p.gateKey = true;
    auto strip = makeStrip (p);
    const auto y = run (*strip, sine (1000.0, 0.5f, 144000), 0.0f);
    // 3 s is ten release time constants; a float follower stalls a few hundredths of a dB short.
    EXPECT_NEAR (strip->dynamics.gateGainDb, -40.0f, 0.05f);
    EXPECT_LT (amplitudeAt (y, 1000.0, 120000), 0.5 * 0.011); // 40 dB down, with colouring
}

TEST (VedudodStrip, NonFiniteSamplesAreSilenceAndLeaveNoTrace)
{
    VedudodParams p;
    p.lineSelected = false;
    p.compOn = true;
    p.gateMode = 1;
    p.hpfOn = p.lpfOn = true;
    p.loGain = 6.0f;
    auto poisoned = makeStrip (p);
    auto clean = makeStrip (p);

    const auto x = sine (440.0, 0.5f, 4800);
    const float bad[] { NAN, INFINITY, -INFINITY };
    for (size_t i = 0; i < x.size(); ++i)
    {
        const bool burst = i >= 1000 && i < 1100;
        const float a = poisoned->processSample (burst ? bad[i % 3] : x[i], burst ? bad[(i + 1) % 3] : 0.0f);
        const float b = clean->processSample (burst ? 0.0f : x[i], 0.0f);
        ASSERT_TRUE (std::isfinite (a)) << i;
        ASSERT_EQ (a, b) << i; // the burst acts exactly as silence: normal output from the next sample on
    }
}

// Two linked strips run step by step side by side (left then right at each
// step) must give exactly what processSample gives left, then right.
TEST (VedudodStrip, SideBySideStepsGiveExactlyWholeSamplesInTurn)
{
    VedudodParams p;
    p.lineSelected = false;
    p.inGain = 40.0f;
    p.hpfOn = p.lpfOn = true;
    p.compOn = true;
    p.compThr = -4.0f;
    p.gateMode = 2;
    p.gateThr = -17.0f;
    p.linkMode = 1;
    p.loGain = p.m1Gain = p.m2Gain = p.hiGain = 6.0f;

    std::unique_ptr<VedudodStrip> whole[2] = { makeStrip (p), makeStrip (p) };
    std::unique_ptr<VedudodStrip> steps[2] = { makeStrip (p), makeStrip (p) };
    whole[0]->partner = whole[1].get();
    whole[1]->partner = whole[0].get();
    steps[0]->partner = steps[1].get();
    steps[1]->partner = steps[0].get();

    // The channels differ in level and fall silent in turn, so the link
    // carries different reductions in both directions.
    const auto left = sine (220.0, 0.3f, 20000);
    const auto right = sine (1370.0, 0.05f, 20000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float l = (i / 4000) % 2 == 0 ? left[i] : 0.0f;
        const float r = (i / 3000) % 2 == 0 ? right[i] : 0.0f;
        const float wl = whole[0]->processSample (l, 0.0f);
        const float wr = whole[1]->processSample (r, 0.0f);

        const auto pl = steps[0]->beginSample (l, 0.0f);
        const auto pr = steps[1]->beginSample (r, 0.0f);
        const float dl = steps[0]->dynamicsStage (pl);
        const float dr = steps[1]->dynamicsStage (pr);
        ASSERT_EQ (steps[0]->finishSample (dl), wl) << "sample " << i;
        ASSERT_EQ (steps[1]->finishSample (dr), wr) << "sample " << i;
    }
}
