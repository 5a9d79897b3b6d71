#include "strip/Dynamics.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float minimumTimeMs = 0.05f;
constexpr float automaticReleaseFromMs = 2900.0f;

// The loudest level the followers take in. Nothing the strip's own circuits
// pass on comes near it (the amplifiers clip, and the pad and gains after
// them stay below +80 dBFS), but a key near the float maximum reads as
// +770 dB: the followers would take many seconds to come back from there,
// and the automatic make-up, which follows the gain reduction, would
// overflow to an infinite gain meanwhile.
constexpr float levelCeilingDb = 100.0f;

// A gate gain gliding back to 0 dB would otherwise creep through the
// subnormal range and can stick there (the step rounds to nothing), which is
// slow on every later sample when the host leaves flush-to-zero off.
constexpr float gainSnapDb = 1.0e-30f;

float towards (float state, float target, float coefficient)
{
    return state + coefficient * (target - state);
}
} // namespace

float Dynamics::OnePole::coefficient (float tauMs, double rate)
{
    if (tauMs != lastTauMs || rate != lastRate)
    {
        lastTauMs = tauMs;
        lastRate = rate;
        lastCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (static_cast<double> (tauMs) * rate * 0.001)));
    }
    return lastCoefficient;
}

void Dynamics::setCompressor (bool on, bool fast, float thresholdParam, bool thresholdPulled, float ratioParam, float releaseMs)
{
    compOn = on;
    compFast = fast;
    compThresholdDb = thresholdParam - 20.0f - (thresholdPulled ? 20.0f : 0.0f);
    const float r = ratioParam >= 19.5f ? 1000.0f : ratioParam;
    ratio = r >= 1.0f ? r : 1.0f;
    compReleaseMs = releaseMs;
}

void Dynamics::setGate (int mode, bool fast, bool invert, float thresholdParam, bool thresholdPulled, float rangeDb, float releaseMs, float hysteresisDb)
{
    gateMode = std::clamp (mode, static_cast<int> (GateMode::Off), static_cast<int> (GateMode::Gate));
    gateFast = fast;
    gateInvert = invert;
    gateReleaseMs = releaseMs;
    gateThresholdDb = thresholdParam - 20.0f - (thresholdPulled ? 30.0f : 0.0f);
    gateRangeDb = std::max (rangeDb, 0.0f);
    gateHysteresisDb = std::max (hysteresisDb, 0.0f);
}

void Dynamics::reset (double newSampleRate)
{
    sampleRate = newSampleRate;
    compLevelDb = -120.0f;
    peakLevelDb = -120.0f;
    gateLevelDb = -120.0f;
    gateOpen = false;
    gateGainState = 0.0f;
    gateGainDb = 0.0f;
    compGainDb = 0.0f;
}

float Dynamics::keyLevelDb (float key)
{
    return std::min (20.0f * std::log10 (std::max (1.0e-7f, std::fabs (key))), levelCeilingDb);
}

float Dynamics::process (float key)
{
    // A non-finite key would drive the dB followers to infinity, and an
    // infinite follower never comes back (inf - inf is NaN). It reads as
    // silence instead, so one bad side-chain sample costs one sample.
    const float levelDb = keyLevelDb (std::isfinite (key) ? key : 0.0f);

    const float c = compOn ? computeCompressorGain (levelDb) : 0.0f;

    if (gateMode != static_cast<int> (GateMode::Off))
        gateGainDb = processGate (levelDb);
    else
        gateGainDb = 0.0f;

    compGainDb = c;
    return gateGainDb + c;
}

float Dynamics::computeCompressorGain (float levelDb)
{
    peakLevelDb = towards (peakLevelDb, levelDb, levelDb > peakLevelDb ? peakRise.coefficient (0.1f, sampleRate) : peakFall.coefficient (60.0f, sampleRate));

    // Transients well above the smoothed level get a faster attack.
    const float attackMs = compFast ? 0.1f
                                    : 7.0f - 6.0f * std::min (std::max (peakLevelDb - compLevelDb, 0.0f) / 12.0f, 1.0f);

    float releaseMs = compReleaseMs;
    if (compReleaseMs >= automaticReleaseFromMs)
    {
        // Automatic release: the deeper the last gain reduction, the slower.
        const float e = std::min (std::fabs (compGainDb) / 12.0f, 1.0f);
        releaseMs = e < 0.5f ? 60.0f + 680.0f * e : 400.0f + 4000.0f * (e - 0.5f);
    }

    const float coefficient = levelDb > compLevelDb ? compAttack.coefficient (std::max (attackMs, minimumTimeMs), sampleRate)
                                                    : compRelease.coefficient (std::max (releaseMs, minimumTimeMs), sampleRate);
    compLevelDb = towards (compLevelDb, levelDb, coefficient);

    // 6 dB soft knee centred on the threshold.
    const float x = compLevelDb - compThresholdDb;
    const float s = 1.0f - 1.0f / ratio;
    if (x <= -3.0f)
        return 0.0f;
    if (x >= 3.0f)
        return -s * x;
    return -s * (x + 3.0f) * (x + 3.0f) / 12.0f;
}

float Dynamics::processGate (float levelDb)
{
    const float attackMs = std::max (gateFast ? 0.1f : 1.0f, minimumTimeMs);
    const float attack = gateAttack.coefficient (attackMs, sampleRate);

    gateLevelDb = towards (gateLevelDb, levelDb, levelDb > gateLevelDb ? attack : gateFollowerFall.coefficient (32.0f, sampleRate));

    // At least 1 dB between opening and closing so the gate cannot chatter.
    const float closeThreshold = gateThresholdDb - std::max (gateHysteresisDb, 1.0f);
    if (gateLevelDb > gateThresholdDb)
        gateOpen = true;
    else if (gateLevelDb < closeThreshold)
        gateOpen = false;

    float target = 0.0f;
    if (gateInvert)
        target = gateOpen ? -gateRangeDb : 0.0f;
    else if (! gateOpen)
        target = gateMode == static_cast<int> (GateMode::Gate)
                     ? -gateRangeDb
                     : std::clamp (gateLevelDb - closeThreshold, -gateRangeDb, 0.0f);

    const float coefficient = target > gateGainState ? attack
                                                     : gateRelease.coefficient (std::max (gateReleaseMs, minimumTimeMs), sampleRate);
    gateGainState = towards (gateGainState, target, coefficient);
    if (std::fabs (gateGainState) < gainSnapDb)
        gateGainState = 0.0f;

    return gateGainState;
}
