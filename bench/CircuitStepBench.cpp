// Cost of one simulator time step on the two characterised circuits, while
// their input moves as slowly as during the table sweeps, plus the whole
// sweep schedule of each build timed end to end.
#include "circuit/OpampTable.h"
#include "circuit/PccnVca.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// Appended to a netlist, it is stamped once per Newton iteration and adds
// nothing to the equations, so it counts iterations without changing results.
class IterationCounter : public pccn::Component
{
public:
    IterationCounter()
        : Component ("count", 0, 0)
    {
    }
    bool isNonlinear() const override { return true; }
    void stamp (pccn::StampContext&, double) override {}
    void stampNonlinear (pccn::StampContext&) override { ++count; }
    long long count = 0;
};

struct Rig
{
    pccn::Circuit circuit;
    IterationCounter* counter = nullptr;
    std::size_t input = 0;
    int output = 0;
};

std::unique_ptr<Rig> makeRig (bool opamp)
{
    auto rig = std::make_unique<Rig>();
    if (opamp)
        kovpccn::addOpampFollower (rig->circuit, 16.0);
    else
        kovpccn::addVcaPair (rig->circuit);
    auto counter = std::make_unique<IterationCounter>();
    rig->counter = counter.get();
    rig->circuit.addComponent (std::move (counter));
    rig->circuit.prepare (48000.0);
    rig->circuit.solveOperatingPoint();
    rig->input = static_cast<std::size_t> (rig->circuit.componentIndex ("Vsig"));
    rig->output = rig->circuit.nodeIndex (opamp ? "out" : "c1");
    return rig;
}

// Triangle between -peak and +peak, rising from 0, moving peak per quarterSteps.
double triangle (long long i, double peak, long long quarterSteps)
{
    const long long period = 4 * quarterSteps;
    const double phase = static_cast<double> (i % period) / static_cast<double> (quarterSteps);
    if (phase < 1.0)
        return peak * phase;
    if (phase < 3.0)
        return peak * (2.0 - phase);
    return peak * (phase - 4.0);
}

void runStepBenchmark (benchmark::State& state, bool opamp, double peak, long long quarterSteps)
{
    auto rig = makeRig (opamp);
    rig->counter->count = 0;
    long long i = 0;
    double sink = 0.0;
    for (auto _ : state)
    {
        rig->circuit.inputs[rig->input] = triangle (i++, peak, quarterSteps);
        rig->circuit.step();
        sink += rig->circuit.nodeVoltage (rig->output);
    }
    benchmark::DoNotOptimize (sink);
    state.counters["newton_per_step"] = benchmark::Counter (static_cast<double> (rig->counter->count), benchmark::Counter::kAvgIterations);
}

// Op-amp input: 24 V per 60000 steps. VCA input: stage input 8 per 30000
// steps times the stage's 0.0009 V per unit, at drive 1.
void BM_OpampStep (benchmark::State& state)
{
    runStepBenchmark (state, true, 24.0, 60000);
}
void BM_VcaStep (benchmark::State& state)
{
    runStepBenchmark (state, false, 8.0 * 0.0009, 30000);
}

void sweep (Rig& rig, double from, double to, int count, double scale)
{
    for (int i = 0; i < count; ++i)
    {
        rig.circuit.inputs[rig.input] = ((to - from) * i / count + from) * scale;
        rig.circuit.step();
        benchmark::DoNotOptimize (rig.circuit.nodeVoltage (rig.output));
    }
}

// One op-amp table's simulation: prepare, operating point, 5000 settling
// steps and the four ramps over +-24 V (365,000 steps).
void BM_OpampTableSimulation (benchmark::State& state)
{
    long long steps = 0, iterations = 0;
    for (auto _ : state)
    {
        auto rig = makeRig (true);
        sweep (*rig, 0.0, 0.0, 5000, 1.0);
        sweep (*rig, 0.0, 24.0, 60000, 1.0);
        sweep (*rig, 24.0, -24.0, 120000, 1.0);
        sweep (*rig, -24.0, 24.0, 120000, 1.0);
        sweep (*rig, 24.0, 0.0, 60000, 1.0);
        steps += 365000;
        iterations += rig->counter->count;
    }
    state.counters["ns_per_step"] = benchmark::Counter (static_cast<double> (steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["newton_per_step"] = static_cast<double> (iterations) / static_cast<double> (steps);
}

// The VCA tables' simulation: 3840 settling steps, then for each of the six
// drives 4000 settling steps and the four ramps over +-8 (1,107,840 steps).
void BM_VcaTableSimulation (benchmark::State& state)
{
    long long steps = 0, iterations = 0;
    for (auto _ : state)
    {
        auto rig = makeRig (false);
        sweep (*rig, 0.0, 0.0, 3840, 0.0);
        for (double drive : { 1.0, 1.3, 1.6, 1.9, 2.2, 2.44 })
        {
            const double scale = 0.0009 * drive;
            sweep (*rig, 0.0, 0.0, 4000, scale);
            sweep (*rig, 0.0, 8.0, 30000, scale);
            sweep (*rig, 8.0, -8.0, 60000, scale);
            sweep (*rig, -8.0, 8.0, 60000, scale);
            sweep (*rig, 8.0, 0.0, 30000, scale);
        }
        steps += 1107840;
        iterations += rig->counter->count;
    }
    state.counters["ns_per_step"] = benchmark::Counter (static_cast<double> (steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["newton_per_step"] = static_cast<double> (iterations) / static_cast<double> (steps);
}
} // namespace

BENCHMARK (BM_OpampStep);
BENCHMARK (BM_VcaStep);
BENCHMARK (BM_OpampTableSimulation)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_VcaTableSimulation)->Unit (benchmark::kMillisecond)->Iterations (3);
