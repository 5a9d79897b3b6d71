#pragma once

#include "RenderOptions.h"
#include "SampleLevel.h"

#include <functional>

namespace ztrender
{

struct Meter
{
    float value = 0.0f; // 0 to 1, rising with the reduction
    juce::String text;  // the plug-in's text for value, in dB
};

struct RenderReport
{
    juce::int64 numSamples = 0;
    int channels = 0;
    double sampleRate = 0.0;
    bool sideChain = false;
    SampleLevel input, output;
    // The gain-reduction meters as the plug-in reported them after the last
    // block, and the largest reduction they showed during the render.
    Meter grComp, grGate, grCompLargest, grGateLargest;
};

struct RenderCallbacks
{
    // Gets 10, 20, ... 100 on inputs longer than ten seconds.
    std::function<void (int percent)> progress;
    // Told each warning as soon as it is known, before the render starts.
    std::function<void (const juce::String&)> warning;
    // Asked between blocks; true stops the render, which then fails.
    std::function<bool()> interrupted;
};

// Renders as the options say, a block at a time. Every input is checked
// before rendering; the output and state files appear complete or not at
// all. False with a one-line reason on any failure.
bool render (const RenderOptions& options, RenderReport& report, juce::String& error, const RenderCallbacks& callbacks = {});

juce::String formatReport (const RenderOptions& options, const RenderReport& report);

} // namespace ztrender
