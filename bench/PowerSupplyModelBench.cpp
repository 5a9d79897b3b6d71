/*
 * Times the power supply model alone at 48 kHz, feeding 4096 constant samples per iteration and
 * reporting time per sample.
 */
#include "strip/PowerSupplyModel.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 4096;

void PowerSupplyModelProcess (benchmark::State& state)
{
    PowerSupplyModel p;
    p.prepare (48000.0);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            p.process (0.25f);
        // Marking the rail voltage and mains phase as used keeps the sample loop from being
        // optimised away.
        benchmark::DoNotOptimize (p.rail.volts);
        benchmark::DoNotOptimize (p.mainsPhase);
    }
    // A rate over iterations × 4096 samples, inverted, gives seconds per sample.
    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (PowerSupplyModelProcess);
