/*
 * Builds the strip's host parameter layout. createParameterLayout adds the 46 user parameters and
 * then the two gain-reduction meters, using the travel builders from ParameterRanges and one
 * version hint for every ID. Float parameters show two decimals, the meters show reduction in
 * decibels, and choices default to their first item. The closing assertion checks only the count
 * against numParameters. Adding a parameter therefore also means adding its ID to parameterIds at
 * the same position, since that array is read as host order.
 */
#include "plugin/ParameterLayout.h"

#include "plugin/ParameterRanges.h"

#include <cmath>

using namespace ztranges;

namespace ztparams
{
namespace
{
// One version hint, shared by every ParameterID built in this file.
constexpr int versionHint = 1;

// Six breakpoints with none at the half-way position: the middle segment
// spans a third of the knob's travel.
const std::vector<float> p6 { 0.0f, 1.0f / 6.0f, 1.0f / 3.0f, 2.0f / 3.0f, 5.0f / 6.0f, 1.0f };

// Each meter is a plain 0..1 range with default 0. It is neither automatable nor meta, carries the
// given gain-reduction category, and is shown through gainReductionToText.
std::unique_ptr<juce::AudioParameterFloat> makeMeterParameter (const juce::String& id, const juce::String& name,
                                                               juce::AudioProcessorParameter::Category category)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withCategory (category)
                                .withStringFromValueFunction (gainReductionToText)
                                .withAutomatable (false)
                                .withMeta (false);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, attributes);
}

void addChoiceParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                         const juce::StringArray& items)
{
    // The default index 0 is the first item: "Off" for gateMode and "Dual" for linkMode.
    list.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint }, name, items, 0));
}
} // namespace

juce::String floatValueToText (float value, int)
{
    // Always two decimals; the maximum length argument is ignored.
    return juce::String (value, 2);
}

juce::String gainReductionToText (float value, int)
{
    // The value is the fraction removed, so the gain left is 1 - value. For example, 0.5 gives
    // 20·log10(0.5) ≈ -6.0 dB and 0 gives 0.0 dB. Values from 0.9999 up read -99.0 dB.
    const float db = value >= 0.9999f ? -99.0f : 20.0f * std::log10 (std::max (1.0f - value, 0.0001f));
    return juce::String (db, 1) + " dB";
}

void addFloatParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue)
{
    const auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (floatValueToText);
    list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                                 range, defaultValue, attributes));
}

void addBoolParameter (ParameterList& list, const juce::String& id, const juce::String& name, bool defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name, defaultValue));
}
} // namespace ztparams

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ztparams;
    ParameterList p;

    // The default 20 dB is the bottom of the mic travel, at position 0.
    addFloatParameter (p, "inGain", "Mic Gain", makeMicGainRange(), 20.0f);
    addFloatParameter (p, "lineGain", "Line Gain", makeCentredRange (-10.0f, 10.0f, 0.0f), 0.0f);
    addBoolParameter (p, "phase", "Phase Invert", false);
    addBoolParameter (p, "inLine", "Mic/Line C/O", false);
    addBoolParameter (p, "inPad", "-15dB Pad", false);
    // The default 31.5 Hz is the range start; 100 Hz sits at half travel.
    addFloatParameter (p, "hpfHz", "HPF", makeCentredRange (31.5f, 315.0f, 100.0f), 31.5f);
    addBoolParameter (p, "hpfOn", "HPF On", false);
    addFloatParameter (p, "lpfHz", "LPF", makeCentredRange (7500.0f, 18000.0f, 12000.0f), 18000.0f);
    addBoolParameter (p, "lpfOn", "LPF On", false);

    addChoiceParameter (p, "gateMode", "Gate Mode", { "Off", "Expander", "Gate" });
    // With p6, -10 dB sits at 1/3 and 0 dB at 2/3, so the middle third of travel covers -10..0.
    // The default -10 sits at position 1/3.
    addFloatParameter (p, "gateThr", "Gate Thr", makeTableRange ({ -25.0f, -17.0f, -10.0f, 0.0f, 7.0f, 15.0f }, p6), -10.0f);
    // The centre equals the start, so makeCentredRange applies no skew. The travel is linear over
    // 0..50, and the default 40 sits at 0.8.
    addFloatParameter (p, "gateRange", "Gate Range", makeCentredRange (0.0f, 50.0f, 0.0f), 40.0f);
    addFloatParameter (p, "gateRel", "Gate Rel", makeTableRange ({ 30.0f, 300.0f, 3000.0f }, { 0.0f, 0.5f, 1.0f }), 300.0f);
    // The default 2 lies in the first segment, two fifths of the way from 0 to 1/6, at position ≈
    // 0.067.
    addFloatParameter (p, "gateHyst", "Gate Hyst", makeTableRange ({ 0.0f, 5.0f, 10.0f, 15.0f, 20.0f, 25.0f }, p6), 2.0f);
    addBoolParameter (p, "gateFast", "Gate Fast Atk", false);
    addBoolParameter (p, "gateInv", "Gate Invert/Duck", false);
    addBoolParameter (p, "gateKey", "Gate Ext Key", false);
    addBoolParameter (p, "gateThrPull", "Gate Thr Pull", false);

    addBoolParameter (p, "compOn", "Comp On", false);
    addFloatParameter (p, "compThr", "Comp Thr", makeTableRange ({ -10.0f, -4.0f, 2.0f, 8.0f, 14.0f, 20.0f }, p6), 20.0f);
    addFloatParameter (p, "compRatio", "Comp Ratio",
                       makeTableRange ({ 1.0f, 2.0f, 3.0f, 5.0f, 20.0f }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }), 4.0f);
    addFloatParameter (p, "compRel", "Comp Rel",
                       makeTableRange ({ 30.0f, 300.0f, 3000.0f, 3300.0f }, { 0.0f, 0.5f, 0.95f, 1.0f }), 300.0f);
    addBoolParameter (p, "compFast", "Comp Fast Atk", false);
    addBoolParameter (p, "compAuto", "Comp Auto-Gain", true);
    addBoolParameter (p, "compThrPull", "Comp Thr Pull", false);
    addFloatParameter (p, "compMkp", "Comp Makeup", makeTableRange ({ 0.0f, 6.0f, 12.0f, 18.0f, 24.0f, 30.0f }, p6), 0.0f);

    addBoolParameter (p, "eqOn", "EQ On", true);
    addBoolParameter (p, "eqSidechain", "EQ to Sidechain", false);
    addBoolParameter (p, "eqPreDyn", "EQ Pre-Dyn", false);

    // Built once; addFloatParameter takes its range by value, so each parameter gets its own copy.
    const auto eqGain = makeCentredRange (-18.0f, 18.0f, 0.0f);
    // Q 2 sits at half travel. The defaults of 1 fall lower, at about 0.32: skew ≈ 0.40, and (0.5
    // / 8.5)^0.40 ≈ 0.32.
    const auto midQ = makeCentredRange (0.5f, 9.0f, 2.0f);
    addFloatParameter (p, "loFreq", "LF Freq", makeTableRange ({ 33.0f, 63.0f, 100.0f, 150.0f, 240.0f, 370.0f }, p6), 100.0f);
    addFloatParameter (p, "loGain", "LF Gain", eqGain, 0.0f);
    addBoolParameter (p, "loShelf", "LF Shelf", true);
    addBoolParameter (p, "loHiQ", "LF Hi-Q", false);
    addFloatParameter (p, "m1Freq", "LMF Freq", makeTableRange ({ 190.0f, 360.0f, 580.0f, 870.0f, 1400.0f, 2000.0f }, p6), 580.0f);
    addFloatParameter (p, "m1Gain", "LMF Gain", eqGain, 0.0f);
    addFloatParameter (p, "m1Q", "LMF Q", midQ, 1.0f);
    addFloatParameter (p, "m2Freq", "HMF Freq", makeTableRange ({ 800.0f, 1400.0f, 2300.0f, 3600.0f, 5600.0f, 8700.0f }, p6), 3600.0f);
    addFloatParameter (p, "m2Gain", "HMF Gain", eqGain, 0.0f);
    addFloatParameter (p, "m2Q", "HMF Q", midQ, 1.0f);
    addFloatParameter (p, "hiFreq", "HF Freq", makeTableRange ({ 1500.0f, 3000.0f, 4700.0f, 7000.0f, 11000.0f, 17000.0f }, p6), 7000.0f);
    addFloatParameter (p, "hiGain", "HF Gain", eqGain, 0.0f);
    addBoolParameter (p, "hiShelf", "HF Shelf", true);
    addBoolParameter (p, "hiHiQ", "HF Hi-Q", false);

    // The unevenly spaced breakpoints put the 0 dB default at 0.78, leaving the top 22% of travel
    // for +10 dB.
    addFloatParameter (p, "fader", "Fader",
                       makeTableRange ({ -60.0f, -40.0f, -30.0f, -20.0f, -10.0f, 0.0f, 10.0f },
                                       { 0.0f, 0.18f, 0.3f, 0.44f, 0.6f, 0.78f, 1.0f }),
                       0.0f);
    addFloatParameter (p, "outTrim", "Output Trim", makeCentredRange (-20.0f, 20.0f, 0.0f), 0.0f);
    addChoiceParameter (p, "linkMode", "Stereo Mode", { "Dual", "Stereo" });

    // The meters are appended last, so they take host indices 46 and 47, after every user
    // parameter.
    p.push_back (makeMeterParameter ("grComp", "Comp Gain Reduction",
                                     juce::AudioProcessorParameter::compressorLimiterGainReductionMeter));
    p.push_back (makeMeterParameter ("grGate", "Gate Gain Reduction",
                                     juce::AudioProcessorParameter::expanderGateGainReductionMeter));

    jassert (p.size() == static_cast<size_t> (numParameters));
    // The layout takes over the parameters from p through this iterator range.
    return { p.begin(), p.end() };
}
