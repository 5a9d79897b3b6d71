#include "circuit/OpampStage.h"
#include "circuit/SharedTables.h"
#include "circuit/VcaShaper.h"
#include "circuit/VcaTables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

using namespace kovpccn;

namespace
{
// One-time builds, one core, each on its own and all three together (what the
// first preparation paid when it built them one after another).
void BM_BuildOpampTable16V (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (opampTable16V());
}
BENCHMARK (BM_BuildOpampTable16V)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_BuildOpampTable19V (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (opampTable19V());
}
BENCHMARK (BM_BuildOpampTable19V)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_BuildVcaTables (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (initVcaTables());
}
BENCHMARK (BM_BuildVcaTables)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_BuildAllTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (opampTable16V());
        benchmark::DoNotOptimize (opampTable19V());
        benchmark::DoNotOptimize (initVcaTables());
    }
}
BENCHMARK (BM_BuildAllTables)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

// The same three tables as the first preparation builds them: side by side,
// one thread each. Wall time is what blocks the host.
void BM_BuildAllTablesSideBySide (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (buildSharedTables());
}
BENCHMARK (BM_BuildAllTablesSideBySide)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// Every part of the side-by-side build timed on its own, one after another,
// in this thread's processor time: the longest part is the side-by-side wall
// time on a machine with a free core for each part, however busy this one is.
void BM_SideBySideLongestPart (benchmark::State& state)
{
    double longest = 0.0, all = 0.0;
    for (auto _ : state)
    {
        longest = all = 0.0;
        const auto timed = [&longest, &all] (auto job)
        {
            const double start = threadCpuSeconds();
            job();
            const double seconds = threadCpuSeconds() - start;
            longest = std::max (longest, seconds);
            all += seconds;
        };
        for (const double supply : { 16.0, 19.0 })
        {
            const OpampTable table = newOpampTable (supply);
            for (int p = 0; p < numOpampSweepParts; ++p)
            {
                OpampSweepPart part;
                timed ([&]
                       { sweepOpampPart (table, supply, p, part); });
            }
        }
        VcaTables vca = newVcaTables();
        for (int p = 0; p < numVcaParts; ++p)
            timed ([&]
                   { buildVcaPart (vca, p); });
    }
    state.counters["longest_part_ms"] = longest * 1e3;
    state.counters["all_parts_ms"] = all * 1e3;
}
BENCHMARK (BM_SideBySideLongestPart)->Unit (benchmark::kMillisecond)->Iterations (1);

// A programme-like signal: a loud sine with an overtone, reaching into the
// op-amp's clipping and across the VCA's whole table.
std::vector<float> testSignal (float peak)
{
    std::vector<float> x (4096);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = peak * (0.8f * std::sin (0.031f * float (i)) + 0.2f * std::sin (0.173f * float (i)));
    return x;
}

void BM_OpampStageProcess (benchmark::State& state)
{
    OpampStage stage;
    stage.prepare (48000.0, true, 19.0);
    const auto x = testSignal (float (state.range (0)));
    for (auto _ : state)
        for (float s : x)
            benchmark::DoNotOptimize (stage.process (s));
    state.SetItemsProcessed (int64_t (state.iterations()) * int64_t (x.size()));
}
BENCHMARK (BM_OpampStageProcess)->Arg (1)->Arg (6);

void BM_VcaShaperProcess (benchmark::State& state)
{
    VcaShaper shaper;
    shaper.tables = &sharedVcaTables();
    const auto x = testSignal (2.0f);
    std::vector<float> gr (x.size());
    for (size_t i = 0; i < gr.size(); ++i)
        gr[i] = -12.0f - 12.0f * std::sin (0.002f * float (i));
    for (auto _ : state)
        for (size_t i = 0; i < x.size(); ++i)
            benchmark::DoNotOptimize (shaper.process (x[i], gr[i]));
    state.SetItemsProcessed (int64_t (state.iterations()) * int64_t (x.size()));
}
BENCHMARK (BM_VcaShaperProcess);
} // namespace
