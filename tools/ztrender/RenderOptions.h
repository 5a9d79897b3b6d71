#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace ztrender
{

// The sample rates --rate accepts, and that an input file may have.
constexpr int lowestRate = 8000;
constexpr int highestRate = 384000;
// The longest signal --generate makes, in seconds: an hour.
constexpr int longestGenerated = 3600;

struct RenderOptions
{
    juce::File plugin;           // the .vst3 bundle
    juce::File input;            // WAV to render, or ...
    juce::String generate;       // ... a generated signal: "drums" or "sine"
    double seconds = 4.0;        // length of a generated signal
    double sampleRate = 48000.0; // rate of a generated signal
    int channels = 2;            // channels of a generated signal
    juce::File output;           // WAV to write; nothing is written when empty
    int blockSize = 512;
    std::vector<std::pair<juce::String, double>> settings; // --set id=value, in order
    juce::File state;
    juce::File sideChain;
    juce::File saveState;
    bool help = false;
};

// The bundle a plain install puts in the user's VST3 folder.
juce::File defaultPluginBundle();

// Parses the arguments after the program name; false with a one-line reason.
bool parseArguments (const juce::StringArray& args, RenderOptions& options, juce::String& error);

juce::String usage();

} // namespace ztrender
