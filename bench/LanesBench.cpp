// The stages that the stereo strip runs in lanes, each measured both ways on
// the same stereo material: two scalar stages, left then right at every sample
// (how the strip ran them before), and the lane stage on runs of 64 samples
// (how the stereo strip runs it). Every benchmark reports "per_ch_sample":
// the time per sample of one channel.

#include "circuit/OpampStagePair.h"
#include "strip/BiquadPair.h"
#include "strip/CutFilters.h"
#include "strip/VedudodEqPair.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using lanes::F2;

constexpr int blockSize = 512;
constexpr int run = 64;

struct StereoBlock
{
    std::vector<float> left, right;

    explicit StereoBlock (float peak)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left.push_back (peak * (0.8f * std::sin (0.031f * float (i)) + 0.2f * std::sin (0.173f * float (i))));
            right.push_back (peak * (0.8f * std::sin (0.029f * float (i)) + 0.2f * std::sin (0.181f * float (i))));
        }
    }
};

void reportPerChannelSample (benchmark::State& state)
{
    state.counters["per_ch_sample"] = benchmark::Counter (2.0 * blockSize,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Left then right at every sample; process (x) of each stage.
template <typename Stage>
void runScalar (benchmark::State& state, Stage& left, Stage& right, float peak)
{
    const StereoBlock in (peak);
    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
        {
            benchmark::DoNotOptimize (left.process (in.left[(size_t) i]));
            benchmark::DoNotOptimize (right.process (in.right[(size_t) i]));
        }
    reportPerChannelSample (state);
}

// Both channels in lanes, run by run; process (run, n) works in place.
template <typename Process>
void runLanes (benchmark::State& state, float peak, Process&& process)
{
    const StereoBlock in (peak);
    F2 samples[run];
    for (auto _ : state)
        for (int start = 0; start < blockSize; start += run)
        {
            for (int i = 0; i < run; ++i)
                samples[i] = F2::of (in.left[(size_t) (start + i)], in.right[(size_t) (start + i)]);
            process (samples, run);
            benchmark::DoNotOptimize (samples);
        }
    reportPerChannelSample (state);
}

void designBands (VedudodEq& eq)
{
    eq.prepare (48000.0);
    eq.bands[0] = { EqBandType::LowShelf, 100, 6, 0.71f };
    eq.bands[1] = { EqBandType::Bell, 580, 6, 1 };
    eq.bands[2] = { EqBandType::Bell, 3600, 6, 1 };
    eq.bands[3] = { EqBandType::HighShelf, 7000, 6, 0.71f };
    eq.updateAllBands();
}

void BM_StereoEqScalar (benchmark::State& state)
{
    VedudodEq l, r;
    designBands (l);
    designBands (r);
    runScalar (state, l, r, 0.3f);
}
BENCHMARK (BM_StereoEqScalar);

void BM_StereoEqLanes (benchmark::State& state)
{
    VedudodEq l, r;
    designBands (l);
    designBands (r);
    VedudodEqPair pair;
    pair.load (l, r);
    runLanes (state, 0.3f, [&pair] (F2* x, int n)
              { pair.process (x, n); });
}
BENCHMARK (BM_StereoEqLanes);

// Arguments: peak level (1: inside the table, 6: into the rails).
void BM_StereoOpampStageScalar (benchmark::State& state)
{
    kovpccn::OpampStage l, r;
    l.prepare (48000.0, true, 16.0);
    r.prepare (48000.0, true, 16.0);
    runScalar (state, l, r, float (state.range (0)));
}
BENCHMARK (BM_StereoOpampStageScalar)->Arg (1)->Arg (6);

void BM_StereoOpampStageLanes (benchmark::State& state)
{
    kovpccn::OpampStage l, r;
    l.prepare (48000.0, true, 16.0);
    r.prepare (48000.0, true, 16.0);
    kovpccn::OpampStagePair pair;
    pair.load (l, r);
    runLanes (state, float (state.range (0)), [&pair] (F2* x, int n)
              { pair.process (x, n); });
}
BENCHMARK (BM_StereoOpampStageLanes)->Arg (1)->Arg (6);

void prepareCutFilters (CutFilters& f)
{
    f.prepare (48000.0);
    f.setParameters (80.0f, true, 15000.0f, true);
}

void BM_StereoCutFiltersScalar (benchmark::State& state)
{
    CutFilters l, r;
    prepareCutFilters (l);
    prepareCutFilters (r);
    runScalar (state, l, r, 0.3f);
}
BENCHMARK (BM_StereoCutFiltersScalar);

void BM_StereoCutFiltersLanes (benchmark::State& state)
{
    CutFilters l, r;
    prepareCutFilters (l);
    prepareCutFilters (r);
    BiquadPair hpf, lpf;
    hpf.load (l.hpf, r.hpf);
    lpf.load (l.lpf, r.lpf);
    runLanes (state, 0.3f, [&hpf, &lpf] (F2* x, int n)
              {
                  for (int i = 0; i < n; ++i)
                      x[i] = toFloat (lpf.process (toDouble (toFloat (hpf.process (toDouble (x[i])))))); });
}
BENCHMARK (BM_StereoCutFiltersLanes);
} // namespace
