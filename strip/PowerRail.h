#pragma once

#include "strip/SupplyRandom.h"

// The +18.5 V rail: nominal voltage with a slow relative drift (set once per
// supply tick), a load-dependent sag, the rectifier's ripple with its slow part
// removed, and a trace of mains hum.
class PowerRail
{
public:
    // Fixed constants and the noise seed; ripple, low-pass and drift carry on.
    void prepare (double newSampleRate);

    // One sample: advances the ripple and recomputes `volts`.
    void process (float sag, float hum);

    // process for a rail whose ripple runs in step with twin's (see
    // ripplesInStepWith), after twin has processed the same sample: the
    // ripple is taken over instead of computed again.
    void processAlongside (const PowerRail& twin, float sag, float hum);

    // Whether this rail's ripple goes exactly as other's from here on.
    bool ripplesInStepWith (const PowerRail& other) const;

    // Once per supply tick: total is 1 plus the relative deviation shared by the supply.
    void tick (float total);

    double sampleRate = 48000.0;
    float nominalVolts = 18.5f;
    float driftScale = 0.0005f;
    float sagPerLoad = 0.001f;
    float rippleAmplitude = 0.01f / 18.5f;
    float ripplePhase = 0.0f;
    float drift = 0.0f;
    float volts = 18.5f;
    float rippleLowpass = 0.0f;
    float wave = 0.0f; // the last sample's ripple wave
    RowNoise noise;

private:
    void updateVolts (float sag, float hum);

    float phaseIncrement = 100.0f / 48000.0f;
    float lowpassCoefficient = 0.0f;
};
