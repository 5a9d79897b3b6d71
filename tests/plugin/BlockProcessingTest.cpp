/*
 * Tests how ZTStripProcessor turns parameters and audio blocks into output and published meter
 * values. The checks cover switch and choice decoding, the meter and peak conversions, compressor
 * and gate reduction, stereo linking, sidechain keying, the floating-point mode, allocation-free
 * processing and bounded output under random automation. The Processor helper sets the bus layout
 * and prepares the processor at 48 kHz for 512-sample blocks, and each test must use it in that
 * order. Tests then call processBlock on shared buffers in place and read the processor's public
 * atomics and strips.
 */
#include "plugin/ParameterLayout.h"
#include "plugin/ReadVedudodParams.h"
#include "plugin/ZTStripProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace
{
// Used by both prepareToPlay and fillSine, so sine frequencies given in the tests are in Hz at
// this rate.
constexpr double rate = 48000.0;

// Wraps one processor with a chosen layout; tests reach its internals through the public member p.
struct Processor
{
    // The main set is used for both the input and the output bus; EXPECT_TRUE only records a
    // refused layout, so the test goes on with whatever layout the processor kept.
    explicit Processor (const juce::AudioChannelSet& main = juce::AudioChannelSet::stereo(), bool sidechain = false)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        // The second input bus is always added, so the bus count stays the same; it is a mono key
        // input when sidechain is requested and disabled otherwise.
        layout.inputBuses.add (sidechain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (main);
        EXPECT_TRUE (p.setBusesLayout (layout));
        // Prepared for at most 512 samples per block, which is why process() never hands over more
        // than 512 at once.
        p.prepareToPlay (rate, 512);
    }

    // The value is in the parameter's own units; convertTo0to1 maps it into the normalized range
    // the host notification takes, so set ("compThr", -10) puts the threshold at -10 in its own
    // units.
    void set (const char* id, float value)
    {
        auto* parameter = p.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Runs whole seconds of the given signals in blocks of 512.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        // The last block may be short: 24000 samples run as 46 blocks of 512 (23552 samples) and
        // one of 448.
        for (int start = 0; start < buffer.getNumSamples(); start += 512)
        {
            const int n = std::min (512, buffer.getNumSamples() - start);
            // The block points into the buffer's own channel memory at offset start, so processing
            // is in place and the buffer ends up holding the output.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            p.processBlock (block, midi);
        }
    }

    ZTStripProcessor p;
};

// Phase is 0 at sample 0; the constant is two pi, so sample i is sin (2 pi f i / rate).
void fillSine (juce::AudioBuffer<float>& buffer, int channel, double freq, float amplitude)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i, amplitude * (float) std::sin (6.283185307179586 * freq * i / rate));
}

// The peak of the last quarter, once followers and smoothers have settled.
float tailPeak (const juce::AudioBuffer<float>& buffer, int channel)
{
    // For a 48000-sample buffer this starts at 36000 and measures the last 12000 samples.
    const int start = buffer.getNumSamples() * 3 / 4;
    return buffer.getMagnitude (channel, start, buffer.getNumSamples() - start);
}
} // namespace

// readVedudodParams asks the callback for the raw value of each ID; here every ID gets the same
// value, so a raw value of exactly 0.5 must read as off for switches, while lineSelected reads the
// opposite way.
TEST (BlockProcessing, SwitchesAreOnOnlyAboveOneHalf)
{
    const auto half = readVedudodParams ([] (const char*)
                                         { return 0.5f; });
    EXPECT_FALSE (half.phase);
    EXPECT_TRUE (half.lineSelected);
    EXPECT_FALSE (half.compOn);
    EXPECT_EQ (half.gateMode, 0);

    // The smallest float above 0.5 flips every switch, so the test requires a strict greater-than
    // comparison.
    const auto above = readVedudodParams ([] (const char*)
                                          { return std::nextafter (0.5f, 1.0f); });
    EXPECT_TRUE (above.phase);
    EXPECT_FALSE (above.lineSelected);
    EXPECT_TRUE (above.compOn);

    // 1.9 must become 1 for both choice parameters, never rounding up to 2.
    const auto choices = readVedudodParams ([] (const char*)
                                            { return 1.9f; });
    EXPECT_EQ (choices.gateMode, 1); // truncated toward zero
    EXPECT_EQ (choices.linkMode, 1);
}

TEST (BlockProcessing, MeterValuesRiseWithTheReduction)
{
    // Zero and positive dB both give 0, so only reduction moves the meter; the expected values
    // equal 1 minus the linear gain, for example -6 dB is a gain of 0.50119, giving 0.49881.
    const std::pair<float, float> cases[] { { 0.0f, 0.0f }, { 3.0f, 0.0f }, { -6.0f, 0.49881f }, { -120.0f, 0.999999f } };
    for (auto [db, value] : cases)
        EXPECT_NEAR (gainReductionToMeterValue (db), value, 1e-5f) << db;
}

TEST (BlockProcessing, EmptyBlocksChangeNothingAndPublishNothing)
{
    Processor proc;
    // A value no real block would publish here, so any write by the empty blocks shows.
    proc.p.outputPeakDb = 1.0f;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    // One buffer has channels but no samples, the other samples but no channels; neither may
    // publish a peak.
    proc.p.processBlock (noSamples, midi);
    proc.p.processBlock (noChannels, midi);
    EXPECT_FLOAT_EQ (proc.p.outputPeakDb, 1.0f);
}

TEST (BlockProcessing, PeakLevelHasAFloorAtOneMillionth)
{
    // 20 log10 (0.5) = -6.0206.
    EXPECT_NEAR (peakToDb (0.5f), -6.0206f, 1e-4f);
    EXPECT_FLOAT_EQ (peakToDb (1e-6f), -100.0f);
    EXPECT_FLOAT_EQ (peakToDb (0.0f), -100.0f);
    // 20 log10 (1e-6) is -120, so a value just above 1e-6 reads about -120, while 1e-6 itself and
    // 0 both read -100.
    EXPECT_NEAR (peakToDb (std::nextafter (1e-6f, 1.0f)), -120.0f, 1e-4f);
}

TEST (BlockProcessing, PublishedPeakIsTheBlocksLargestOutputSample)
{
    // Runs one 512-sample block at default settings, left at the given amplitude and right at half
    // of it, and checks that neither dynamics section reports reduction.
    const auto publishedAndActual = [] (float amplitude)
    {
        Processor proc;
        juce::AudioBuffer<float> buffer (2, 512);
        fillSine (buffer, 0, 1000.0, amplitude);
        fillSine (buffer, 1, 1000.0, amplitude * 0.5f);
        juce::MidiBuffer midi;
        proc.p.processBlock (buffer, midi);
        // The larger of the two channels' peaks, which the published value must match.
        const float peak = std::max (buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512));
        EXPECT_FLOAT_EQ (proc.p.compGainReductionDb, 0.0f);
        EXPECT_FLOAT_EQ (proc.p.gateGainReductionDb, 0.0f);
        EXPECT_FLOAT_EQ (proc.p.grCompParameter->get(), 0.0f);
        EXPECT_FLOAT_EQ (proc.p.grGateParameter->get(), 0.0f);
        // Returns the published peak next to the peak recomputed from the output samples.
        return std::make_pair (proc.p.outputPeakDb.load(), peakToDb (peak));
    };

    const auto loud = publishedAndActual (0.5f);
    EXPECT_FLOAT_EQ (loud.first, loud.second);
    // Silence is not below the floor: the output carries noise (about 4e-6) and, in
    // the first block, the amplifiers' rest offsets until the DC blocker removes them.
    const auto quiet = publishedAndActual (0.0f);
    EXPECT_FLOAT_EQ (quiet.first, quiet.second);
    EXPECT_LT (quiet.first, -70.0f);
}

TEST (BlockProcessing, CompressorDrivesThePublishedReductionAndMeter)
{
    // Half a second of a 0.9 sine against a -10 threshold must give more than 6 dB of reduction,
    // and the meter parameter must hold exactly the converted value.
    Processor proc;
    proc.set ("compOn", 1.0f);
    proc.set ("compThr", -10.0f);
    juce::AudioBuffer<float> buffer (2, 24000);
    fillSine (buffer, 0, 200.0, 0.9f);
    fillSine (buffer, 1, 200.0, 0.9f);
    proc.process (buffer);

    const float gr = proc.p.compGainReductionDb;
    EXPECT_LT (gr, -6.0f);
    EXPECT_NEAR (proc.p.grCompParameter->get(), gainReductionToMeterValue (gr), 1e-6f);
    EXPECT_FLOAT_EQ (proc.p.gateGainReductionDb, 0.0f);
}

TEST (BlockProcessing, StereoLinkAppliesTheLouderSidesCompression)
{
    // Returns the right channel's settled peak for the given link mode, with automatic release
    // turned off.
    const auto rightLevel = [] (float linkMode)
    {
        Processor proc;
        proc.set ("compOn", 1.0f);
        proc.set ("compThr", 0.0f); // -20 dBFS
        proc.set ("compAuto", 0.0f);
        proc.set ("linkMode", linkMode);
        juce::AudioBuffer<float> buffer (2, 48000);
        fillSine (buffer, 0, 200.0, 0.9f);  // 19 dB over the threshold
        fillSine (buffer, 1, 200.0, 0.02f); // 14 dB under it
        proc.process (buffer);
        return tailPeak (buffer, 1);
    };

    const float dual = rightLevel (0.0f);
    const float stereo = rightLevel (1.0f);
    // Unlinked, the quiet right side stays within 10% of its 0.02 input.
    EXPECT_NEAR (dual, 0.02f, 0.002f);
    // Linked, it must fall below 30% of the unlinked level, about 10.5 dB less.
    EXPECT_LT (stereo, dual * 0.3f); // about 14 dB of the left side's reduction at 4:1
}

TEST (BlockProcessing, StereoLinkFollowsTheMoreClosedGate)
{
    // gateMode 2 and linkMode 1 are choice indices; the left side is loud and the right side
    // quiet.
    Processor proc;
    proc.set ("gateMode", 2.0f);
    proc.set ("linkMode", 1.0f);
    juce::AudioBuffer<float> buffer (2, 96000); // the gate closes with a 300 ms release
    fillSine (buffer, 0, 200.0, 0.5f);          // well above the gate's -30 dBFS
    fillSine (buffer, 1, 200.0, 0.0005f);       // well below it
    proc.process (buffer);
    EXPECT_LT (tailPeak (buffer, 0), 0.5f * 0.02f); // the open side follows the closed one: 40 dB down
}

TEST (BlockProcessing, MonoBusRunsTheLeftStripInDualMode)
{
    // A mono bus with linking requested: only strip 0 runs, unlinked, strip 1 stays at 0 dB, and
    // the published reduction is strip 0's.
    Processor proc (juce::AudioChannelSet::mono());
    proc.set ("linkMode", 1.0f);
    proc.set ("compOn", 1.0f);
    proc.set ("compThr", -10.0f);
    // 4800 samples run as nine blocks of 512 and one of 192.
    juce::AudioBuffer<float> buffer (1, 4800);
    fillSine (buffer, 0, 200.0, 0.9f);
    proc.process (buffer);
    EXPECT_FALSE (proc.p.strips[0].linked);
    EXPECT_FLOAT_EQ (proc.p.strips[1].dynamics.compGainDb, 0.0f);
    EXPECT_FLOAT_EQ (proc.p.compGainReductionDb, proc.p.strips[0].dynamics.compGainDb);
}

TEST (BlockProcessing, SidechainChannelIsTheKeyOfBothStrips)
{
    // The key channel follows the main channels: index 2 on stereo, index 1 on mono.
    for (const auto& main : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        const int m = main.size();
        const auto runWithKey = [&] (float keyAmplitude)
        {
            Processor proc (main, true);
            proc.set ("gateMode", 2.0f);
            proc.set ("gateKey", 1.0f);
            // The buffer holds the main channels plus one key channel, matching the sidechain
            // layout.
            juce::AudioBuffer<float> buffer (m + 1, 96000); // the gate closes with a 300 ms release
            for (int c = 0; c < m; ++c)
                fillSine (buffer, c, 200.0, 0.1f);
            // The key is at 300 Hz, so it differs from the 200 Hz program.
            fillSine (buffer, m, 300.0, keyAmplitude);
            proc.process (buffer);
            // Measures the last main channel: the right side on stereo, the only channel on mono.
            return tailPeak (buffer, m - 1);
        };

        // With gateKey on, only the key decides: a loud key lets the 0.1 program through within
        // 10%, a silent one must cut it below 2%.
        EXPECT_NEAR (runWithKey (0.5f), 0.1f, 0.01f) << m; // a loud key opens the gate
        EXPECT_LT (runWithKey (0.0f), 0.1f * 0.02f) << m;  // a silent key keeps it closed
    }
}

TEST (BlockProcessing, FloatingPointModeIsRestoredOnEveryReturn)
{
    Processor proc;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> normal (2, 64), empty (2, 0);
    normal.clear();

    // MXCSR holds the SSE rounding and denormal control bits; the whole register must match after
    // a normal block and after an empty block that returns early.
    const auto before = _mm_getcsr();
    for (auto* buffer : { &normal, &empty })
    {
        proc.p.processBlock (*buffer, midi);
        EXPECT_EQ (_mm_getcsr(), before);
    }
}

TEST (BlockProcessing, ProcessBlockDoesNotAllocate)
{
    Processor proc;
    proc.set ("compOn", 1.0f);
    proc.set ("gateMode", 1.0f);
    proc.set ("inLine", 1.0f);
    proc.set ("linkMode", 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    fillSine (buffer, 0, 1000.0, 0.5f);
    juce::MidiBuffer midi;
    // This warm-up block runs before the counting scope opens.
    proc.p.processBlock (buffer, midi); // first block after a change may settle caches

    // Counts allocations from here on; 20 blocks run with the compressor, gate, line input and
    // link all on.
    zttest::AllocationScope scope;
    for (int i = 0; i < 20; ++i)
        proc.p.processBlock (buffer, midi);
    EXPECT_EQ (scope.count(), 0u);
}

TEST (BlockProcessing, AnyRateBlockSizeAndAutomationStaysFiniteAndBounded)
{
    // A fixed seed makes every run use the same automation and noise.
    juce::Random random (7);
    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        // A fresh processor for each rate, in its default layout, prepared for blocks of up to
        // 8192.
        ZTStripProcessor p;
        p.prepareToPlay (sampleRate, 8192);
        juce::MidiBuffer midi;
        float worst = 0.0f;

        for (int block = 0; block < 40; ++block)
        {
            // Randomizes every parameter except the last two in ztparams order, before each block.
            for (int i = 0; i < ztparams::numParameters - 2; ++i)
                p.getParameters()[i]->setValueNotifyingHost (random.nextFloat());

            // Block 0 is one sample, block 1 exactly the prepared 8192, later blocks 1 to 2048
            // samples, since nextInt (2048) yields 0 to 2047.
            const int n = block == 0 ? 1 : (block == 1 ? 8192 : 1 + random.nextInt (2048));
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
            p.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    // ASSERT stops the test at the first non-finite sample.
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << sampleRate;
                    worst = std::max (worst, std::abs (buffer.getSample (c, i)));
                }
        }
        // Full-scale noise with up to 18 dB of EQ, 30 dB of make-up, +10 dB fader and
        // +20 dB trim: the output amplifier saturates near 7 before the trim.
        EXPECT_LT (worst, 100.0f) << sampleRate;
    }
}
