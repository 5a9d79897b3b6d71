// Per-sample cost of the equaliser and the cut filters. Each iteration
// processes one block of 512 host-rate samples of noise; the items-per-second
// counter gives samples per second (its inverse is the cost per sample).

#include "strip/CutFilters.h"
#include "strip/VedudodEq.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<float> noiseBlock()
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> v (blockSize);
    for (auto& x : v)
        x = noise (rng);
    return v;
}

void setAllBandsActive (VedudodEq& eq)
{
    eq.bands[0] = { EqBandType::LowShelf, 100, 6, 0.71f };
    eq.bands[1] = { EqBandType::Bell, 580, -4, 2 };
    eq.bands[2] = { EqBandType::Bell, 3600, 5, 1 };
    eq.bands[3] = { EqBandType::HighShelf, 7000, -3, 0.71f };
    eq.updateAllBands();
}

void BM_VedudodEqProcess (benchmark::State& state)
{
    VedudodEq eq;
    eq.prepare (48000);
    setAllBandsActive (eq);
    const auto in = noiseBlock();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : in)
            acc += eq.process (x);
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_VedudodEqProcess);

// The same sample path without the band amplifiers: the share of the cost
// that is the eighteen biquad sections per host sample.
void BM_VedudodEqFiltersOnly (benchmark::State& state)
{
    VedudodEq eq;
    eq.prepare (48000);
    setAllBandsActive (eq);
    const auto in = noiseBlock();
    auto bands = [&eq] (double x)
    {
        for (auto& f : eq.bandFilters)
            x = static_cast<float> (f.process (x));
        return static_cast<float> (x);
    };
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : in)
        {
            const float e1 = bands (static_cast<float> (eq.upsampler.process (2.0 * x)));
            const float e2 = bands (static_cast<float> (eq.upsampler.process (0.0)));
            acc += static_cast<float> (eq.downsampler.process (e1));
            eq.downsampler.process (e2);
        }
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_VedudodEqFiltersOnly);

// Once per block the strip redesigns all four bands.
void BM_VedudodEqUpdateAllBands (benchmark::State& state)
{
    VedudodEq eq;
    eq.prepare (48000);
    setAllBandsActive (eq);
    for (auto _ : state)
    {
        eq.updateAllBands();
        benchmark::DoNotOptimize (eq.bandFilters[3].b0);
    }
}
BENCHMARK (BM_VedudodEqUpdateAllBands);

void BM_CutFiltersProcess (benchmark::State& state)
{
    CutFilters f;
    f.prepare (48000);
    f.setParameters (100, true, 12000, true);
    const auto in = noiseBlock();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : in)
            acc += f.process (x);
        benchmark::DoNotOptimize (acc);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_CutFiltersProcess);

void BM_CutFiltersSetParameters (benchmark::State& state)
{
    CutFilters f;
    f.prepare (48000);
    for (auto _ : state)
    {
        f.setParameters (100, true, 12000, true);
        benchmark::DoNotOptimize (f.lpf.b0);
    }
}
BENCHMARK (BM_CutFiltersSetParameters);
} // namespace
