#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Deterministic test signals for rendering through the hosted plug-in.
namespace zthost::signals
{

// A drum-like loop at 120 bpm: pitch-swept kicks on beats one and three,
// noisy snares on two and four, short hats on every eighth. Peaks near -2 dBFS.
juce::AudioBuffer<float> drums (double sampleRate, double seconds, int channels);

// A sine of the given level (dBFS peak) on every channel.
juce::AudioBuffer<float> sine (double sampleRate, double seconds, int channels, double hz, double levelDb);

float peak (const juce::AudioBuffer<float>& buffer);
float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples);
float toDb (float gain);

} // namespace zthost::signals
