#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Deterministic test signals for rendering through the hosted plug-in.
namespace zthost::signals
{

// A signal made a block at a time, so that an hour at a high rate needs no
// more memory than a second does.
class Generator
{
public:
    virtual ~Generator() = default;
    // Samples in the whole signal.
    virtual juce::int64 getLength() const = 0;
    // Writes the next numSamples samples into every channel of out from
    // sample 0; past the end they are silence.
    virtual void next (juce::AudioBuffer<float>& out, int numSamples) = 0;
};

// A drum-like loop at 120 bpm: pitch-swept kicks on beats one and three,
// noisy snares on two and four, short hats on every eighth. Peaks near -2 dBFS.
std::unique_ptr<Generator> makeDrums (double sampleRate, double seconds);
// A sine of the given level (dBFS peak) on every channel.
std::unique_ptr<Generator> makeSine (double sampleRate, double seconds, double hz, double levelDb);

// The whole of a generated signal at once.
juce::AudioBuffer<float> drums (double sampleRate, double seconds, int channels);
juce::AudioBuffer<float> sine (double sampleRate, double seconds, int channels, double hz, double levelDb);

float peak (const juce::AudioBuffer<float>& buffer);
float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples);
float toDb (float gain);

} // namespace zthost::signals
