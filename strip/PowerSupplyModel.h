#pragma once

#include "strip/PowerRail.h"
#include "strip/SupplyRandom.h"

#include <random>

// A slowly wandering mains supply for one channel strip: the mains phase
// (frequency drifting around 50 Hz) for the strip's hum, and the supply rail
// for its level modulation. The random work runs on a tick of about 1 ms.
// Every generator is reseeded on prepare, so all strips behave alike.
class PowerSupplyModel
{
public:
    void prepare (double newSampleRate);

    // One sample; level is the magnitude of the strip's output. Read
    // `mainsPhase` and `rail` afterwards.
    void process (float level);

    double sampleRate = 48000.0;
    double mainsPhase = 0.0;
    float mainsHz = 50.0f;
    RandomWalk driftWalk;
    RandomWalk frequencyWalk;
    RowNoise driftNoise;
    std::mt19937 popGenerator;
    float popRatePerSecond = 1.0f / 90.0f;
    float popAmplitude = -0.00005f;
    float popLevel = 0.0f;
    PowerRail rail;
    int tickCounter = 0;

    // How long a pop takes to fade back (time constant).
    static constexpr double popDecaySeconds = 0.7;

private:
    void tick();

    int samplesPerTick = 48;
    float popDecayPerTick = 1.0f;
};
