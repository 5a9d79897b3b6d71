/*
 * Builds the functions that turn a knob value into its shown text and read a typed entry back in
 * the same units. The threshold functions capture the state by reference, so it must outlive them,
 * and they read the pull switch on every call. Shown text and typed entry are therefore shifted by
 * the same offset at the moment of use. The release functions show AUTO from autoReleaseFrom
 * upward and map a typed "auto" to autoReleaseEntry.
 */
#include "editor/ValueTexts.h"

#include "editor/ValueEntrySlider.h"

namespace kovzt
{
namespace
{
bool isPulled (juce::AudioProcessorValueTreeState& state, const char* pullId)
{
    const auto* raw = state.getRawParameterValue (pullId);
    // A missing parameter counts as not pulled; the switch reads as on only above 0.5.
    return raw != nullptr && raw->load() > 0.5f;
}

TextFromValue offsetText (juce::AudioProcessorValueTreeState& state, const char* pullId, double offset)
{
    // Example: the compressor threshold at -10 with its switch pulled shows "-30.00" (offset 20).
    return [&state, pullId, offset] (double v)
    { return twoDecimalText (isPulled (state, pullId) ? v - offset : v); };
}

std::optional<double> readNumber (const juce::String& text)
{
    // Without a digit the entry is refused, so the knob keeps its value instead of parseTypedValue
    // reading the text as 0.
    if (! text.containsAnyOf ("0123456789"))
        return std::nullopt;
    return parseTypedValue (text);
}

ValueFromEntry offsetEntry (juce::AudioProcessorValueTreeState& state, const char* pullId, double offset)
{
    return [&state, pullId, offset] (const juce::String& text) -> std::optional<double>
    {
        const auto shown = readNumber (text);
        if (! shown)
            return std::nullopt;
        // Inverse of offsetText: typing -30 with the gate switch pulled (offset 30) sets the
        // parameter to 0, which shows "-30.00" again.
        return isPulled (state, pullId) ? *shown + offset : *shown;
    };
}
} // namespace

juce::String twoDecimalText (double v)
{
    // Always two places: 1.5 gives "1.50".
    return juce::String (v, 2);
}

TextFromValue compThrText (juce::AudioProcessorValueTreeState& state)
{
    return offsetText (state, "compThrPull", 20.0);
}

TextFromValue gateThrText (juce::AudioProcessorValueTreeState& state)
{
    return offsetText (state, "gateThrPull", 30.0);
}

TextFromValue compRelText()
{
    return [] (double v)
    { return v >= autoReleaseFrom ? juce::String ("AUTO") : twoDecimalText (v); };
}

ValueFromEntry compThrEntry (juce::AudioProcessorValueTreeState& state)
{
    return offsetEntry (state, "compThrPull", 20.0);
}

ValueFromEntry gateThrEntry (juce::AudioProcessorValueTreeState& state)
{
    return offsetEntry (state, "gateThrPull", 30.0);
}

ValueFromEntry compRelEntry()
{
    return [] (const juce::String& text) -> std::optional<double>
    {
        // Matched after trimming and ignoring case; 3300 lies above 2900, so compRelText shows
        // AUTO again.
        if (text.trim().equalsIgnoreCase ("auto"))
            return autoReleaseEntry;
        return readNumber (text);
    };
}
} // namespace kovzt
