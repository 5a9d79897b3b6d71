// The stages that the stereo strip runs in lanes, each measured both ways on
// the same stereo material: two scalar stages, left then right at every sample
// (how the strip ran them before), and the lane stage. Every benchmark
// reports "per_ch_sample": the time per sample of one channel.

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

void designBands (VedudodEq& eq)
{
    eq.prepare (96000.0 / 2.0);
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
    const StereoBlock in (0.3f);
    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
        {
            benchmark::DoNotOptimize (l.process (in.left[(size_t) i]));
            benchmark::DoNotOptimize (r.process (in.right[(size_t) i]));
        }
    reportPerChannelSample (state);
}
BENCHMARK (BM_StereoEqScalar);

void BM_StereoEqLanes (benchmark::State& state)
{
    VedudodEq l, r;
    designBands (l);
    designBands (r);
    VedudodEqPair pair;
    pair.load (l, r);
    const StereoBlock in (0.3f);
    F2 run[VedudodEqPair::maxBlock];
    for (auto _ : state)
        for (int start = 0; start < blockSize; start += VedudodEqPair::maxBlock)
        {
            for (int i = 0; i < VedudodEqPair::maxBlock; ++i)
                run[i] = F2::of (in.left[(size_t) (start + i)], in.right[(size_t) (start + i)]);
            pair.process (run, VedudodEqPair::maxBlock);
            benchmark::DoNotOptimize (run);
        }
    reportPerChannelSample (state);
}
BENCHMARK (BM_StereoEqLanes);

void BM_StereoOpampStageScalar (benchmark::State& state)
{
    kovpccn::OpampStage l, r;
    l.prepare (48000.0, true, 16.0);
    r.prepare (48000.0, true, 16.0);
    const StereoBlock in (float (state.range (0)));
    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
        {
            benchmark::DoNotOptimize (l.process (in.left[(size_t) i]));
            benchmark::DoNotOptimize (r.process (in.right[(size_t) i]));
        }
    reportPerChannelSample (state);
}
BENCHMARK (BM_StereoOpampStageScalar)->Arg (1)->Arg (6);

void BM_StereoOpampStageLanes (benchmark::State& state)
{
    kovpccn::OpampStage l, r;
    l.prepare (48000.0, true, 16.0);
    r.prepare (48000.0, true, 16.0);
    kovpccn::OpampStagePair pair;
    pair.load (l, r);
    const StereoBlock in (float (state.range (0)));
    std::vector<F2> run ((size_t) blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            run[(size_t) i] = F2::of (in.left[(size_t) i], in.right[(size_t) i]);
        pair.process (run.data(), blockSize);
        benchmark::DoNotOptimize (run.data());
    }
    reportPerChannelSample (state);
}
BENCHMARK (BM_StereoOpampStageLanes)->Arg (1)->Arg (6);

void BM_StereoCutFiltersScalar (benchmark::State& state)
{
    CutFilters l, r;
    for (auto* f : { &l, &r })
    {
        f->prepare (48000.0);
        f->setParameters (80.0f, true, 15000.0f, true);
    }
    const StereoBlock in (0.3f);
    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
        {
            benchmark::DoNotOptimize (l.process (in.left[(size_t) i]));
            benchmark::DoNotOptimize (r.process (in.right[(size_t) i]));
        }
    reportPerChannelSample (state);
}
BENCHMARK (BM_StereoCutFiltersScalar);

void BM_StereoCutFiltersLanes (benchmark::State& state)
{
    CutFilters l, r;
    for (auto* f : { &l, &r })
    {
        f->prepare (48000.0);
        f->setParameters (80.0f, true, 15000.0f, true);
    }
    BiquadPair hpf, lpf;
    hpf.load (l.hpf, r.hpf);
    lpf.load (l.lpf, r.lpf);
    const StereoBlock in (0.3f);
    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = toDouble (F2::of (in.left[(size_t) i], in.right[(size_t) i]));
            benchmark::DoNotOptimize (toFloat (lpf.process (toDouble (toFloat (hpf.process (x))))));
        }
    reportPerChannelSample (state);
}
BENCHMARK (BM_StereoCutFiltersLanes);
} // namespace
