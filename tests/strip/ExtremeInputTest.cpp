#include "strip/VedudodStrip.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Finite but absurd samples (up to the float maximum) on the main or the key
// input must never silence a channel for good: the output stays finite, and
// one second after the input is normal again it is back within 0.5 dB of a
// strip that never saw the burst.
namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;
constexpr int before = 24000;   // normal material before the burst
constexpr int recovery = 48000; // the second the strip has to recover in
constexpr int compared = 24000; // then compared with the undisturbed strip
constexpr int window = 480;     // 10 ms level windows

enum class Input
{
    main,
    key
};

struct Setting
{
    const char* id;
    VedudodParams params;
};

void PrintTo (const Setting& s, std::ostream* os)
{
    *os << s.id;
}

struct Burst
{
    const char* name;
    float level;
    bool alternating;
    int length;
};

VedudodParams micInput()
{
    VedudodParams p;
    p.lineSelected = false;
    p.inGain = 40.0f;
    return p;
}

VedudodParams micWithPad()
{
    auto p = micInput();
    p.inPad = true;
    p.hpfOn = p.lpfOn = true;
    return p;
}

VedudodParams compressorAutoMakeup (bool keyed)
{
    VedudodParams p;
    p.compOn = true;
    p.compThr = -4.0f; // threshold -24 dBFS, well under the material
    p.compRatio = 5.0f;
    p.compAuto = true;
    p.compMkp = 6.0f;
    // Recovery within the second needs a release that allows it: the automatic
    // release (up to 2.4 s) holds even a legitimately loud burst for longer.
    p.compRel = 100.0f;
    p.gateKey = keyed;
    return p;
}

// Limiting on the key with the largest make-up. The automatic make-up follows
// the gain reduction, so a key read at +770 dB would ask for an infinite gain;
// with a fixed make-up the level follower's return shows in the output.
VedudodParams keyedLimiter (bool autoMakeup)
{
    VedudodParams p = compressorAutoMakeup (true);
    p.compRatio = 20.0f;
    p.compThrPull = true;
    p.compMkp = 30.0f;
    p.compRel = 220.0f;
    p.compAuto = autoMakeup;
    return p;
}

VedudodParams gate (bool keyed)
{
    VedudodParams p;
    p.gateMode = 2;
    p.gateThr = -10.0f; // opens at -30 dBFS, under the material
    p.gateKey = keyed;
    return p;
}

VedudodParams eqPreDynamicsBoosted()
{
    VedudodParams p = compressorAutoMakeup (false);
    p.eqPreDyn = true;
    p.loGain = p.m1Gain = p.m2Gain = p.hiGain = 15.0f;
    p.loShelf = p.hiShelf = false;
    return p;
}

VedudodParams eqOnKeyedDetector()
{
    VedudodParams p = compressorAutoMakeup (true);
    p.gateMode = 1;
    p.gateThr = -10.0f;
    p.eqSidechain = true;
    p.m1Gain = 15.0f;
    return p;
}

VedudodParams everythingOnMic()
{
    auto p = eqPreDynamicsBoosted();
    p.lineSelected = false;
    p.inGain = 70.0f;
    p.inPad = true;
    p.hpfOn = p.lpfOn = true;
    p.gateMode = 1;
    p.compFast = true;
    return p;
}

const Setting settings[] {
    { "LineDefaults", VedudodParams {} },
    { "MicInput", micInput() },
    { "MicWithPadAndFilters", micWithPad() },
    { "CompressorAutoMakeup", compressorAutoMakeup (false) },
    { "KeyedCompressorAutoMakeup", compressorAutoMakeup (true) },
    { "KeyedLimiterAutoMakeup", keyedLimiter (true) },
    { "KeyedLimiter", keyedLimiter (false) },
    { "Gate", gate (false) },
    { "KeyedGate", gate (true) },
    { "EqBoostedBeforeDynamics", eqPreDynamicsBoosted() },
    { "EqOnKeyedDetector", eqOnKeyedDetector() },
    { "EverythingOnMic", everythingOnMic() },
};

const Burst bursts[] {
    { "+-3e38 alternating, 1 sample", 3e38f, true, 1 },
    { "+-3e38 alternating, 10 ms", 3e38f, true, 480 },
    { "+-FLT_MAX alternating, 250 ms", FLT_MAX, true, 12000 },
    { "+FLT_MAX held, 100 ms", FLT_MAX, false, 4800 },
    { "-FLT_MAX held, 1.5 s", -FLT_MAX, false, 72000 },
    { "+-1e20 alternating, 100 ms", 1e20f, true, 4800 },
    { "+-1e6 alternating, 100 ms", 1e6f, true, 4800 },
};

// The material both strips hear outside the burst: a 220 Hz tone on the main
// input and a 150 Hz tone on the key, both well above the thresholds above.
float material (int i)
{
    return 0.25f * static_cast<float> (std::sin (twoPi * 220.0 * i / rate));
}

float keyMaterial (int i)
{
    return 0.3f * static_cast<float> (std::sin (twoPi * 150.0 * i / rate));
}

float burstSample (const Burst& b, int i)
{
    return b.alternating && (i % 2 != 0) ? -b.level : b.level;
}

double levelDb (const std::vector<float>& y, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < from + window; ++i)
        sum += (double) y[i] * y[i];
    return 10.0 * std::log10 (sum / window + 1e-30);
}

struct Outcome
{
    bool finite = true;
    int firstNonFinite = -1;
    int silent = 0; // samples that came out exactly 0: a stage gave up on them
    double worstDifferenceDb = 0.0;
};

Outcome runCase (const Setting& s, const Burst& b, Input input)
{
    auto disturbed = std::make_unique<VedudodStrip>();
    auto undisturbed = std::make_unique<VedudodStrip>();
    for (auto* strip : { disturbed.get(), undisturbed.get() })
    {
        strip->prepare (rate);
        strip->setParameters (s.params);
    }

    const int total = before + b.length + recovery + compared;
    std::vector<float> a ((size_t) total), u ((size_t) total);
    Outcome outcome;
    for (int i = 0; i < total; ++i)
    {
        float x = material (i), key = keyMaterial (i);
        u[(size_t) i] = undisturbed->processSample (x, key);

        const bool inBurst = i >= before && i < before + b.length;
        if (inBurst)
            (input == Input::main ? x : key) = burstSample (b, i - before);
        a[(size_t) i] = disturbed->processSample (x, key);
        if (! std::isfinite (a[(size_t) i]) && outcome.finite)
        {
            outcome.finite = false;
            outcome.firstNonFinite = i;
        }
        if (a[(size_t) i] == 0.0f)
            ++outcome.silent;
    }

    for (size_t from = (size_t) (before + b.length + recovery); from + window <= (size_t) total; from += window)
        outcome.worstDifferenceDb = std::max (outcome.worstDifferenceDb, std::abs (levelDb (a, from) - levelDb (u, from)));
    return outcome;
}
} // namespace

class ExtremeInput : public ::testing::TestWithParam<Setting>
{
};

TEST_P (ExtremeInput, FiniteBurstsLeaveTheOutputFiniteAndRecoverWithinASecond)
{
    const auto& s = GetParam();
    for (const auto& b : bursts)
        for (const auto input : { Input::main, Input::key })
        {
            if (input == Input::key && ! s.params.gateKey)
                continue; // the key is not listened to

            const auto outcome = runCase (s, b, input);
            const std::string what = std::string (b.name) + " on the " + (input == Input::main ? "main" : "key") + " input";
            EXPECT_TRUE (outcome.finite) << what << ": first non-finite output at " << outcome.firstNonFinite;
            EXPECT_EQ (outcome.silent, 0) << what;
            EXPECT_LE (outcome.worstDifferenceDb, 0.5) << what;
        }
}

INSTANTIATE_TEST_SUITE_P (Settings, ExtremeInput, ::testing::ValuesIn (settings),
                          [] (const ::testing::TestParamInfo<Setting>& param)
                          { return std::string (param.param.id); });
