#pragma once

#include "HostedPlugin.h"

#include <cstdint>
#include <functional>

namespace ztsoak
{
// Resident memory is sampled after every this many seconds of audio, at the
// settle time and at the end.
constexpr double memorySampleSeconds = 1.0;

struct SoakOptions
{
    double seconds = 600.0; // of audio, summed over every rate the run uses
    std::uint32_t seed = 1;
    double stateEverySeconds = 3.0;    // mean spacing of state save and restore
    double rateEverySeconds = 20.0;    // mean spacing of sample-rate changes
    double settleSeconds = 60.0;       // resident memory may grow until here
    double peakLimitDb = 24.0;         // no output sample may exceed this (dBFS)
    double memoryGrowthLimitMiB = 4.0; // allowed growth after settleSeconds
};

// What a run saw. Levels in dBFS, memory in MiB.
struct SoakReport
{
    double audioSeconds = 0.0;
    long long blocks = 0;
    int smallestBlock = 0, largestBlock = 0;
    int rateChanges = 0, stateRoundTrips = 0, failedRestores = 0;
    long long parameterMoves = 0;
    double programmeSeconds = 0.0, silenceSeconds = 0.0, noiseSeconds = 0.0, notANumberSeconds = 0.0;
    long long nonFiniteSamples = 0;
    long long samplesOverLimit = 0;          // above the limit plus the output trim's boost
    long long samplesOverLimitUntrimmed = 0; // above the limit itself
    double peakDb = -200.0;
    double peakBeforeTrimDb = -200.0; // the peak less the output trim's boost
    double memoryAtSettleMiB = 0.0, memoryMaxAfterSettleMiB = 0.0, memoryAtEndMiB = 0.0;
    int memorySamplesAfterSettle = 0; // without one, growth is unknown and the run fails

    double memoryGrowthMiB() const { return memoryMaxAfterSettleMiB - memoryAtSettleMiB; }
    bool passed (const SoakOptions& options) const;
};

// Runs the soak on a prepared-or-not instance (stereo main bus with the
// side chain enabled). progress, when set, gets the seconds of audio done
// about once per ten seconds of audio.
SoakReport runSoak (zthost::HostedPlugin& plugin, const SoakOptions& options,
                    const std::function<void (double)>& progress = {});

double residentMemoryMiB();
} // namespace ztsoak
