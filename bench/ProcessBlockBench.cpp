// Cost of the plug-in's block processing per channel-sample at 48 kHz, stereo,
// at the defaults and with every section engaged, at blocks of 16 to 512 (the
// argument): a block's fixed cost shows as the small blocks' excess per
// sample over blocks of 512. Also a reference loop that does only the
// arithmetic the engaged strip needs per channel-sample, and the memory of one
// instance and of the shared tables.
//
// Every benchmark reports "per_ch_sample": the time of one block divided by
// the channel-samples it holds.

#include "ProcessorHarness.h"

#include "circuit/OpampStage.h"
#include "circuit/TransferTable.h"
#include "circuit/VcaTables.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <malloc.h>
#include <memory>

namespace
{
using namespace ztbench;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void reportPerChannelSample (benchmark::State& state, int channels = 2, int samples = blockSize)
{
    state.counters["per_ch_sample"] = benchmark::Counter (channels * samples,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Four seconds of stereo material, fed block after block in a cycle.
class Feed
{
public:
    Feed()
        : material (programme (2, 4 * (int) rate, rate))
    {
    }

    void next (juce::AudioBuffer<float>& block)
    {
        const int n = block.getNumSamples();
        if (position + n > (int) material[0].size())
            position = 0;
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.copyFrom (c, 0, material[(size_t) c].data() + position, n);
        position += n;
    }

private:
    std::vector<std::vector<float>> material;
    int position = 0;
};

void runProcessBlock (benchmark::State& state, const std::vector<std::pair<const char*, float>>& settings, int channels = 2)
{
    const int samples = state.range (0);
    auto processor = std::make_unique<ZTStripProcessor>();
    setBuses (*processor, channels, false);
    setParameters (*processor, settings);
    processor->prepareToPlay (rate, samples);

    Feed feed;
    juce::AudioBuffer<float> block (channels, samples);
    juce::MidiBuffer midi;

    // One second first, so followers, smoothers and the gate have settled.
    for (int i = 0; i < (int) rate / samples; ++i)
    {
        feed.next (block);
        processor->processBlock (block, midi);
    }

    for (auto _ : state)
    {
        feed.next (block);
        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportPerChannelSample (state, channels, samples);
}

// Block sizes from what users pick for tracking to a mixing size.
void blockSizes (benchmark::internal::Benchmark* b)
{
    for (const int samples : { 16, 32, 64, 128, 512 })
        b->Arg (samples);
}

void BM_ProcessBlockDefaults (benchmark::State& state)
{
    runProcessBlock (state, {});
}
BENCHMARK (BM_ProcessBlockDefaults)->Apply (blockSizes);

void BM_ProcessBlockEverythingEngaged (benchmark::State& state)
{
    runProcessBlock (state, everythingEngaged());
}
BENCHMARK (BM_ProcessBlockEverythingEngaged)->Apply (blockSizes);

// One channel: the strip on its own, without the side-by-side stereo path.
void BM_ProcessBlockMonoEverythingEngaged (benchmark::State& state)
{
    runProcessBlock (state, everythingEngaged(), 1);
}
BENCHMARK (BM_ProcessBlockMonoEverythingEngaged)->Arg (blockSize);

// ---------------------------------------------------------------------------
// Reference: the bare arithmetic of one engaged channel-sample, with nothing
// of the strip's structure around it.
//
// Biquad steps: cut filters 2; equaliser at twice the rate, per host sample
// 2 x (5 interpolator + 4 band) + 2 x 5 decimator sections = 28; 30 in all.
// Sines: 5 in the supply model (3 hum, 2 rail ripple) and 4 in the output
// colouring. One tanh (transformer), four double exps (follower
// coefficients), one log10f (key level), two powf (dynamics gain, automatic
// make-up).
// Table look-ups: an op-amp stage looks up at most twice per sample (the
// antiderivative at the new and the previous argument), the VCA shaper at
// most four times (the same two arguments in the two bracketing tables).
// The engaged strip runs 11 op-amp stages per channel-sample (microphone
// amplifier, equaliser amplifier, output amplifier, 4 band amplifiers twice
// at the doubled rate) and one VCA shaper: 11 x 2 + 4 = 26 look-ups.
constexpr int referenceBiquads = 30;
constexpr int referenceSines = 9;
constexpr int referenceExps = 4;
constexpr int referenceStages = 11;
constexpr int referenceLookups = 2 * referenceStages + 4;

struct PlainBiquad
{
    double b0, b1, b2, a1, a2, s1 = 0.0, s2 = 0.0;

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

struct ReferenceTable
{
    double range;
    double step;
    std::vector<double> integral;
};

struct ReferenceChannel
{
    std::array<PlainBiquad, referenceBiquads> biquads;
    std::array<float, referenceSines> phases {};
    std::array<double, referenceStages + 1> previous {};

    ReferenceChannel()
    {
        // A gentle peaking section (stable, unity-ish gain) so values stay realistic.
        for (auto& b : biquads)
            b = PlainBiquad { 1.0005, -1.9, 0.9005, -1.9, 0.901 };
    }
};

struct Reference
{
    Reference()
    {
        // Six distinct tables with the footprint and shape of the real ones.
        for (int t = 0; t < 6; ++t)
        {
            const double range = t < 4 ? 24.0 : 8.0;
            ReferenceTable table { range, kovpccn::tableStep (range), std::vector<double> (kovpccn::kTableSize) };
            for (int i = 0; i < kovpccn::kTableSize; ++i)
            {
                const double v = i * table.step - range;
                table.integral[(size_t) i] = 0.01 * v * v * (1.0 + 0.1 * t) - 0.001 * v * v * v;
            }
            tables.push_back (std::move (table));
        }
    }

    // Chained, every biquad and stage takes the previous one's output, as in
    // the strip; unchained, each takes the input sample, so the work is bound
    // by throughput only (a floor no serial signal chain can reach).
    template <bool chained>
    float process (ReferenceChannel& ch, float x)
    {
        double y = x;
        double sum = 0.0;
        for (auto& b : ch.biquads)
        {
            if constexpr (chained)
                y = b.process (y);
            else
                sum += b.process (x);
        }
        if constexpr (! chained)
            y += sum * 1e-9;

        float sines = 0.0f;
        for (size_t k = 0; k < referenceSines; ++k)
        {
            ch.phases[k] += 0.013f * (float) (k + 1);
            if (ch.phases[k] > 31.4f)
                ch.phases[k] -= 31.4f;
            sines += std::sin (ch.phases[k]);
        }

        const float shaped = std::tanh (x * 3.0f);

        double coefficients = 0.0;
        for (int k = 0; k < referenceExps; ++k)
            coefficients += std::exp (-1.0 / ((1.0 + k + std::abs (y)) * rate * 0.001));

        const float levelDb = 20.0f * std::log10 (std::max (1.0e-7f, std::fabs (x)));
        const float gains = std::pow (10.0f, levelDb / 20.0f) + std::pow (10.0f, (levelDb - 3.0f) / 20.0f);

        // A chain of stages as in the strip: each one's output feeds the next.
        double v = y;
        for (size_t s = 0; s < referenceStages; ++s)
        {
            const auto& t = tables[s % 4];
            const double u = std::clamp ((chained ? v : y + 0.01 * (double) s) * 3.472, -t.range, t.range);
            const double a = kovpccn::tableLookup (t.range, t.step, t.integral, u);
            const double b = kovpccn::tableLookup (t.range, t.step, t.integral, ch.previous[s]);
            ch.previous[s] = u;
            const double out = (u + (a - b) * 0.01) * 0.28801843317972353;
            v = chained ? out : v + out * 1e-3;
        }
        {
            const double e = std::clamp (v, -8.0, 8.0);
            const double p = ch.previous[referenceStages];
            const auto& t0 = tables[4];
            const auto& t1 = tables[5];
            const double a0 = kovpccn::tableLookup (t0.range, t0.step, t0.integral, e);
            const double a1 = kovpccn::tableLookup (t1.range, t1.step, t1.integral, e);
            const double b0 = kovpccn::tableLookup (t0.range, t0.step, t0.integral, p);
            const double b1 = kovpccn::tableLookup (t1.range, t1.step, t1.integral, p);
            ch.previous[referenceStages] = e;
            v += ((a0 - b0) + ((a1 - b1) - (a0 - b0)) * 0.3) * 0.01;
        }

        return (float) v + 1e-9f * (sines + shaped + gains) + 1e-9f * (float) coefficients;
    }

    std::vector<ReferenceTable> tables;
};

template <bool chained>
void BM_ReferenceArithmetic (benchmark::State& state)
{
    static_assert (referenceLookups == 26);
    Reference reference;
    std::array<ReferenceChannel, 2> channels;
    Feed feed;
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        feed.next (block);
        float* left = block.getWritePointer (0);
        float* right = block.getWritePointer (1);
        for (int i = 0; i < blockSize; ++i)
        {
            left[i] = reference.process<chained> (channels[0], left[i]);
            right[i] = reference.process<chained> (channels[1], right[i]);
        }
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
        benchmark::ClobberMemory();
    }
    reportPerChannelSample (state);
    state.counters["lookups_per_ch_sample"] = referenceLookups;
}
BENCHMARK_TEMPLATE (BM_ReferenceArithmetic, true)->Name ("BM_ReferenceArithmetic");
BENCHMARK_TEMPLATE (BM_ReferenceArithmetic, false)->Name ("BM_ReferenceArithmeticUnchained");

// ---------------------------------------------------------------------------
// Memory. The instance's own state is its object plus the heap it allocates
// while being built, given its buses and prepared (parameters, value tree,
// buffers); the shared tables are counted from their vectors. A first
// instance is built and dropped beforehand so that the tables and the
// framework's one-time singletons are not charged to the measured one.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

template <typename Vector>
size_t vectorBytes (const Vector& v)
{
    return v.capacity() * sizeof (typename Vector::value_type);
}

void BM_InstanceMemory (benchmark::State& state)
{
    {
        ZTStripProcessor warmUp;
        setBuses (warmUp, 2, false);
        warmUp.prepareToPlay (rate, blockSize);
    }

    size_t heap = 0;
    for (auto _ : state)
    {
        const size_t before = heapInUse();
        auto processor = std::make_unique<ZTStripProcessor>();
        setBuses (*processor, 2, false);
        processor->prepareToPlay (rate, blockSize);
        heap = heapInUse() - before - sizeof (ZTStripProcessor);

        const auto& strip = processor->strips[0];
        const auto* t16 = strip.lineAmp.table;
        const auto* t19 = strip.micAmp.table;
        const auto& vca = kovpccn::sharedVcaTables();
        size_t vcaBytes = 0;
        for (int k = 0; k < kovpccn::VcaTables::numLevels; ++k)
            vcaBytes += vectorBytes (vca.residual[(size_t) k]) + vectorBytes (vca.integral[(size_t) k]);

        state.counters["processor_object_bytes"] = (double) sizeof (ZTStripProcessor);
        state.counters["strip_object_bytes"] = (double) sizeof (VedudodStrip);
        state.counters["instance_heap_bytes"] = (double) heap;
        state.counters["opamp16V_table_bytes"] = (double) (vectorBytes (t16->residual) + vectorBytes (t16->integral));
        state.counters["opamp19V_table_bytes"] = (double) (vectorBytes (t19->residual) + vectorBytes (t19->integral));
        state.counters["vca_table_bytes"] = (double) vcaBytes;
    }
}
BENCHMARK (BM_InstanceMemory)->Iterations (1)->Repetitions (1);
} // namespace

int main (int argc, char** argv)
{
    HostEnvironment host;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
