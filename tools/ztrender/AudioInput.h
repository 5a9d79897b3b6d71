#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace ztrender
{

// Audio handed over a block at a time, so that memory does not grow with
// the length.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    int getNumChannels() const { return channels; }
    double getSampleRate() const { return sampleRate; }
    juce::int64 getLength() const { return length; }

    // Fills channels 0 .. getNumChannels() - 1 of out, from sample 0, with
    // the next numSamples samples; silence past the end. False, with
    // getError() saying why, when the samples could not all be read.
    virtual bool read (juce::AudioBuffer<float>& out, int numSamples) = 0;
    const juce::String& getError() const { return error; }

protected:
    juce::String error;
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0;
};

// A sample rate as people write it: "44100 Hz", "100000000 Hz", "22050.5 Hz".
juce::String hertz (double rate);

// An audio file in any form the framework reads (WAV, AIFF and whatever
// codecs the build carries). Null with a one-line reason when it cannot be
// rendered; warning tells of a file shorter than its header says. Reading
// fails once the file turns out shorter than when it was opened.
std::unique_ptr<AudioInput> openAudioFile (const juce::File& file, const juce::String& role, juce::String& warning,
                                           juce::String& error);

// The generated signal the options ask for.
std::unique_ptr<AudioInput> openGenerated (const RenderOptions& options);

} // namespace ztrender
