#pragma once

// The host's bypass switched by the DAW's automation, as heard in its export:
// the other half of ardour_bypass.sh, run by `dawcheck bypass`.

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace dawcheck
{

// The export of the drums with the bypass automated on at onSeconds and off
// at offSeconds, beside the same drums dry and rendered through the same
// settings without a switch. offset: how many samples the export runs ahead of
// the render. Prints what it measures on every run; returns why the export
// fails, empty when it passes.
juce::String checkBypassSwitches (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& daw,
                                  const juce::AudioBuffer<float>& processed, double rate, int offset,
                                  double onSeconds, double offSeconds);

} // namespace dawcheck
