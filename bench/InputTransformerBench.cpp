/*
 * Times InputTransformer::process on a 47 Hz sine at 48 kHz, at full scale and at 0.01, repeating
 * one 4096-sample block per iteration and reporting seconds per sample.
 */
#include "strip/InputTransformer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 4096;

void runTransformer (benchmark::State& state, float amplitude)
{
    InputTransformer t;
    t.prepare (48000.0);
    std::vector<float> input (blockSize);
    for (int i = 0; i < blockSize; ++i)
        input[static_cast<std::size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 47.0 * i / 48000.0));
    for (auto _ : state)
        for (const float x : input)
            benchmark::DoNotOptimize (t.process (x));
    // The samples processed across all iterations, inverted as a rate, give the cost of one
    // sample.
    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Full scale: mostly the closed-form branch (tanh). Quiet: the series branch.
void InputTransformerFullScale (benchmark::State& state)
{
    runTransformer (state, 1.0f);
}
void InputTransformerQuiet (benchmark::State& state)
{
    runTransformer (state, 0.01f);
}
} // namespace

BENCHMARK (InputTransformerFullScale);
BENCHMARK (InputTransformerQuiet);
