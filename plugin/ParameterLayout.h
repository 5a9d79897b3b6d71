#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The strip's 48 host parameters, in host order: 46 user parameters followed
// by the two read-only gain-reduction meters.
namespace ztparams
{
inline constexpr int numParameters = 48;

// Host order. The index of an ID here is its index in getParameters().
inline constexpr std::array<const char*, numParameters> parameterIds {
    "inGain", "lineGain", "phase", "inLine", "inPad", "hpfHz", "hpfOn", "lpfHz", "lpfOn",
    "gateMode", "gateThr", "gateRange", "gateRel", "gateHyst", "gateFast", "gateInv", "gateKey", "gateThrPull",
    "compOn", "compThr", "compRatio", "compRel", "compFast", "compAuto", "compThrPull", "compMkp",
    "eqOn", "eqSidechain", "eqPreDyn",
    "loFreq", "loGain", "loShelf", "loHiQ",
    "m1Freq", "m1Gain", "m1Q",
    "m2Freq", "m2Gain", "m2Q",
    "hiFreq", "hiGain", "hiShelf", "hiHiQ",
    "fader", "outTrim", "linkMode",
    "grComp", "grGate"
};

// Two decimals in fixed notation, no unit: 20 gives "20.00".
juce::String floatValueToText (float value, int maximumStringLength);

// The meter value (0..1, rising with the reduction) as "-6.0 dB"; -99 when full.
juce::String gainReductionToText (float value, int maximumStringLength);

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

void addFloatParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue);
void addBoolParameter (ParameterList& list, const juce::String& id, const juce::String& name, bool defaultValue);
} // namespace ztparams

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
