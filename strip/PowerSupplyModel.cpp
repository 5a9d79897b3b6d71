#include "strip/PowerSupplyModel.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float tickSeconds = 0.001f;

// A decaying pop would otherwise end in subnormal values.
constexpr float popSnap = 1.0e-12f;
} // namespace

void PowerSupplyModel::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    mainsHz = 50.0f;
    mainsPhase = 0.0;
    tickCounter = 0;
    samplesPerTick = static_cast<int> (sampleRate * 0.001);

    driftWalk.seed (1);
    driftWalk.stepSize = 0.00001f;
    driftWalk.lower = -0.05f;
    driftWalk.upper = 0.05f;

    frequencyWalk.seed (2);
    frequencyWalk.stepSize = 0.00005f;
    frequencyWalk.lower = -0.004f;
    frequencyWalk.upper = 0.004f;

    driftNoise.seed (3);
    popGenerator.seed (4);
    popRatePerSecond = 1.0f / 90.0f;
    popAmplitude = -0.00005f;
    popDecayPerTick = static_cast<float> (std::exp (-static_cast<double> (tickSeconds) / popDecaySeconds));

    rail.prepare (newSampleRate);
}

void PowerSupplyModel::process (float level)
{
    mainsPhase += static_cast<float> ((1.0f + frequencyWalk.value) * mainsHz) / sampleRate;
    if (mainsPhase >= 1.0)
        mainsPhase -= 1.0;

    const auto theta = static_cast<float> (twoPi * mainsPhase);
    hum = 0.03f * std::sin (3.0f * theta) + std::sin (theta) + 0.01f * std::sin (5.0f * theta);

    const float load = 0.5f * level + 0.05f;
    rail.process (load * rail.sagPerLoad, hum);
    countTick();
}

void PowerSupplyModel::processAlongside (const PowerSupplyModel& twin, float level)
{
    mainsPhase = twin.mainsPhase;
    hum = twin.hum;

    const float load = 0.5f * level + 0.05f;
    rail.processAlongside (twin.rail, load * rail.sagPerLoad, hum);
    countTick();
}

bool PowerSupplyModel::mainsInStepWith (const PowerSupplyModel& other) const
{
    // The phase advances by the frequency walk, which steps on the tick; the
    // rest of the random state only moves the rail's level, not its timing.
    return mainsPhase == other.mainsPhase && mainsHz == other.mainsHz && sampleRate == other.sampleRate && tickCounter == other.tickCounter && samplesPerTick == other.samplesPerTick && frequencyWalk.value == other.frequencyWalk.value && frequencyWalk.stepSize == other.frequencyWalk.stepSize && frequencyWalk.lower == other.frequencyWalk.lower && frequencyWalk.upper == other.frequencyWalk.upper && frequencyWalk.generator == other.frequencyWalk.generator && rail.ripplesInStepWith (other.rail);
}

void PowerSupplyModel::countTick()
{
    if (++tickCounter >= samplesPerTick)
    {
        tick();
        tickCounter = 0;
    }
}

void PowerSupplyModel::tick()
{
    driftWalk.step();
    frequencyWalk.step();
    const float n = driftNoise.next();

    // A pop is a small dip of the rail that fades back over popDecaySeconds
    // until it has gone or the next pop replaces it.
    popLevel *= popDecayPerTick;
    if (std::fabs (popLevel) < popSnap)
        popLevel = 0.0f;
    if (uniformFromGenerator (popGenerator, 0.0f, 1.0f) < popRatePerSecond * tickSeconds)
        popLevel = uniformFromGenerator (popGenerator, 0.5f, 1.0f) * popAmplitude;

    const float total = driftWalk.value + 1.0f + 0.02f * n + popLevel;
    rail.tick (total);
}
