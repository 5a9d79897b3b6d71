#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ztrender
{

// The peak of a signal, with a count of the samples that have no level at
// all: infinities and NaNs from a damaged file or a misbehaving plug-in.
struct SampleLevel
{
    float peak = 0.0f; // largest magnitude among the finite samples
    juce::int64 positiveInfinities = 0, negativeInfinities = 0, notANumber = 0;

    // Takes in channels 0 .. channels - 1, samples 0 .. numSamples - 1.
    void measure (const juce::AudioBuffer<float>& audio, int channels, int numSamples);

    bool allFinite() const { return positiveInfinities + negativeInfinities + notANumber == 0; }
};

// "-6.02 dBFS", or for a signal with non-finite samples
// "not finite: 1 +inf, 2 nan samples; the finite ones peak at -6.02 dBFS".
juce::String describe (const SampleLevel& level);

} // namespace ztrender
