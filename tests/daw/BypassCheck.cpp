#include "BypassCheck.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace dawcheck
{
namespace
{
// How far from an automation point its switch is looked for. The DAW hands
// the plug-in the change with its block, which may start well before the
// point; the fade itself lasts about 10 ms.
constexpr double nearSeconds = 0.05;
// A switch may step a little past the material: the fade's own slope adds to
// the drums' on the way.
constexpr float stepMargin = 1.25f;
// Where no switch is near, the export is one of the two takes, save for the
// small differences between the DAW's run and the render's.
constexpr double sameDb = -60.0;
// The strip must change the drums by far more than that, or the stretches
// could not tell the takes apart.
constexpr double partedDb = -20.0;
// The DAW's instance starts from a state of its own: its opening is the round
// trip's to check.
constexpr double openingSeconds = 0.5;

double toDb (float gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-30f));
}

// The largest change from one sample to the next in [start, end) of any
// channel, and where it is.
struct Step
{
    float size = 0.0f;
    int at = 0;
};

Step largestStep (const juce::AudioBuffer<float>& audio, int start, int end)
{
    Step largest;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = std::max (start, 1); i < std::min (end, audio.getNumSamples()); ++i)
            if (const auto step = std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)); step > largest.size)
                largest = { step, i };
    return largest;
}

// The largest difference between a[i] and b[i + offset] for i in [start, end).
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offset, int start, int end)
{
    float largest = 0.0f;
    start = std::max ({ start, 0, -offset });
    end = std::min ({ end, a.getNumSamples(), b.getNumSamples() - offset });
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i + offset)));
    return largest;
}
} // namespace

juce::String checkBypassSwitches (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& daw,
                                  const juce::AudioBuffer<float>& processed, double rate, int offset,
                                  double onSeconds, double offSeconds)
{
    const auto sample = [rate] (double seconds) { return static_cast<int> (std::lround (seconds * rate)); };
    const auto near = sample (nearSeconds);
    const auto on = sample (onSeconds), off = sample (offSeconds), end = daw.getNumSamples();
    juce::String failures;

    // A hard switch steps by the whole difference between the takes at once;
    // the drums near the switches are a decaying kick, which moves far less.
    const struct
    {
        const char* name;
        double seconds;
        int at;
    } switches[] { { "on", onSeconds, on }, { "off", offSeconds, off } };
    for (const auto& s : switches)
    {
        const auto heard = largestStep (daw, s.at - near, s.at + near);
        const auto dry = largestStep (input, s.at - near + offset, s.at + near + offset).size;
        const auto strip = largestStep (processed, s.at - near + offset, s.at + near + offset).size;
        const auto limit = stepMargin * std::max (dry, strip);
        std::cout << "switch " << s.name << " at " << s.seconds << " s: largest step " << juce::String (heard.size, 5) << ", "
                  << juce::String ((heard.at - s.at) / rate * 1000.0, 1) << " ms from the automation point; within "
                  << nearSeconds * 1000.0 << " ms the dry input steps up to " << juce::String (dry, 5) << ", the render up to "
                  << juce::String (strip, 5) << ": limit " << juce::String (limit, 5) << ", step / limit " << juce::String (heard.size / limit, 2) << "\n";
        if (! (heard.size <= limit))
            failures << "the switch " << s.name << " steps by " << juce::String (heard.size, 5) << ", " << juce::String (heard.size / std::max (dry, strip), 1)
                     << " times the drums' own largest step nearby; ";
    }

    // Away from the switches the export is the render, the dry input while
    // bypassed, and the render again: the strips kept running meanwhile.
    const struct
    {
        const char* name;
        int start, end;
        const juce::AudioBuffer<float>& expected;
        const char* expectedName;
    } stretches[] { { "before the switch on", sample (openingSeconds), on - near, processed, "the render" },
                    { "bypassed", on + near, off - near, input, "the dry input" },
                    { "after the switch off", off + near, end, processed, "the render" } };
    for (const auto& stretch : stretches)
    {
        const auto differenceDb = toDb (largestDifference (daw, stretch.expected, offset, stretch.start, stretch.end));
        const auto partedByDb = toDb (largestDifference (processed, input, 0, stretch.start + offset, stretch.end + offset));
        std::cout << stretch.name << " (" << juce::String (stretch.start / rate, 3) << " s to " << juce::String (stretch.end / rate, 3)
                  << " s): largest difference from " << stretch.expectedName << " " << juce::String (differenceDb, 1) << " dBFS (limit "
                  << sameDb << "); the render and the dry input differ by " << juce::String (partedByDb, 1) << " dBFS\n";
        if (! (differenceDb <= sameDb))
            failures << stretch.name << ", the export differs from " << stretch.expectedName << " by " << juce::String (differenceDb, 1) << " dBFS; ";
        if (! (partedByDb >= partedDb))
            failures << stretch.name << ", the settings change the drums by only " << juce::String (partedByDb, 1) << " dBFS; ";
    }
    return failures.dropLastCharacters (2);
}

} // namespace dawcheck
