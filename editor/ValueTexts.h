#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// What the knobs and the fader show for a value, and how a typed entry is read
// back in the same units.
namespace kovzt
{
using TextFromValue = std::function<juce::String (double)>;
using ValueFromEntry = std::function<std::optional<double> (const juce::String&)>;

juce::String twoDecimalText (double v);

// The thresholds show what the engine applies: 20 or 30 dB lower while the
// pull switch is out. The raw switch value is read whenever a text is asked for.
TextFromValue compThrText (juce::AudioProcessorValueTreeState& state);
TextFromValue gateThrText (juce::AudioProcessorValueTreeState& state);
TextFromValue compRelText();

// Typed entries in the units the knob shows. Text without a digit leaves the
// value as it was.
ValueFromEntry compThrEntry (juce::AudioProcessorValueTreeState& state);
ValueFromEntry gateThrEntry (juce::AudioProcessorValueTreeState& state);
ValueFromEntry compRelEntry();

constexpr double autoReleaseFrom = 2900.0;
constexpr double autoReleaseEntry = 3300.0; // where a typed "AUTO" puts the release knob
} // namespace kovzt
