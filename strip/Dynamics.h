#pragma once

#include "strip/DynamicsModes.h"

// Gain computer of the strip's compressor and gate/expander. It reads a key
// signal and returns the gain in dB the two sections ask for (0 or negative);
// it never touches audio itself. The results and the on switches stay public
// because the partner strip (stereo link) and the meters read them directly.
class Dynamics
{
public:
    // Settings from one parameter snapshot, in parameter units.
    void setCompressor (bool on, bool fast, float thresholdParam, bool thresholdPulled, float ratioParam, float releaseMs);
    void setGate (int mode, bool fast, bool invert, float thresholdParam, bool thresholdPulled, float rangeDb, float releaseMs, float hysteresisDb);

    // Back to the state after a prepare: followers at -120 dB, gate closed, gains 0.
    void reset (double newSampleRate);

    // One key sample; returns gateGainDb + compGainDb after it.
    float process (float key);

    // Runs the compressor's followers on a level in dB and returns its gain.
    float computeCompressorGain (float levelDb);

    // Peak level of a key sample in dB, floored at -140 dB and capped at +100 dB.
    static float keyLevelDb (float key);

    double sampleRate = 48000.0;

    bool compOn = false;
    bool compFast = false;
    float compThresholdDb = -20.0f;
    float ratio = 4.0f;
    float compReleaseMs = 300.0f;
    float compLevelDb = -120.0f;
    float peakLevelDb = -120.0f;
    float compGainDb = 0.0f;

    int gateMode = static_cast<int> (GateMode::Off);
    bool gateFast = false;
    bool gateInvert = false;
    bool gateOpen = false;
    float gateThresholdDb = -30.0f;
    float gateRangeDb = 40.0f;
    float gateReleaseMs = 300.0f;
    float gateHysteresisDb = 2.0f;
    float gateLevelDb = -120.0f;
    float gateGainState = 0.0f;
    float gateGainDb = 0.0f;

private:
    // Time constants change rarely (per snapshot) or smoothly, so each
    // follower keeps the last coefficient and only recomputes the exponential
    // when its time or the sample rate differs from the previous sample.
    struct OnePole
    {
        float coefficient (float tauMs, double rate);

        float lastTauMs = -1.0f;
        double lastRate = 0.0;
        float lastCoefficient = 1.0f;
    };

    float processGate (float levelDb);

    OnePole peakRise, peakFall, compAttack, compRelease;
    OnePole gateAttack, gateFollowerFall, gateRelease;
};
