/*
 * Builds the parameter listing for the usage text by creating the plug-in's parameter layout on a
 * throwaway processor and describing each ranged parameter. The dummy AudioProcessor gives an
 * AudioProcessorValueTreeState somewhere to register the layout, and the processor's parameter
 * list is then walked in order. Each parameter gets one line: its ID padded to a column, then a
 * description chosen by its kind, with units looked up by ID in a fixed table.
 */
#include "ParameterHelp.h"

#include "plugin/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace ztrender
{
namespace
{
// The layout carries no unit labels; this says what its numbers count.
// Thresholds are on the knob's own scale, ratios and Qs have no unit.
const std::map<juce::String, const char*>& units()
{
    // An ID missing from this table gets no unit after its range. The threshold entries give a
    // formula instead of a unit, so a value of 5 reads as -15 dBFS.
    static const std::map<juce::String, const char*> table {
        { "inGain", "dB" },   { "lineGain", "dB" }, { "hpfHz", "Hz" },   { "lpfHz", "Hz" },   { "gateRange", "dB" },
        { "gateRel", "ms" },  { "gateHyst", "dB" }, { "compRel", "ms" }, { "compMkp", "dB" }, { "loFreq", "Hz" },
        { "loGain", "dB" },   { "m1Freq", "Hz" },   { "m1Gain", "dB" },  { "m2Freq", "Hz" },  { "m2Gain", "dB" },
        { "hiFreq", "Hz" },   { "hiGain", "dB" },   { "fader", "dB" },   { "outTrim", "dB" },
        { "gateThr", "(threshold = value - 20 dBFS)" }, { "compThr", "(threshold = value - 20 dBFS)" },
        { "compRatio", ": 1" },
    };
    return table;
}

// Only to own the layout's parameters.
struct LayoutHolder : juce::AudioProcessor
{
    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Whole numbers print without decimals and others with two: 20000 gives "20000", 0.707 gives
// "0.71".
juce::String number (float value)
{
    return juce::String (value, value == std::round (value) ? 0 : 2);
}
} // namespace

juce::String parameterHelp()
{
    // Declared before state, so it is destroyed after the state that registers the layout's
    // parameters with it; both exist only during this call.
    LayoutHolder holder;
    juce::AudioProcessorValueTreeState state (holder, nullptr, "PARAMS", createParameterLayout());

    juce::String text;
    for (auto* parameter : holder.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->paramID;
        // getDefaultValue is normalised to 0..1; converting it back gives the default in the same
        // units as the range shown.
        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        // Padding to 13 characters lines up the descriptions for IDs of up to 12 characters; a
        // longer ID pushes its line to the right.
        juce::String line = "  " + id.paddedRight (' ', 13);

        // Parameters that cannot be automated are described as meters. This test comes first, so
        // it takes precedence over the kind tests below.
        if (! ranged->isAutomatable())
            line << "read-only meter, 0 .. 1 (rising with the gain reduction)";
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            line << "0 or 1 (off/on), default " << number (defaultValue);
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            juce::StringArray items;
            // Each choice is listed with its index, giving for instance "0 Off, 1 On".
            for (int i = 0; i < choice->choices.size(); ++i)
                items.add (juce::String (i) + " " + choice->choices[i]);
            line << items.joinIntoString (", ") << "; default " << number (defaultValue);
        }
        else
        {
            const auto& range = ranged->getNormalisableRange();
            line << number (range.start) << " .. " << number (range.end);
            const auto unit = units().find (id);
            if (unit != units().end())
                line << " " << unit->second;
            line << ", default " << number (defaultValue);
        }
        text << line.trimEnd() << "\n";
    }
    return text;
}

} // namespace ztrender
