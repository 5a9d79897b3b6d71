/*
 * Times the compressor and expander gate of one Dynamics object together, feeding the same
 * 4096-sample block of generated noise through process once per benchmark iteration and reporting
 * the inverted rate as seconds per sample.
 */
#include "strip/Dynamics.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 4096;

// White noise, optionally switched between loud and quiet every 1000 samples
// so the programme-dependent attack and the automatic release keep changing.
std::vector<float> makeKeys (bool bursty)
{
    std::vector<float> keys (blockSize);
    unsigned int state = 1u;
    for (int i = 0; i < blockSize; ++i)
    {
        // A linear congruential step from a fixed seed, so every run sees the same keys; the
        // signed 32-bit reinterpretation times roughly 2^-31 spans [-1, 1).
        state = state * 1664525u + 1013904223u;
        // Samples 1000 to 1999 and 3000 to 3999 fall in odd thousands and are scaled down to 0.01.
        const float level = bursty && (i / 1000) % 2 == 1 ? 0.01f : 1.0f;
        keys[static_cast<std::size_t> (i)] = level * static_cast<float> (static_cast<int> (state)) * 4.656612873e-10f;
    }
    return keys;
}

void runDynamics (benchmark::State& state, bool bursty, float releaseMs)
{
    Dynamics d;
    d.reset (48000.0);
    d.setCompressor (true, false, 0.0f, false, 4.0f, releaseMs);
    d.setGate (static_cast<int> (GateMode::Expander), false, false, -10.0f, false, 40.0f, 300.0f, 2.0f);
    const auto keys = makeKeys (bursty);
    for (auto _ : state)
        for (const float k : keys)
            benchmark::DoNotOptimize (d.process (k));
    // The samples processed across all iterations, counted as an inverted rate, give the time per
    // sample.
    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DynamicsBothSectionsSteadyNoise (benchmark::State& state)
{
    runDynamics (state, false, 300.0f);
}
void DynamicsBothSectionsBurstsAutoRelease (benchmark::State& state)
{
    runDynamics (state, true, 3000.0f);
}
} // namespace

BENCHMARK (DynamicsBothSectionsSteadyNoise);
BENCHMARK (DynamicsBothSectionsBurstsAutoRelease);
