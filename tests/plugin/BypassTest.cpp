/*
 * Tests the bypassed path and the parameter snapshot it relies on. A snapshot built once must read
 * every field the same as the lookup by ID while all parameters change. processBlockBypassed must
 * fade out over 10 ms, then pass the input through bit for bit, even on blocks longer than
 * prepared, and neither it nor a switch between the two paths may allocate. While bypassed, the
 * meters report the passed-through signal and zero reduction, yet the compressor keeps tracking,
 * so its reduction is in place as soon as processing resumes.
 */
#include "plugin/ParameterSnapshot.h"
#include "plugin/ReadVedudodParams.h"
#include "plugin/ZTStripProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double rate = 48000.0;
// At 48 kHz, 480 samples is 10 ms.
constexpr int fadeSamples = 480; // 10 ms

// Fills every channel with the same sine; offset continues the phase, so consecutive blocks filled
// with offsets 0, n, 2n form one unbroken signal.
void fillSine (juce::AudioBuffer<float>& buffer, double hz, float amplitude, int offset = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (6.283185307179586 * hz * (offset + i) / rate));
}

// Exact byte comparison of one channel from sample from to the end of a; b must hold at least as
// many samples.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from)
{
    const auto bytes = sizeof (float) * (size_t) (a.getNumSamples() - from);
    return std::memcmp (a.getReadPointer (channel, from), b.getReadPointer (channel, from), bytes) == 0;
}
} // namespace

TEST (Bypass, TheCachedSnapshotReadsWhatTheLookUpByIdReads)
{
    // Every field, so that a pointer cached for the wrong ID shows.
    const std::vector<float VedudodParams::*> floats { &VedudodParams::inGain, &VedudodParams::lineGain, &VedudodParams::hpfHz, &VedudodParams::lpfHz, &VedudodParams::gateThr, &VedudodParams::gateRange, &VedudodParams::gateRel, &VedudodParams::gateHyst, &VedudodParams::compThr, &VedudodParams::compRatio, &VedudodParams::compRel, &VedudodParams::compMkp, &VedudodParams::loFreq, &VedudodParams::loGain, &VedudodParams::m1Freq, &VedudodParams::m1Gain, &VedudodParams::m1Q, &VedudodParams::m2Freq, &VedudodParams::m2Gain, &VedudodParams::m2Q, &VedudodParams::hiFreq, &VedudodParams::hiGain, &VedudodParams::fader, &VedudodParams::outTrim };
    const std::vector<bool VedudodParams::*> switches { &VedudodParams::phase, &VedudodParams::lineSelected, &VedudodParams::inPad, &VedudodParams::hpfOn, &VedudodParams::lpfOn, &VedudodParams::gateFast, &VedudodParams::gateInv, &VedudodParams::gateKey, &VedudodParams::gateThrPull, &VedudodParams::compOn, &VedudodParams::compFast, &VedudodParams::compAuto, &VedudodParams::compThrPull, &VedudodParams::eqOn, &VedudodParams::eqSidechain, &VedudodParams::eqPreDyn, &VedudodParams::loShelf, &VedudodParams::loHiQ, &VedudodParams::hiShelf, &VedudodParams::hiHiQ };
    const std::vector<int VedudodParams::*> choices { &VedudodParams::gateMode, &VedudodParams::linkMode };
    ASSERT_EQ (floats.size() + switches.size() + choices.size(), ParameterSnapshot::numParameters);

    ZTStripProcessor processor;
    // Built once, before any value changes, so it must see later values through what it cached.
    const ParameterSnapshot snapshot (processor.valueTreeState);
    juce::Random random (3);
    for (int round = 0; round < 20; ++round)
    {
        // Every round sets every parameter to a new random position.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        const auto cached = snapshot.read();
        const auto byId = readVedudodParams ([&] (const char* id)
                                             { return zttest::raw (processor, id); });
        for (auto field : floats)
            EXPECT_EQ (cached.*field, byId.*field);
        for (auto field : switches)
            EXPECT_EQ (cached.*field, byId.*field);
        for (auto field : choices)
            EXPECT_EQ (cached.*field, byId.*field);
    }
}

// Prepared for 64 samples but given 4096, 64 times the prepared size.
TEST (Bypass, BlocksLongerThanPreparedAreBypassedWholeWithoutAllocating)
{
    ZTStripProcessor processor;
    processor.prepareToPlay (rate, 64);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> input (2, 4096), block (2, 4096);

    // Counting starts before the first fill; makeCopyOf with true reuses the block's existing
    // 4096-sample storage.
    zttest::AllocationScope scope;
    int offset = 0;
    const auto next = [&]
    {
        fillSine (input, 1000.0, 0.5f, offset);
        offset += input.getNumSamples();
        block.makeCopyOf (input, true);
    };
    next();
    // One processed block first, so the bypass starts from an active strip and must fade.
    processor.processBlock (block, midi);
    for (int i = 0; i < 3; ++i)
    {
        next();
        processor.processBlockBypassed (block, midi);
        // Faded out within the first block; the input from then on.
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (sameSamples (block, input, c, i == 0 ? fadeSamples : 0)) << i << " " << c;
    }
    // Switching on every block, blocks of every size.
    for (const int n : { 1, 4096, 17, 600, 64, 3 })
    {
        // Each size, from 1 up to 4096, goes through processBlock and then processBlockBypassed,
        // so the path switches on every block.
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        processor.processBlock (b, midi);
        processor.processBlockBypassed (b, midi);
    }
    EXPECT_EQ (scope.count(), 0u);
}

// Forty bypassed blocks of a 0.9 sine, 20480 samples, against a -10 threshold.
TEST (Bypass, TheMetersShowWhatIsHeard)
{
    ZTStripProcessor processor;
    processor.prepareToPlay (rate, 512);
    zttest::setRaw (processor, "compOn", 1.0f);
    zttest::setRaw (processor, "compThr", -10.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);

    // Bypassed, the compressor goes on following the music but reduces
    // nothing that is heard: its meters read 0, and the output meter shows
    // the input passing through.
    for (int i = 0; i < 40; ++i)
    {
        fillSine (block, 200.0, 0.9f, 512 * i);
        processor.processBlockBypassed (block, midi);
    }
    EXPECT_EQ (processor.compGainReductionDb.load(), 0.0f);
    EXPECT_EQ (processor.grCompParameter->get(), 0.0f);
    // The published peak must equal the peak over all channels of the last passed-through block.
    EXPECT_FLOAT_EQ (processor.outputPeakDb.load(), peakToDb (block.getMagnitude (0, 512)));
    // The strip's own reduction shows the compressor kept following while bypassed.
    EXPECT_LT (processor.strips[0].dynamics.compGainDb, -6.0f);

    // Back in, the reduction is there at once.
    fillSine (block, 200.0, 0.9f, 512 * 40);
    // The next block continues the same phase, so the reduction must be there in this single
    // processed block.
    processor.processBlock (block, midi);
    EXPECT_LT (processor.compGainReductionDb.load(), -6.0f);
}
