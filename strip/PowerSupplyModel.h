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

    // process for a model whose mains runs in step with twin's (see
    // mainsInStepWith), after twin has processed the same sample: phase, hum
    // and ripple are taken over instead of computed again. The random walks
    // still step on their own, so the model stays complete.
    void processAlongside (const PowerSupplyModel& twin, float level);

    // Whether this model's mains phase, hum and rail ripple go exactly as
    // other's from here on (both prepared alike and run alike since).
    bool mainsInStepWith (const PowerSupplyModel& other) const;

    double sampleRate = 48000.0;
    double mainsPhase = 0.0;
    float hum = 0.0f; // the mains hum at mainsPhase, -1.04..1.04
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
    void countTick();

    int samplesPerTick = 48;
    float popDecayPerTick = 1.0f;
};
