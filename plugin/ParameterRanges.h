#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The three kinds of knob travel the strip's parameters use. The conversions
// are free functions so the exact figures can be checked without a range.
namespace ztranges
{
// Piecewise-linear travel through (value, position) breakpoints; both lists
// ascend and have the same length, positions run from 0 to 1.
float tableConvertFrom0to1 (const std::vector<float>& values, const std::vector<float>& positions, float x);
float tableConvertTo0to1 (const std::vector<float>& values, const std::vector<float>& positions, float y);

// The microphone gain travel: 20, 30, 40, 50, 70 dB at 0, 0.33, 0.55, 0.82, 1.
float micGainConvertFrom0to1 (float x);
float micGainConvertTo0to1 (float y);

// Linear from start to end, skewed so that a centre strictly inside sits at 0.5.
juce::NormalisableRange<float> makeCentredRange (float start, float end, float centre);
juce::NormalisableRange<float> makeTableRange (std::vector<float> values, std::vector<float> positions);
juce::NormalisableRange<float> makeMicGainRange();
} // namespace ztranges
