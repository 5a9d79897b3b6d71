#pragma once

#include "plugin/ParameterSnapshot.h"
#include "strip/BypassCrossfade.h"
#include "strip/VedudodStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Where the user's startup default lives; nothing is created on disk.
juce::File getStartupDefaultFile();

// A gain reduction in dB as the meter parameters carry it: 0 for none, rising
// towards 1 as the reduction deepens.
float gainReductionToMeterValue (float gainReductionDb);

// A block's largest absolute sample in dBFS, or -100 at 1e-6 and below.
float peakToDb (float peak);

class ZTStripProcessor : public juce::AudioProcessor
{
public:
    ZTStripProcessor();
    ~ZTStripProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock; // single precision only: the double overload stays JUCE's
    // The host's bypass (the framework's VST3 client adds the parameter):
    // the strips keep running on the input, and the output fades to the
    // input and back (BypassCrossfade).
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts' conformance checks reject a program without a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Sets the parameters that values (a tree from ztstate::readParameterTree)
    // names, exactly as the host reads them back; the others keep their current
    // values. The parameter state holds this plug-in's parameters and nothing
    // else. Used by the host state, the startup default and presets.
    void replaceParameterTree (const juce::ValueTree& values);

    juce::AudioProcessorValueTreeState valueTreeState;

    // Window scale shared by the editor and the host state.
    std::atomic<float> guiScale { 1.0f };
    std::atomic<float> restoredGuiScale { 1.0f };
    std::atomic<bool> guiScaleUserSet { false };

    // Written once per processed block by the audio thread, read by the editor.
    std::atomic<float> compGainReductionDb { 0.0f };
    std::atomic<float> gateGainReductionDb { 0.0f };
    std::atomic<float> outputPeakDb { -100.0f };

    juce::AudioParameterFloat* grCompParameter = nullptr;
    juce::AudioParameterFloat* grGateParameter = nullptr;

    // Left and right channels; the right one runs only on a stereo bus.
    std::array<VedudodStrip, 2> strips;

private:
    void process (juce::AudioBuffer<float>& buffer, bool bypassed);
    // The strips over n samples in place; right may be null (mono).
    void runStrips (float* left, float* right, const float* key, int n);
    void publishMeters();

    ParameterSnapshot parameterSnapshot { valueTreeState };
    BypassCrossfade bypass;
    // The input of a block being faded or bypassed, a piece at a time: a
    // block longer than this goes through in pieces, so nothing depends on
    // the block size the host announced.
    static constexpr int dryPieceSamples = 512;
    std::array<std::array<float, dryPieceSamples>, 2> dry {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZTStripProcessor)
};
