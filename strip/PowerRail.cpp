/*
 * Builds the rail voltage one sample at a time. process advances a ripple phase by 100 cycles a
 * second, forms the rectified wave and a 50 Hz low-pass of it, then updateVolts adds the wave
 * minus that low-pass to the drifted nominal voltage, less the sag, plus a trace of hum. tick only
 * sets the drift, so volts picks up a new drift on the next sample. processAlongside copies a
 * twin's ripple instead of computing it.
 */
#include "strip/PowerRail.h"

#include <cmath>

namespace
{
constexpr float twoPiF = 6.2831855f;
}

void PowerRail::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    nominalVolts = 18.5f;
    driftScale = 0.0005f;
    sagPerLoad = 0.001f;
    rippleAmplitude = 0.01f / 18.5f;
    noise.seed (11);

    phaseIncrement = static_cast<float> (100.0 / sampleRate);
    // One-pole low-pass at 50 Hz that takes the ripple wave's slow part out.
    const auto w = static_cast<float> (2.0 * 3.141592653589793 * 50.0 / sampleRate);
    // For example, at 48 kHz w is about 0.00654, so the coefficient is about 0.0065 per sample.
    lowpassCoefficient = w / (w + 1.0f);
}

void PowerRail::process (float sag, float hum)
{
    ripplePhase += phaseIncrement;
    // A single subtraction keeps the phase in 0..1 as long as one increment is below 1.
    if (ripplePhase >= 1.0f)
        ripplePhase -= 1.0f;

    // Full-wave rectified mains (twice the mains rate) with some second harmonic.
    wave = 1.4f * std::fabs (std::sin (twoPiF * ripplePhase)) - 0.6f + 0.3f * std::sin (2.0f * twoPiF * ripplePhase + 0.5f);
    rippleLowpass += lowpassCoefficient * (wave - rippleLowpass);
    updateVolts (sag, hum);
}

void PowerRail::processAlongside (const PowerRail& twin, float sag, float hum)
{
    ripplePhase = twin.ripplePhase;
    wave = twin.wave;
    rippleLowpass = twin.rippleLowpass;
    updateVolts (sag, hum);
}

bool PowerRail::ripplesInStepWith (const PowerRail& other) const
{
    // Exact equality of phase, low-pass and both per-sample constants means the same arithmetic
    // follows from here on.
    return ripplePhase == other.ripplePhase && rippleLowpass == other.rippleLowpass && phaseIncrement == other.phaseIncrement && lowpassCoefficient == other.lowpassCoefficient;
}

void PowerRail::updateVolts (float sag, float hum)
{
    volts = (1.0f + drift) * nominalVolts - sag + (wave - rippleLowpass) * rippleAmplitude + 0.0001f * hum;
}

void PowerRail::tick (float total)
{
    // For example, a total of 1.002 adds 0.000001 from driftScale, and so about 18.5 µV.
    drift = noise.next() * 0.0003f + (total - 1.0f) * driftScale;
}
